/*
 * Tests splitting SQL scripts into statements, running scripts through TUniSqlExecutor, and
 * FieldToText's text form of fetched date, time and other values. All but the splitter test and
 * the no-connection test use the test database from ConnectTestDatabase. The executor test checks
 * that a script stops at its first failing statement, that earlier statements stay applied, and
 * that COPY statements fail while the connection stays usable.
 */
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBUtil.h"
#include "pgaccess/SqlScriptSplitter.h"
#include "pgaccess/UniSqlExecutor.h"
#include "support/TestSupport.h"

#include <unistd.h>

namespace kestrin {
namespace {

TEST(SqlScriptSplitterTest, SplitsOnlyAtSemicolonsOutsideQuotesAndComments) {
    using TList = std::vector<std::string>;
    // Each case gives a name, a script and the statements expected. Together they show the rules:
    // text is trimmed and blank pieces dropped, semicolons inside quotes, quoted names, comments
    // and dollar quotes do not split, backslash escapes only in E'' strings, block comments nest,
    // $1 and a$b are not dollar quotes, and an unterminated quote runs to the end.
    const struct {
        const char* Name;
        const char* Script;
        TList Statements;
    } cases[] = {
        {"plain", "select 1; select 2;", {"select 1", "select 2"}},
        {"no_final_semicolon", "select 1;\n select 2 \n", {"select 1", "select 2"}},
        {"blank_statements_dropped", " ; ;\n;select 1;;", {"select 1"}},
        {"single_quotes", "select 'a;b', 'it''s;'; select 2", {"select 'a;b', 'it''s;'", "select 2"}},
        {"escape_string", "select E'\\';x'; select 2", {"select E'\\';x'", "select 2"}},
        {"backslash_in_standard_string", "select 'a\\'; select 2", {"select 'a\\'", "select 2"}},
        {"quoted_name",
         "create table \"a;b\"\"c\" (x int); select 1",
         {"create table \"a;b\"\"c\" (x int)", "select 1"}},
        {"line_comment", "select 1 -- a; b\n; select 2", {"select 1 -- a; b", "select 2"}},
        {"block_comment", "select /* ; */ 1; select 2", {"select /* ; */ 1", "select 2"}},
        {"nested_block_comment",
         "select /* a /* ; */ ; */ 1; select 2",
         {"select /* a /* ; */ ; */ 1", "select 2"}},
        {"dollar_quote",
         "create function f() returns int as $$ begin return 1; end; $$ language plpgsql; select 2",
         {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql", "select 2"}},
        {"tagged_dollar_quote",
         "do $body$ begin perform '$$;'; end $body$; select 2",
         {"do $body$ begin perform '$$;'; end $body$", "select 2"}},
        {"parameter_is_not_a_quote", "select $1; select $2", {"select $1", "select $2"}},
        {"dollar_inside_name", "select a$b; select 2", {"select a$b", "select 2"}},
        {"unterminated_quote_runs_to_end", "select 'a; select 2", {"select 'a; select 2"}},
        {"utf8_text",
         "insert into t values ('\xC3\xA4;\xE2\x82\xAC'); select 1",
         {"insert into t values ('\xC3\xA4;\xE2\x82\xAC')", "select 1"}},
    };
    for (const auto& c : cases) {
        // The case name is printed on failure, so a failing rule can be found in the table.
        EXPECT_EQ(SplitSqlScript(c.Script), c.Statements) << c.Name;
    }
}

TEST(UniSqlExecutorTest, StopsAtFirstFailingStatementKeepingEarlierOnes) {
    auto connection = test::ConnectTestDatabase();
    // The process id in the table name keeps parallel runs on one database apart; the DROP removes
    // a table left over from an aborted run.
    const std::string table = "exec_test_" + std::to_string(getpid());
    connection->Pg().Exec("DROP TABLE IF EXISTS " + table);
    TUniSqlExecutor executor(connection.get());

    // The second INSERT repeats key 1 within one statement, so it fails as a whole; the 'a;b'
    // inside quotes must not split it, and the third INSERT must never run.
    const std::string script = "CREATE TABLE " + table + " (id int primary key, t text);\n" + "INSERT INTO " +
                               table + " VALUES (1, 'a;b'), (1, 'dup');\n" + "INSERT INTO " + table +
                               " VALUES (2, 'never');";
    try {
        executor.ExecuteSql(script);
        FAIL() << "no error";
    } catch (const EPgError& e) {
        // 23505 is PostgreSQL's SQLSTATE for a unique violation.
        EXPECT_EQ(e.SqlState(), "23505");
        // what() is the server message with nothing added.
        EXPECT_EQ(std::string(e.what()), e.Message());
        EXPECT_NE(e.Message().find("duplicate key"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(executor.Success());
    // The first statement stays applied (auto-commit); the third never ran.
    EXPECT_EQ(connection->Pg().Exec("SELECT count(*) FROM " + table).Value(0, 0), "0");

    // $$x;y$$ stays one value, and the trailing comment-only piece does not make the script fail.
    EXPECT_TRUE(executor.ExecuteSql("INSERT INTO " + table + " VALUES (3, $$x;y$$);\n-- done;\n"));
    EXPECT_TRUE(executor.Success());
    EXPECT_EQ(connection->Pg().Exec("SELECT t FROM " + table).Value(0, 0), "x;y");
    // An empty script has no statements and counts as success.
    EXPECT_TRUE(executor.ExecuteSql(""));

    // A COPY that waits for data from the client fails without leaving the connection stuck in it.
    EXPECT_THROW(executor.ExecuteSql("COPY " + table + " FROM STDIN; SELECT 1"), EPgError);
    EXPECT_THROW(executor.ExecuteSql("COPY " + table + " TO STDOUT"), EPgError);
    // After the failed COPYs the connection still answers queries, and the table still has only
    // the row inserted with key 3.
    EXPECT_EQ(connection->Pg().Exec("SELECT count(*) FROM " + table).Value(0, 0), "1");
    connection->Pg().Exec("DROP TABLE " + table);
}

TEST(DBUtilTest, FieldToTextOfFetchedValues) {
    auto connection = test::ConnectTestDatabase();
    const auto rows = connection->Pg().Exec(
        "SELECT date '2024-01-02', time '03:04:05.123', timestamp '2024-01-02 03:04:05.678', "
        "timestamptz '2024-01-02 03:04:05.5+00' AT TIME ZONE 'UTC', "
        "(timestamptz '2024-01-02 03:04:05.5+00')::text, timestamp 'infinity', 'x;y'::text, NULL::date, "
        "12.50");
    // Fractional seconds are dropped, and a timestamptz converted AT TIME ZONE becomes a plain
    // timestamp. Column 4 is already text, so the expected value is its own fetched text. NULL
    // becomes an empty string, and numeric keeps its scale ("12.50").
    const std::vector<std::string> expected = {"2024-01-02",
                                               "03:04:05",
                                               "2024-01-02 03:04:05",
                                               "2024-01-02 03:04:05",
                                               rows.Value(0, 4),
                                               "infinity",
                                               "x;y",
                                               "",
                                               "12.50"};
    for (int column = 0; column < rows.ColumnCount(); ++column) {
        EXPECT_EQ(FieldToText(rows, 0, column), expected[static_cast<std::size_t>(column)]) << column;
    }
    // With the session in UTC, a timestamptz is shown as the UTC clock time, without fraction or
    // offset.
    connection->Pg().Exec("SET TIME ZONE 'UTC'");
    EXPECT_EQ(FieldToText(connection->Pg().Exec("SELECT timestamptz '2024-01-02 03:04:05.5+00'"), 0, 0),
              "2024-01-02 03:04:05");
}

TEST(DBUtilTest, FieldToTextKeepsEraAndLongYears) {
    auto connection = test::ConnectTestDatabase();
    connection->Pg().Exec("SET TIME ZONE 'UTC'");
    // Each case pairs a SELECT expression with its expected text: the BC era suffix and five-digit
    // years are kept, while fractions and timetz offsets are dropped.
    const struct {
        const char* Sql;
        const char* Text;
    } cases[] = {
        {"date '0044-03-15 BC'", "0044-03-15 BC"},
        {"date '12345-06-07'", "12345-06-07"},
        {"timestamp '0044-03-15 12:30:45.25 BC'", "0044-03-15 12:30:45 BC"},
        {"timestamp '12345-06-07 08:09:10.5'", "12345-06-07 08:09:10"},
        {"timestamptz '0044-03-15 12:30:45.25+00 BC'", "0044-03-15 12:30:45 BC"},
        {"timestamptz '12345-06-07 08:09:10.5+00'", "12345-06-07 08:09:10"},
        {"timetz '03:04:05.123+02'", "03:04:05"},
        {"timetz '03:04:05-05:30'", "03:04:05"},
        {"time '23:59:59'", "23:59:59"},
        {"'-infinity'::timestamp", "-infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldToText(connection->Pg().Exec(std::string("SELECT ") + c.Sql), 0, 0), c.Text) << c.Sql;
    }
}

TEST(UniSqlExecutorTest, NeedsAnOpenConnection) {
    // With no connection set, and then with one that was never connected, ExecuteSql throws
    // EPgError instead of running anything.
    TUniSqlExecutor executor;
    EXPECT_THROW(executor.ExecuteSql("select 1"), EPgError);
    TDBConnection closed;
    executor.SetConnection(&closed);
    EXPECT_THROW(executor.ExecuteSql("select 1"), EPgError);
}

} // namespace
} // namespace kestrin
