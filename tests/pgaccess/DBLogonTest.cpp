/*
 * Runs the logon object against a live Postgres test server. The tests cover logon from a
 * logon-file section and from command-line parameters, and the error text when either fails. They
 * also check that empty fields are refused even where libpq environment variables could fill them,
 * that the old connection closes before a new logon, the client-encoding step after connecting,
 * and logoff through the facade. Each test gets a private home for its logon files, and the
 * fixture routes the global log into a memory appender so tests can search what was written.
 */
#include "pgaccess/DBLogon.h"

#include "app/Log.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBFacade.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "pgaccess/SSHConnection.h"
#include "platform/IniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

using test::PgTestServer;
using test::TPrivateHomeTest;

// Runs the statement on the connection's Pg handle and returns row 0, column 0 as text, so "select
// 6 * 7" gives "42".
std::string FirstValue(TDBConnection& connection, const std::string& sql) {
    return connection.Pg().Exec(sql).Value(0, 0);
}

class DBLogonTest : public TPrivateHomeTest {
protected:
    // SetUp runs before each test body, so the Postgres classes are registered before any logon or
    // factory in the test is built with the name "Postgres".
    void SetUp() override { RegisterPostgresDBClasses(); }

    // A logon file section for the test server, written the way the batch-file creator writes it.
    std::string WriteLogonFile(const std::string& password) {
        const auto pg = PgTestServer();
        TPostgresDBLogonOption option;
        option.Server = pg.Host;
        option.Port = pg.Port;
        option.UserName = pg.User;
        option.Password = password;
        option.Database = pg.Database;
        // The first test looks for this value in the log as "use unicode True.".
        option.UseUnicode = "True";
        const std::string file = Home.File("logon.ldr");
        // Every LogonByIni call in these tests reads the section "TargetDB". The path is returned
        // so a test can pass it on or edit the file first.
        option.SaveToIni(file, "TargetDB");
        return file;
    }

    // Collects the text written to the global logger during one test.
    TMemoryLogAppender Log;
    // Members initialise in declaration order, so Log exists before LogScope attaches it to the
    // global logger. The scope detaches it when the fixture ends.
    TScopedAppender LogScope{Global(), Log};
};

TEST_F(DBLogonTest, LogonByIniConnectsAndLogsEncodings) {
    const auto pg = PgTestServer();
    TDBLogon logon("Postgres");
    ASSERT_TRUE(logon.LogonByIni(WriteLogonFile(pg.Password), "TargetDB"));
    EXPECT_TRUE(logon.IsConnected());
    EXPECT_EQ(FirstValue(logon.GetConnection(), "select 6 * 7"), "42");
    // The name is user@host:port:database, so user u, host h, port 5432 and database d give
    // "u@h:5432:d".
    EXPECT_EQ(logon.GetConnectionName(), pg.User + "@" + pg.Host + ":" + pg.Port + ":" + pg.Database);

    const std::string log = Log.GetText();
    EXPECT_NE(log.find("server encoding UTF8."), std::string::npos) << log;
    EXPECT_NE(log.find("client encoding UTF8."), std::string::npos);
    EXPECT_NE(log.find("use unicode True."), std::string::npos);
    // AfterConnect logs "set client_encoding" only when it changes the encoding, as a later test
    // shows. Here the client was already UTF8.
    EXPECT_EQ(log.find("set client_encoding"), std::string::npos);
    EXPECT_EQ(log.find(pg.Password), std::string::npos) << "the password must never reach the log";

    // SetDatabase after logon leaves the open connection alone: its Database still names the one
    // from the logon file.
    logon.SetDatabase("postgres");
    EXPECT_EQ(logon.GetConnection().Database, pg.Database);

    EXPECT_TRUE(logon.CheckConnection());
    // Closes the connection opened by LogonByIni, so the next check has to reconnect.
    logon.Logoff();
    EXPECT_FALSE(logon.IsConnected());
    // The test statement fails on the closed connection, so the check connects again.
    EXPECT_TRUE(logon.CheckConnection());
    EXPECT_TRUE(logon.IsConnected());
}

TEST_F(DBLogonTest, LogonByIniFailureText) {
    const auto pg = PgTestServer();
    TDBLogon logon("Postgres");
    try {
        // The wrong password makes LogonByIni throw instead of returning false, so reaching FAIL
        // means no error was raised.
        logon.LogonByIni(WriteLogonFile("wrong-" + pg.Password), "TargetDB");
        FAIL() << "no error";
    } catch (const EDBLogonError& e) {
        const std::string text = e.what();
        // rfind with start 0 only matches at the front, so this is a prefix check. The server's
        // own text follows the prefix.
        EXPECT_EQ(text.rfind("Can not via ini login database " + pg.Database + ". ", 0), 0u) << text;
        EXPECT_NE(text.find("password authentication failed"), std::string::npos) << text;
    }
    // A failed logon leaves no connection behind.
    EXPECT_FALSE(logon.IsConnected());
}

