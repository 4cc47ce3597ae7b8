// The real `kestrin` program run unattended against the test server: a batch script made for a
// session, a workspace, SQL files and failures, all told only through the log and the tables.

#include "pgaccess/DBConnection.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "platform/CommandLine.h"
#include "platform/TextConv.h"
#include "session/BatchOptions.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrin {
namespace {

using Lines = std::vector<std::string>;

/// The log's lines without the "[time] " prefix; continuation lines of a block are kept whole.
Lines LogLines(const std::string& fileName) {
    Lines lines;
    if (!std::filesystem::exists(fileName)) {
        return lines;
    }
    const std::string text = test::ReadFile(fileName);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, end - start);
        const auto close = line.find("] ");
        lines.push_back(line.rfind('[', 0) == 0 && close != std::string::npos ? line.substr(close + 2)
                                                                              : line);
        start = end + 2;
    }
    return lines;
}

bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

/// `value` in single quotes for the shell.
std::string Quoted(const std::string& value) {
    std::string out = "'";
    for (const char c : value) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

class CmdLineRunTest : public test::TPrivateHomeTest {
protected:
    void SetUp() override {
        // Lower case: the session quotes the schema name, the statements here do not.
        Schema = "cli_" + AsciiLower(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(::getpid());
        Exec("DROP SCHEMA IF EXISTS " + Schema + " CASCADE");
        Exec("CREATE SCHEMA " + Schema);
        Exec("CREATE TABLE " + Schema + ".orders (id integer PRIMARY KEY, name text, placed date)");
        std::filesystem::create_directories(Dir.File("in put"));
    }
    void TearDown() override { Exec("DROP SCHEMA IF EXISTS " + Schema + " CASCADE"); }

    void Exec(const std::string& sql) { Db->Pg().Exec(sql); }
    std::string Scalar(const std::string& sql) { return Db->Pg().Exec(sql).Value(0, 0); }

    /// Runs the program with the shell command line `arguments`; answers its exit code.
    int Kestrin(const std::string& arguments) const { return Shell(Quoted(KESTRIN_EXE) + " " + arguments); }
    int Shell(const std::string& command) const {
        // No display: a window would fail to open, so any attempt shows as a failure.
        const int status =
            std::system(("env -u DISPLAY -u WAYLAND_DISPLAY " + command + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string LogonParams() const {
        const auto s = test::PgTestServer();
        return "server=" + s.Host + " port=" + s.Port + " username=" + s.User +
               " password=" + Quoted(s.Password) + " database=" + s.Database;
    }

    /// A session of the text file into `table`, without logon.
    std::string WriteSession(const std::string& name, const std::string& source,
                             const std::string& table) const {
        const std::string path = Dir.File("in put/" + name);
        test::WriteFile(
            path,
            "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + source +
                "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
                "\r\nDestTable=" + table +
                "\r\nLoadType=0\r\nDestFields=id###|name###|placed##DD/MM/YYYY#\r\n");
        return path;
    }

    test::TTempDir Dir;
    std::string Schema;
    std::string Log = Dir.File("in put/run.log");
    std::unique_ptr<TDBConnection> Db = test::ConnectTestDatabase();
};

TEST_F(CmdLineRunTest, BatchScriptRunsTheSessionWithTheLogonItCarries) {
    const std::string source = Dir.File("in put/orders.csv");
    test::WriteFile(source,
                    "id,name,placed\r\n1,\"Brook, Hale\",15/03/2024\r\n2,\"say \"\"hi\"\"\",31/02/2024\r\n"
                    "3,plain,01/12/2023\r\n");
    const std::string session = WriteSession("night load.ldr", source, "orders");

    const auto server = test::PgTestServer();
    TPostgresDBLogonOption logon;
    logon.Server = server.Host;
    logon.Port = server.Port;
    logon.UserName = server.User;
    logon.Password = server.Password;
    logon.Database = server.Database;
    TLogonBatchOptions options;
    options.DestLogonOption = &logon;
    options.SessionFile = session;
    options.LogFile = Log;
    options.BatchFile = Dir.File("in put/night load.sh");
    ASSERT_TRUE(options.Check()) << options.ErrorMsg;
    options.CreateBatchFile();

    // The script names this test program; point it at the real one.
    std::string script = test::ReadFile(options.BatchFile);
    const std::string self = "\"" + TBatchOptions::GetExeName() + "\"";
    ASSERT_NE(script.find(self), std::string::npos) << script;
    script.replace(script.find(self), self.size(), "\"" KESTRIN_EXE "\"");
    test::WriteFile(options.BatchFile, script);
    EXPECT_EQ(script.find(server.Password), std::string::npos);

    EXPECT_EQ(Shell("/bin/sh " + Quoted(options.BatchFile)), 0);
    EXPECT_EQ(Scalar("SELECT string_agg(id || ':' || name || ':' || placed, ' ' ORDER BY id) FROM " + Schema +
                     ".orders"),
              "1:Brook, Hale:2024-03-15 3:plain:2023-12-01");
    const Lines lines = LogLines(Log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "[info]\t" + session); // the command-line logger tags its lines
    EXPECT_TRUE(Has(lines, "Start Convert"));       // the session's own lines carry no tag
    EXPECT_TRUE(Has(lines, "Total Convert Records: 2"));
    EXPECT_EQ(lines.back(), "End Convert");
    EXPECT_TRUE(std::filesystem::exists(Dir.File("in put/orders_bad.txt")) ||
                std::filesystem::exists(Dir.File("in put/orders_bad.csv")));

    // Run again (every row is now refused): the log is appended to, never truncated.
    EXPECT_EQ(Shell("/bin/sh " + Quoted(options.BatchFile)), 0);
    const Lines again = LogLines(Log);
    ASSERT_GT(again.size(), lines.size());
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), again.begin()));
    EXPECT_EQ(again.back(), "End Convert");
}

TEST_F(CmdLineRunTest, WorkspaceRunsEachSessionAndSkipsAnEmptyLine) {
    Exec("CREATE TABLE " + Schema + ".more (LIKE " + Schema + ".orders)");
    const std::string a = Dir.File("in put/a.csv");
    const std::string b = Dir.File("in put/b.csv");
    test::WriteFile(a, "id,name,placed\n1,a,01/01/2024\n2,b,02/01/2024\n");
    test::WriteFile(b, "id,name,placed\n7,c,03/01/2024\n");
    const std::string first = WriteSession("a.ldr", a, "orders");
    const std::string second = WriteSession("b.ldr", b, "more");
    const std::string workspace = Dir.File("in put/w.tsw");
    test::WriteFile(workspace, first + "\n\n" + second + "\n");

    EXPECT_EQ(Kestrin(LogonParams() + " workspace=" + Quoted(workspace) + " logfile=" + Quoted(Log)), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM " + Schema + ".orders"), "2");
    EXPECT_EQ(Scalar("SELECT count(*) FROM " + Schema + ".more"), "1");
    const Lines lines = LogLines(Log);
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    ASSERT_TRUE(Has(lines, "[error]\tsession file:  not exists."));
    EXPECT_LT(at("[info]\t" + first), at("[error]\tsession file:  not exists."));
    EXPECT_LT(at("[error]\tsession file:  not exists."), at("[info]\t" + second));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "End Convert"), 2);
}

TEST_F(CmdLineRunTest, ASessionThatCannotBeLoadedEndsTheWorkspace) {
    const std::string a = Dir.File("in put/a.csv");
    test::WriteFile(a, "id,name,placed\n1,a,01/01/2024\n");
    const std::string broken = WriteSession("broken.ldr", a, "no_such_table");
    const std::string good = WriteSession("good.ldr", a, "orders");
    const std::string workspace = Dir.File("in put/w.tsw");
    test::WriteFile(workspace, broken + "\n" + good + "\n");

    EXPECT_EQ(Kestrin(LogonParams() + " workspace=" + Quoted(workspace) + " logfile=" + Quoted(Log)), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM " + Schema + ".orders"), "0");
    const std::string log = test::ReadFile(Log);
    const auto error = log.find("[error]\t");
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_NE(log.find("no_such_table", error), std::string::npos) << log;
    EXPECT_EQ(log.find(good), std::string::npos) << log;
}

TEST_F(CmdLineRunTest, FailuresEndWithExitCodeZeroAndOnlyTheLogTellsThem) {
    const std::string sql = Dir.File("in put/fill.sql");
    test::WriteFile(sql, "INSERT INTO " + Schema + ".orders VALUES (5, 'five', NULL);");
    struct Case {
        std::string arguments;
        std::string firstLine;
    } cases[] = {
        {"session=" + Quoted(Dir.File("in put/none.ldr")),
         "[error]\tCan not logon Target DB, no cmd params, no ini values."},
        {LogonParams() + " session=" + Quoted(Dir.File("in put/none.ldr")),
         "[error]\tsession file: " + Dir.File("in put/none.ldr") + " not exists."},
        {LogonParams() + " sql=" + Quoted(sql), "[info]\tstart execute sql."},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(Log);
        EXPECT_EQ(Kestrin(c.arguments + " logfile=" + Quoted(Log)), 0) << c.arguments;
        const Lines lines = LogLines(Log);
        ASSERT_FALSE(lines.empty()) << c.arguments;
        EXPECT_EQ(lines.front(), c.firstLine);
    }
    EXPECT_EQ(Scalar("SELECT name FROM " + Schema + ".orders WHERE id = 5"), "five");
}

} // namespace
} // namespace kestrin
