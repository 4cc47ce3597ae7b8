/*
 * Connects to the server described by test::PgTestServer through libpq, using its host, port,
 * user, password and database with UTF8 as the client encoding. It then runs one query that reads
 * back the current database and whether the server version is at least 15.
 */
#include "support/TestSupport.h"

#include <libpq-fe.h>
#include <memory>

namespace kestrin {
namespace {

TEST(TestServerTest, ConnectsThroughLibpqAndRunsAStatement) {
    const auto server = test::PgTestServer();
    const char* keys[] = {"host", "port", "user", "password", "dbname", "client_encoding", nullptr};
    const char* values[] = {server.Host.c_str(),
                            server.Port.c_str(),
                            server.User.c_str(),
                            server.Password.c_str(),
                            server.Database.c_str(),
                            "UTF8",
                            nullptr};
    const std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdbParams(keys, values, 0), &PQfinish);
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());

    const std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(conn.get(), "SELECT current_database(), split_part(version(), ' ', 2)::numeric >= 15"),
        &PQclear);
    ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << PQerrorMessage(conn.get());
    EXPECT_EQ(std::string(PQgetvalue(result.get(), 0, 0)), server.Database);
    // version() starts with the product name and then the version number, so the second word cast
    // to numeric is what gets compared with 15; libpq gives a boolean back as "t" or "f".
    EXPECT_EQ(std::string(PQgetvalue(result.get(), 0, 1)), "t");
}

} // namespace
} // namespace kestrin