TEST_F(DBLogonTest, LogonByCmdIgnoresTunnelSettings) {
    const auto pg = PgTestServer();
    TDBLogon logon("Postgres");
    // The tunnel settings are set on purpose: the unresolvable host would make any tunnel attempt
    // fail, so success proves LogonByCmd connects directly.
    logon.GetOption().UseSSH = true;
    logon.GetOption().SSHOption.SSHHost = "ssh.invalid";
    // "session" is an extra parameter that the logon must tolerate, and the password uses the
    // postgres_ prefixed name.
    const TParamList params = {"session=x.ldr",
                               "server=" + pg.Host,
                               "port=" + pg.Port,
                               "username=" + pg.User,
                               "postgres_password=" + pg.Password,
                               "database=" + pg.Database};
    ASSERT_TRUE(logon.LogonByCmd(params));
    EXPECT_EQ(logon.GetConnection().Server, pg.Host);
    // The tunnel stays closed even though UseSSH was set before the logon.
    EXPECT_FALSE(logon.GetSSHConnection().Connected());
    EXPECT_EQ(FirstValue(logon.GetConnection(), "select current_user"), pg.User);

    TDBLogon other("Postgres");
    try {
        // The plain "password" name is accepted as well. The failure text starts with "via cmd"
        // instead of "via ini".
        other.LogonByCmd({"server=" + pg.Host, "port=" + pg.Port, "username=" + pg.User,
                          "password=" + pg.Password, "database=no_such_db"});
        FAIL() << "no error";
    } catch (const EDBLogonError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Can not via cmd login database no_such_db. ", 0), 0u) << text;
        EXPECT_NE(text.find("no_such_db"), std::string::npos);
    }
}

// Checks that an empty server, port or user is refused even though the PG environment variables
// set below could fill it.
TEST_F(DBLogonTest, EmptyFieldsAreRefusedNotTakenFromTheEnvironment) {
    const auto pg = PgTestServer();
    // Everything libpq would fall back to names the test server: a logon that gets through shows
    // the fallback.
    const test::TScopedEnv host("PGHOST", pg.Host);
    const test::TScopedEnv port("PGPORT", pg.Port);
    const test::TScopedEnv user("PGUSER", pg.User);
    const test::TScopedEnv password("PGPASSWORD", pg.Password);
    const test::TScopedEnv database("PGDATABASE", pg.Database);
    struct Case {
        std::string missing;
        std::string message;
    } cases[] = {
        {"server", "Please enter Server (hostname or ip)."},
        {"username", "Please enter Username."},
        {"port", "Please enter Port."},
    };
    for (const auto& c : cases) {
        TParamList params;
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"server", pg.Host},
                                          {"port", pg.Port},
                                          {"username", pg.User},
                                          {"database", pg.Database}}) {
            // Builds "name=value" pairs and leaves the value empty for the missing field; for
            // "port" this gives "port=". No password is passed, so it can only come from
            // PGPASSWORD.
            params.push_back(name + "=" + (name == c.missing ? "" : value));
        }
        TDBLogon logon("Postgres");
        try {
            logon.LogonByCmd(params);
            ADD_FAILURE() << "no error without " << c.missing;
        } catch (const EDBLogonError& e) {
            // The exact match shows the error is the prefix plus the field-check message, with no
            // server text after it.
            EXPECT_EQ(std::string(e.what()),
                      "Can not via cmd login database " + pg.Database + ". " + c.message);
        }
        EXPECT_FALSE(logon.IsConnected());
    }

    // The logon file path checks the same way.
    const std::string file = WriteLogonFile(pg.Password);
    // Blanks only the Server key, leaving the rest of the section as WriteLogonFile wrote it.
    TIniFile(file).WriteString("TargetDB", "Server", "");
    TDBLogon logon("Postgres");
    try {
        logon.LogonByIni(file, "TargetDB");
        ADD_FAILURE() << "no error without a server";
    } catch (const EDBLogonError& e) {
        EXPECT_EQ(std::string(e.what()), "Can not via ini login database " + pg.Database +
                                             ". Please enter Server (hostname or ip).");
    }

    // The password alone may come from PGPASSWORD (or ~/.pgpass).
    EXPECT_TRUE(logon.LogonByCmd(
        {"server=" + pg.Host, "port=" + pg.Port, "username=" + pg.User, "database=" + pg.Database}));
    // The logon file holds an empty password here, and the logon still succeeds.
    EXPECT_TRUE(logon.LogonByIni(WriteLogonFile(""), "TargetDB"));
}

