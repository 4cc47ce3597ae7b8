/*
 * Runs TPgConnection against the test server. It covers plain and parameterised statements,
 * identifier and literal quoting, reading results and the error type and text. It also checks
 * where server notices are logged and that session settings stay fixed whatever the role defaults.
 */
#include "pgaccess/PgConnection.h"

#include "app/Log.h"
#include "support/TestSupport.h"

#include <unistd.h>

namespace kestrin {
namespace {

TEST(PgConnectionTest, RunsStatementsWithParametersAndQuoting) {
    TPgConnection conn;
    conn.Connect(test::PgTestParams());
    ASSERT_TRUE(conn.Connected());
    // In server_version_num form, 150000 means major version 15.
    EXPECT_GE(conn.ServerVersionNumber(), 150000);
    EXPECT_EQ(conn.ParameterStatus("client_encoding"), "UTF8");

    const std::string table = conn.QuoteIdentifier("odd \"name\"; drop");
    // Embedded double quotes are doubled and the whole name wrapped, so the semicolon stays part
    // of one identifier.
    EXPECT_EQ(table, "\"odd \"\"name\"\"; drop\"");
    conn.Exec("DROP TABLE IF EXISTS " + table);
    conn.Exec("CREATE TABLE " + table + " (id int, t text)");
    const auto inserted = conn.ExecParams("INSERT INTO " + table + " VALUES ($1, $2), ($3, $4)",
                                          {"1", "it's \xC3\xA4", "2", std::nullopt});
    EXPECT_EQ(inserted.AffectedRows(), 2);
    // QuoteLiteral must keep the backslash and the single quote, which the read-back at row 2
    // confirms.
    conn.Exec("INSERT INTO " + table + " VALUES (3, " + conn.QuoteLiteral("back\\slash'quote") + ")");

    const auto rows = conn.Exec("SELECT id, t FROM " + table + " ORDER BY id");
    ASSERT_EQ(rows.RowCount(), 3);
    EXPECT_EQ(rows.ColumnName(1), "t");
    EXPECT_EQ(rows.Value(0, 1), "it's \xC3\xA4");
    EXPECT_TRUE(rows.IsNull(1, 1));
    EXPECT_EQ(rows.Value(2, 1), "back\\slash'quote");
    conn.Exec("DROP TABLE " + table);
}

TEST(PgConnectionTest, FailuresCarryStatementMessageAndState) {
    TPgConnection conn;
    conn.Connect(test::PgTestParams());
    try {
        conn.Exec("SELECT * FROM no_such_table");
        FAIL() << "no exception";
    } catch (const EPgError& e) {
        EXPECT_EQ(e.SqlState(), "42P01");
        // what() is the statement, "\r\n", then the server message.
        EXPECT_EQ(std::string(e.what()), "SELECT * FROM no_such_table\r\n" + e.Message());
        EXPECT_NE(e.Message().find("no_such_table"), std::string::npos);
    }
    // The connection stays usable after a failed statement (auto-commit, no open transaction).
    EXPECT_EQ(conn.Exec("SELECT 1").Value(0, 0), "1");

    auto params = test::PgTestParams();
    params.Password = "wrong";
    TPgConnection refused;
    // A refused connect throws EPgError and leaves the object disconnected.
    EXPECT_THROW(refused.Connect(params), EPgError);
    EXPECT_FALSE(refused.Connected());
}

TEST(PgConnectionTest, NoticesGoToTheLogAtInfoLevel) {
    TPgConnection conn;
    conn.Connect(test::PgTestParams());
    TMemoryLogAppender global;
    TMemoryLogAppender job;
    TLogger& jobLogger = TLog::GetLogger("notice_test");
    const TScopedAppender globalScope(Global(), global);
    const TScopedAppender jobScope(jobLogger, job);
    const std::string expected = "[info]\tNOTICE:  table \"never_made\" does not exist, skipping";

    ::testing::internal::CaptureStderr();
    conn.Exec("DROP TABLE IF EXISTS never_made");
    // While set, notices also go to this logger. Passing nullptr stops that copy.
    SetPgNoticeLogger(&jobLogger);
    conn.Exec("DROP TABLE IF EXISTS never_made");
    SetPgNoticeLogger(nullptr);
    conn.Exec("DROP TABLE IF EXISTS never_made");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // All three notices reach the global log, but only the one sent while the job logger was set
    // reaches the job log.
    EXPECT_EQ(test::CountOf(global.GetText(), expected), 3) << global.GetText();
    EXPECT_EQ(test::CountOf(job.GetText(), expected), 1) << "only while set: " << job.GetText();
}

TEST(PgConnectionTest, SessionSettingsDoNotFollowRoleDefaults) {
    TPgConnection admin;
    admin.Connect(test::PgTestParams());
    const std::string role = "kestrin_style_" + std::to_string(::getpid());
    const std::string quoted = admin.QuoteIdentifier(role);
    admin.Exec("DROP ROLE IF EXISTS " + quoted);
    admin.Exec("CREATE ROLE " + quoted + " LOGIN PASSWORD 'style-pw'");
    // These role defaults would change date output and backslash handling if the connection let
    // them apply.
    admin.Exec("ALTER ROLE " + quoted + " SET DateStyle = 'SQL, DMY'");
    admin.Exec("ALTER ROLE " + quoted + " SET standard_conforming_strings = off");
    {
        auto params = test::PgTestParams();
        params.User = role;
        params.Password = "style-pw";
        TPgConnection conn;
        conn.Connect(params);
        // The connection still uses ISO dates with standard_conforming_strings on, so a literal
        // backslash comes back unchanged.
        EXPECT_EQ(conn.Exec("SHOW DateStyle").Value(0, 0).rfind("ISO", 0), 0u);
        EXPECT_EQ(conn.Exec("SELECT date '2024-01-02', timestamp '2024-01-02 03:04:05'").Value(0, 1),
                  "2024-01-02 03:04:05");
        EXPECT_EQ(conn.Exec("SHOW standard_conforming_strings").Value(0, 0), "on");
        EXPECT_EQ(conn.ParameterStatus("client_encoding"), "UTF8");
        EXPECT_EQ(conn.Exec("SELECT " + conn.QuoteLiteral("back\\slash")).Value(0, 0), "back\\slash");
    }
    // The role is removed after the inner connection has closed at the end of its block.
    admin.Exec("DROP ROLE " + quoted);
}

} // namespace
} // namespace kestrin