TEST_F(DBLogonTest, NewLogonClosesTheOldConnectionFirst) {
    const auto pg = PgTestServer();
    TDBLogon logon("Postgres");
    ASSERT_TRUE(logon.LogonByIni(WriteLogonFile(pg.Password), "TargetDB"));
    // The backend pid identifies the server process of the session, so a different pid after the
    // next logon shows a new session.
    const std::string firstPid = FirstValue(logon.GetConnection(), "select pg_backend_pid()");
    ASSERT_TRUE(logon.LogonByCmd({"server=" + pg.Host, "port=" + pg.Port, "username=" + pg.User,
                                  "password=" + pg.Password, "database=" + pg.Database}));
    EXPECT_NE(FirstValue(logon.GetConnection(), "select pg_backend_pid()"), firstPid);

    // A wrong password in a new logon must not leave the earlier session open, which shows the old
    // one was closed first.
    EXPECT_THROW(logon.LogonByCmd({"server=" + pg.Host, "port=" + pg.Port, "username=" + pg.User,
                                   "password=wrong-" + pg.Password, "database=" + pg.Database}),
                 EDBLogonError);
    EXPECT_FALSE(logon.IsConnected());

    ASSERT_TRUE(logon.LogonByIni(WriteLogonFile(pg.Password), "TargetDB"));
    // The ini path behaves the same: a good logon followed by a failing one ends disconnected.
    EXPECT_THROW(logon.LogonByIni(WriteLogonFile("wrong-" + pg.Password), "TargetDB"), EDBLogonError);
    EXPECT_FALSE(logon.IsConnected());
}

TEST_F(DBLogonTest, AfterConnectSetsUtf8OnlyForUtf8Databases) {
    const auto pg = PgTestServer();
    TDBLogon logon("Postgres");
    ASSERT_TRUE(logon.LogonByIni(WriteLogonFile(pg.Password), "TargetDB"));
    auto& connection = logon.GetConnection();

    // Forces a non-UTF8 client encoding so AfterConnect has something to change on this UTF8
    // database.
    connection.Pg().Exec("set client_encoding to 'LATIN1'");
    // Clears earlier lines so the searches below see only what AfterConnect writes.
    Log.Clear();
    logon.GetOption().AfterConnect(connection);
    EXPECT_NE(Log.GetText().find("set client_encoding from LATIN1 to UTF8, ok."), std::string::npos)
        << Log.GetText();
    EXPECT_EQ(FirstValue(connection, "SHOW CLIENT_ENCODING"), "UTF8");

    try {
        // Builds a LATIN1 database from template0 with C locale, a combination the server accepts
        // for any encoding.
        connection.Pg().Exec("CREATE DATABASE kestrin_latin1 ENCODING 'LATIN1' TEMPLATE template0 "
                             "LC_COLLATE 'C' LC_CTYPE 'C'");
    } catch (const EPgError& e) {
        ASSERT_EQ(e.SqlState(), "42P04") << e.what(); // already there from an earlier run
    }
    TDBConnection latin1;
    latin1.Server = pg.Host;
    // The test server's port is text and TDBConnection.Port is an int, so it is converted here.
    latin1.Port = std::stoi(pg.Port);
    latin1.Username = pg.User;
    latin1.Password = pg.Password;
    latin1.Database = "kestrin_latin1";
    latin1.Connect();
    Log.Clear();
    logon.GetOption().AfterConnect(latin1);
    EXPECT_NE(Log.GetText().find("server encoding LATIN1."), std::string::npos) << Log.GetText();
    // On a LATIN1 server AfterConnect changes nothing. The client encoding is already UTF8, which
    // it logs.
    EXPECT_EQ(Log.GetText().find("set client_encoding"), std::string::npos);
    EXPECT_NE(Log.GetText().find("client encoding UTF8."), std::string::npos);
    EXPECT_EQ(FirstValue(latin1, "SHOW CLIENT_ENCODING"), "UTF8");
}

TEST_F(DBLogonTest, FacadeLogsOffTheFactorysLogon) {
    const auto pg = PgTestServer();
    TDBFacade facade;
    // Without a factory the facade reports no connection, and Logoff returns false.
    EXPECT_FALSE(facade.IsConnected());
    EXPECT_FALSE(facade.Logoff());
    TDBObjectFactory factory("Postgres");
    // The facade only holds this pointer; the logon it logs off belongs to the factory.
    facade.DBObjectFactory = &factory;
    ASSERT_TRUE(factory.GetDBLogon()->LogonByIni(WriteLogonFile(pg.Password), "TargetDB"));
    EXPECT_TRUE(facade.IsConnected());
    // Logoff returns true when it closed the factory's logon, and the factory then reports no
    // connection.
    EXPECT_TRUE(facade.Logoff());
    EXPECT_FALSE(factory.Connected());
    // Logging on again needs the logon window, which a run without a window does not have.
    EXPECT_THROW(facade.Relogon(), EDBLogonError);
}

TEST_F(DBLogonTest, NoDialogWithoutWindow) {
    TDBLogon logon("Postgres");
    // With no window there is no logon form, so a dialog logon has nothing to show and throws.
    EXPECT_EQ(logon.GetLogonForm(), nullptr);
    EXPECT_THROW(logon.LogonByDialog(), EDBLogonError);
    // The option's DB type text is "PostgreSQL", unlike the class name "Postgres" used to build
    // the logon.
    EXPECT_EQ(logon.GetOption().GetDBType(), "PostgreSQL");
}

} // namespace
} // namespace kestrin
