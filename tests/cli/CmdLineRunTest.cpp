// The real `kestrin` program run unattended against the test server: a batch script made for a
// session, a workspace, SQL files and failures, all told only through the log and the tables.

#include "pgaccess/DBConnection.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "platform/CommandLine.h"
#include "platform/TextConv.h"
#include "session/BatchOptions.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrin {
namespace {

using Lines = std::vector<std::string>;
using test::LogLines;

// Compares whole lines, so a log line that only contains `line` as part of a longer line does not
// count, and an empty vector always gives false.
bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

/// `value` in single quotes for the shell.
std::string Quoted(const std::string& value) {
    std::string out = "'";
    for (const char c : value) {
        // A single quote cannot appear inside single quotes, so it closes the quoted run, adds an
        // escaped quote and reopens the run: it's becomes 'it'\''s'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    // An empty value still becomes '' and so reaches the program as one empty argument rather than
    // vanishing from the command line.
    return out + "'";
}

// Each test gets its own schema with an orders table, a temporary folder holding an "in put"
// subfolder and an open database connection. The program always runs through a shell, so every
// path and value passed to it goes through Quoted.
class CmdLineRunTest : public test::TPrivateHomeTest {
protected:
    void SetUp() override {
        // Lower case: the session quotes the schema name, the statements here do not.
        Schema = "cli_" + AsciiLower(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(::getpid());
        // Dropping first clears a schema of the same name that an earlier run of this test in this
        // process id may have left behind.
        Exec("DROP SCHEMA IF EXISTS " + Schema + " CASCADE");
        Exec("CREATE SCHEMA " + Schema);
        Exec("CREATE TABLE " + Schema + ".orders (id integer PRIMARY KEY, name text, placed date)");
        // The blank in "in put" makes every session, log and data path contain a space, so the
        // batch script and command lines are tested with paths that need quoting.
        std::filesystem::create_directories(Dir.File("in put"));
    }
    // CASCADE also removes the extra tables that single tests create in the schema, such as more,
    // web and notes.
    void TearDown() override { Exec("DROP SCHEMA IF EXISTS " + Schema + " CASCADE"); }

    void Exec(const std::string& sql) { Db->Pg().Exec(sql); }
    // Takes row 0, column 0 of the result, so the SQL passed here must return at least one row;
    // the aggregates used in this file always return exactly one.
    std::string Scalar(const std::string& sql) { return Db->Pg().Exec(sql).Value(0, 0); }

    /// Runs the program with the shell command line `arguments`; answers its exit code. What it
    /// writes to standard error lands in `StderrText`.
    int Kestrin(const std::string& arguments) { return Shell(Quoted(KESTRIN_EXE) + " " + arguments); }
    // Standard output is thrown away and standard error goes to a file that is read into
    // StderrText and then deleted, so StderrText only ever holds the text of the most recent call.
    int Shell(const std::string& command) {
        // No display: a window would fail to open, so any attempt shows as a failure.
        const std::string errors = Dir.File("stderr.txt");
        // env runs the command with DISPLAY and WAYLAND_DISPLAY removed, and a shell the command
        // starts inherits that environment.
        const int status = std::system(
            ("env -u DISPLAY -u WAYLAND_DISPLAY " + command + " >/dev/null 2>" + Quoted(errors)).c_str());
        StderrText = test::ReadFile(errors);
        std::filesystem::remove(errors);
        // A run ended by a signal gives -1, which never equals an exit code a test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Builds the key=value logon arguments from the test server's settings; the password passes
    // through Quoted so blanks or shell characters in it reach the program as part of one
    // argument.
    std::string LogonParams() const {
        const auto s = test::PgTestServer();
        return "server=" + s.Host + " port=" + s.Port + " username=" + s.User +
               " password=" + Quoted(s.Password) + " database=" + s.Database;
    }

    /// A session of the text file into `table`, without logon; `more` adds keys to "[Load]",
    /// `loadType` is the import mode's number (0 Append, 3 Upsert on "id").
    std::string WriteSession(const std::string& name, const std::string& source, const std::string& table,
                             const std::string& more = {}, int loadType = 0) const {
        // The session is written with CRLF line ends. For WriteSession("a.ldr", src, "orders") it
        // holds LoadType=0 and no UpdateKey line; with loadType 3 UpdateKey=id follows LoadType.
        // `more` comes after DestFields, so each key in it must end with its own CRLF.
        const std::string path = Dir.File("in put/" + name);
        test::WriteFile(
            path,
            "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + source +
                "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
                "\r\nDestTable=" + table + "\r\nLoadType=" + std::to_string(loadType) +
                (loadType == 3 ? "\r\nUpdateKey=id" : "") +
                "\r\nDestFields=id###|name###|placed##DD/MM/YYYY#\r\n" + more);
        return path;
    }

    /// The ids of a table of this test's schema, in order, separated by blanks.
    std::string Ids(const std::string& table) {
        // string_agg over no rows gives NULL, and coalesce turns that into an empty string, so an
        // empty table compares equal to "" and ids 1, 3 and 5 give "1 3 5".
        return Scalar("SELECT coalesce(string_agg(id::text, ' ' ORDER BY id), '') FROM " + Schema + "." +
                      table);
    }

    /// The files below a folder, with their paths relative to it, in order.
    static std::vector<std::string> FilesBelow(const std::string& folder) {
        std::vector<std::string> names;
        // Directories are skipped, but the files inside them are listed with their subfolder in
        // the path.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_directory()) {
                names.push_back(std::filesystem::relative(entry.path(), folder).string());
            }
        }
        // Sorting makes the result independent of the order in which the directory iterator visits
        // entries, so it can be compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Overwritten by every Shell call, including the calls that Kestrin makes.
    std::string StderrText;

    // Declared before Log because members are initialised in declaration order and Log's
    // initialiser calls Dir.File.
    test::TTempDir Dir;
    std::string Schema;
    // All tests log to the same file, so a test that runs the program several times removes it
    // first when it needs only the lines of one run.
    std::string Log = Dir.File("in put/run.log");
    // Opened when the fixture is built, before SetUp, which already uses it through Exec.
    std::unique_ptr<TDBConnection> Db = test::ConnectTestDatabase();
};

TEST_F(CmdLineRunTest, BatchScriptRunsTheSessionWithTheLogonItCarries) {
    // Row 1 has a quoted comma, row 2 has doubled quotes and 31/02/2024, a date that does not
    // exist, and row 3 is plain, so rows 1 and 3 load and row 2 is refused.
    const std::string source = Dir.File("in put/orders.csv");
    test::WriteFile(source,
                    "id,name,placed\r\n1,\"Brook, Hale\",15/03/2024\r\n2,\"say \"\"hi\"\"\",31/02/2024\r\n"
                    "3,plain,01/12/2023\r\n");
    const std::string session = WriteSession("night load.ldr", source, "orders");

    // The logon, the session, the log and the script path are all set before Check, and Check must
    // pass before CreateBatchFile writes the script.
    TPostgresDBLogonOption logon;
    test::UsePgTestServer(logon);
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
    // Only the first occurrence is replaced, which is the one whose presence the assertion above
    // checked.
    script.replace(script.find(self), self.size(), "\"" KESTRIN_EXE "\"");
    test::WriteFile(options.BatchFile, script);
    // The script must not contain the password text as given in the logon.
    EXPECT_EQ(script.find(logon.Password), std::string::npos);

    EXPECT_EQ(Shell("/bin/sh " + Quoted(options.BatchFile)), 0);
    // Row 2's impossible date keeps it out of the table, so only ids 1 and 3 appear, with their
    // dates stored as ISO dates.
    EXPECT_EQ(Scalar("SELECT string_agg(id || ':' || name || ':' || placed, ' ' ORDER BY id) FROM " + Schema +
                     ".orders"),
              "1:Brook, Hale:2024-03-15 3:plain:2023-12-01");
    const Lines lines = LogLines(Log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "[info]\t" + session); // the command-line logger tags its lines
    EXPECT_TRUE(Has(lines, "Start Convert"));       // the session's own lines carry no tag
    EXPECT_TRUE(Has(lines, "Total Convert Records: 2"));
    EXPECT_EQ(lines.back(), "End Convert");
    // Either extension is accepted for the bad-row file that holds the refused row.
    EXPECT_TRUE(std::filesystem::exists(Dir.File("in put/orders_bad.txt")) ||
                std::filesystem::exists(Dir.File("in put/orders_bad.csv")));

    // Run again (every row is now refused): the log is appended to, never truncated.
    EXPECT_EQ(Shell("/bin/sh " + Quoted(options.BatchFile)), 0);
    const Lines again = LogLines(Log);
    ASSERT_GT(again.size(), lines.size());
    // The first run's lines must be an exact prefix of the longer log.
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), again.begin()));
    EXPECT_EQ(again.back(), "End Convert");
}

TEST_F(CmdLineRunTest, WorkspaceRunsEachSessionAndSkipsAnEmptyLine) {
    // LIKE copies the columns of orders, so both sessions can use the same field list.
    Exec("CREATE TABLE " + Schema + ".more (LIKE " + Schema + ".orders)");
    const std::string a = Dir.File("in put/a.csv");
    const std::string b = Dir.File("in put/b.csv");
    test::WriteFile(a, "id,name,placed\n1,a,01/01/2024\n2,b,02/01/2024\n");
    test::WriteFile(b, "id,name,placed\n7,c,03/01/2024\n");
    const std::string first = WriteSession("a.ldr", a, "orders");
    const std::string second = WriteSession("b.ldr", b, "more");
    const std::string workspace = Dir.File("in put/w.tsw");
    // The blank line between the two session paths is read as a session with an empty name, which
    // is logged as an error with two spaces where the name would be.
    test::WriteFile(workspace, first + "\n\n" + second + "\n");

    EXPECT_EQ(Kestrin(LogonParams() + " workspace=" + Quoted(workspace) + " logfile=" + Quoted(Log)), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM " + Schema + ".orders"), "2");
    EXPECT_EQ(Scalar("SELECT count(*) FROM " + Schema + ".more"), "1");
    const Lines lines = LogLines(Log);
    // Gives the index of the first matching line, or lines.size() when there is none, so a missing
    // line sorts after every line that is present.
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    ASSERT_TRUE(Has(lines, "[error]\tsession file:  not exists."));
    // The two comparisons check that the error for the empty line falls between the first and
    // second sessions, so the run went on past it.
    EXPECT_LT(at("[info]\t" + first), at("[error]\tsession file:  not exists."));
    EXPECT_LT(at("[error]\tsession file:  not exists."), at("[info]\t" + second));
    // Both real sessions ran to their end.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "End Convert"), 2);
}

TEST_F(CmdLineRunTest, ASessionThatCannotBeLoadedEndsTheWorkspace) {
    const std::string a = Dir.File("in put/a.csv");
    test::WriteFile(a, "id,name,placed\n1,a,01/01/2024\n");
    // The session into the missing table comes first, and the good one after it must never run.
    const std::string broken = WriteSession("broken.ldr", a, "no_such_table");
    const std::string good = WriteSession("good.ldr", a, "orders");
    const std::string workspace = Dir.File("in put/w.tsw");
    test::WriteFile(workspace, broken + "\n" + good + "\n");

    // The failed session still ends with exit code 0.
    EXPECT_EQ(Kestrin(LogonParams() + " workspace=" + Quoted(workspace) + " logfile=" + Quoted(Log)), 0);
    // orders stays empty because the good session, which would load row 1, never ran.
    EXPECT_EQ(Scalar("SELECT count(*) FROM " + Schema + ".orders"), "0");
    const std::string log = test::ReadFile(Log);
    const auto error = log.find("[error]\t");
    ASSERT_NE(error, std::string::npos) << log;
    // The search starts at the first error, so the table name must appear in or after the error
    // text, not only in earlier lines.
    EXPECT_NE(log.find("no_such_table", error), std::string::npos) << log;
    // The log never names the good session's path, so it was never started.
    EXPECT_EQ(log.find(good), std::string::npos) << log;
}

TEST_F(CmdLineRunTest, AnUnknownLoadTypeRefusesTheSessionAndLeavesTheTable) {
    // The row inserted beforehand shows that a refused session neither empties nor changes the
    // table.
    Exec("INSERT INTO " + Schema + ".orders VALUES (5, 'five', NULL)");
    const std::string source = Dir.File("in put/a.csv");
    test::WriteFile(source, "id,name,placed\n1,a,01/01/2024\n");
    const std::string session = WriteSession("odd.ldr", source, "orders", {}, 7);

    EXPECT_EQ(Kestrin(LogonParams() + " session=" + Quoted(session) + " logfile=" + Quoted(Log)), 0);
    EXPECT_EQ(Ids("orders"), "5");
    const std::string log = test::ReadFile(Log);
    // The error quotes the value and names the key it came from.
    EXPECT_NE(log.find("[error]\tUnknown load type \"7\" (LoadType)"), std::string::npos) << log;
}

TEST_F(CmdLineRunTest, FailuresEndWithExitCodeZeroAndOnlyTheLogTellsThem) {
    const std::string sql = Dir.File("in put/fill.sql");
    // Run by the third case; its row shows afterwards that the SQL file really ran.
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
        // The log is appended to, so removing it makes lines.front() belong to this case.
        std::filesystem::remove(Log);
        EXPECT_EQ(Kestrin(c.arguments + " logfile=" + Quoted(Log)), 0) << c.arguments;
        const Lines lines = LogLines(Log);
        ASSERT_FALSE(lines.empty()) << c.arguments;
        EXPECT_EQ(lines.front(), c.firstLine);
    }
    // The row written by the SQL file in the third case.
    EXPECT_EQ(Scalar("SELECT name FROM " + Schema + ".orders WHERE id = 5"), "five");
}

TEST_F(CmdLineRunTest, WithoutParametersAndWithoutDisplayOneLineAndExitCodeOne) {
    const std::string noDisplay = "No display to open the window on: give parameters (session=... "
                                  "logfile=...) to run without a window.";
    struct Case {
        std::string environment;
    } cases[] = {
        {"-u QT_QPA_PLATFORM"},
        {"QT_QPA_PLATFORM=xcb"},
        // A display that is named but cannot be reached: Qt gives up, the program ends cleanly.
        {"DISPLAY=:" + std::to_string(9000 + ::getpid() % 1000) + " QT_QPA_PLATFORM=xcb"},
    };
    for (const auto& c : cases) {
        const std::string errors = Dir.File("stderr.txt");
        // Runs its own system call instead of Shell so that an end by signal can be reported apart
        // from a wrong exit code.
        const int status = std::system(("env -u DISPLAY -u WAYLAND_DISPLAY " + c.environment + " " +
                                        Quoted(KESTRIN_EXE) + " >/dev/null 2>" + Quoted(errors))
                                           .c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.environment << ": ended by a signal";
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.environment;
        const std::string text = test::ReadFile(errors);
        EXPECT_NE(text.find(noDisplay + "\n"), std::string::npos) << c.environment << ": " << text;
        // Only the runs without a named display must write exactly that one line; the unreachable
        // display case may add further text, so there only the line itself is required.
        if (c.environment.find("DISPLAY=") == std::string::npos) {
            EXPECT_EQ(text, noDisplay + "\n") << c.environment;
        }
    }
    // The message also lands in the user's exception log under the home folder, tagged as an
    // error.
    EXPECT_NE(test::ReadFile(Home.File(".local/share/Kestrin/exception.log")).find("[error]\t" + noDisplay),
              std::string::npos);
}

TEST_F(CmdLineRunTest, ServerNoticesGoToTheLogFileNotStandardError) {
    const std::string sql = Dir.File("in put/drop.sql");
    // IF EXISTS on a table that was never made makes the server send a notice instead of an error.
    test::WriteFile(sql, "DROP TABLE IF EXISTS " + Schema + ".never_made;");
    EXPECT_EQ(Kestrin(LogonParams() + " sql=" + Quoted(sql) + " logfile=" + Quoted(Log)), 0);
    // Standard error must stay empty even though the server sent a notice.
    EXPECT_EQ(StderrText, "");
    const Lines lines = LogLines(Log);
    // The notice is logged with the info tag, in the server's own wording.
    EXPECT_TRUE(Has(lines, "[info]\tNOTICE:  table \"never_made\" does not exist, skipping"))
        << test::ReadFile(Log);
}

TEST_F(CmdLineRunTest, AUrlSourceIsDownloadedBeforeTheRunEvenOverALocalCopy) {
    Exec("CREATE TABLE " + Schema + ".web (id integer PRIMARY KEY, name text)");
    const std::string local = Dir.File("in put/web.csv");
    // The local file already holds a stale row with id 99; the download replaces it, so id 99
    // never reaches the table.
    test::WriteFile(local, "id,name\r\n99,stale\r\n");
    const std::string url = test::HttpTestServer().Url("/chunked");
    const std::string session = Dir.File("in put/web.ldr");
    test::WriteFile(
        session,
        "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + local +
            "\r\nSourceUrl=" + url + "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
            "\r\nDestTable=web\r\nLoadType=0\r\nDestFields=id###|name###\r\n");

    EXPECT_EQ(Kestrin(LogonParams() + " session=" + Quoted(session) + " logfile=" + Quoted(Log)), 0);
    // The four rows come from the test server's /chunked resource, not from the local file.
    EXPECT_EQ(Scalar("SELECT string_agg(id || ':' || name, ' ' ORDER BY id) FROM " + Schema + ".web"),
              "1:alpha 2:beta 3:gamma 4:delta");
    // The local file afterwards holds the downloaded text byte for byte, CRLF line ends included.
    EXPECT_EQ(test::ReadFile(local), "id,name\r\n1,alpha\r\n2,beta\r\n3,gamma\r\n4,delta\r\n");
    const Lines lines = LogLines(Log);
    const Lines download(lines.begin() + 1, lines.begin() + std::min<std::ptrdiff_t>(5, lines.size()));
    EXPECT_EQ(download, (Lines{"[info]\tStart download", "[info]\tFrom " + url, "[info]\tTo " + local,
                               "[info]\tEnd download"}));
    EXPECT_TRUE(Has(lines, "Total Convert Records: 4"));
}

TEST_F(CmdLineRunTest, AFolderSessionGoesOnAfterAFileItCannotReadAndSumsUp) {
    const std::string folder = Dir.File("in put/set");
    std::filesystem::create_directories(folder);
    test::WriteFile(folder + "/a.csv", "id,name,placed\n1,a,01/01/2024\n2,b,02/01/2024\n");
    // A name whose file is gone: listed by the folder, unreadable when its turn comes.
    std::filesystem::create_symlink(Dir.File("in put/gone.csv"), folder + "/b.csv");
    test::WriteFile(folder + "/c.csv", "id,name,placed\n7,c,03/01/2024\n");
    const std::string session = Dir.File("in put/set.ldm");
    test::WriteFile(session,
                    "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\n"
                    "DataFolder=" +
                        folder +
                        "\r\nFilter=*.csv\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
                        "\r\nDestTable=orders\r\nLoadType=0\r\nDestFields=id###|name###|placed##DD/MM/"
                        "YYYY#\r\n");

    // Files a and c load ids 1, 2 and 7; b adds nothing and ends as the one failure.
    EXPECT_EQ(Kestrin(LogonParams() + " session=" + Quoted(session) + " logfile=" + Quoted(Log)), 0);
    EXPECT_EQ(Ids("orders"), "1 2 7");
    const Lines lines = LogLines(Log);
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    ASSERT_TRUE(Has(lines, "Convert Failed")) << test::ReadFile(Log);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Convert Failed"), 1);
    // at gives lines.size() when the summary line is missing, which the ASSERT_LT on the next line
    // catches before the range is built.
    const auto summary = at("Total 3 files");
    ASSERT_LT(summary, std::ssize(lines)) << test::ReadFile(Log);
    EXPECT_LT(at("Convert Failed"), summary);
    // The five lines from the summary on, with the min keeping the range inside the log if it ends
    // early.
    EXPECT_EQ(
        Lines(lines.begin() + summary, lines.begin() + std::min<std::ptrdiff_t>(summary + 5, lines.size())),
        (Lines{"Total 3 files", "Converted 3 files", "Succeeded 2 files", "Failed (partly) 1 files",
               "Failed (partly) files:"}));
    // Two records from a.csv and one from c.csv.
    EXPECT_TRUE(Has(lines, "Total Convert Records: 3"));
}

TEST_F(CmdLineRunTest, TheSessionsErrorLimitAndRowWindowDecideWhatIsImported) {
    const std::string clean = Dir.File("in put/clean.csv");
    const std::string dirty = Dir.File("in put/dirty.csv");
    std::string cleanText = "id,name,placed\n";
    std::string dirtyText = cleanText;
    for (int id = 1; id <= 10; ++id) {
        const std::string row = std::to_string(id) + ",n" + std::to_string(id) + ",";
        cleanText += row + "01/02/2024\n";
        // Every even row carries a date that does not exist.
        dirtyText += row + (id % 2 == 0 ? "31/02/2024\n" : "01/02/2024\n");
    }
    test::WriteFile(clean, cleanText);
    test::WriteFile(dirty, dirtyText);
    struct Case {
        std::string source;
        std::string keys;
        int loadType;
        std::string ids;
        std::string line;
    } cases[] = {
        // Upsert writes record by record: the third rejected record (row 6) exceeds the limit of
        // two and ends the loop; the rows before it stay.
        {dirty, "ErrorsToAllow=2\r\n", 3, "1 3 5", "Maxinum error count (2) exceeded. "},
        {dirty, "ErrorsToAllow=0\r\n", 3, "1 3 5 7 9", "Total Convert Records: 5"},
        // Append sends groups of rows: all ten are tried before the rejects are counted.
        {dirty, "ErrorsToAllow=2\r\n", 0, "1 3 5 7 9", "Total Convert Records: 5"},
        {clean, "LoadRowsType=Part\r\nSkipRows=2\r\nLoadRows=3\r\n", 0, "3 4 5", "Total Convert Records: 3"},
        {clean, "LoadRowsType=part\r\nSkipRows=8\r\nLoadRows=5\r\n", 0, "9 10", "Total Convert Records: 2"},
        // Without "Part" the window keys are not honoured.
        {clean, "LoadRowsType=All\r\nSkipRows=2\r\nLoadRows=3\r\n", 0, "1 2 3 4 5 6 7 8 9 10",
         "Total Convert Records: 10"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty table and a fresh log, so ids and log lines belong to
        // this case alone.
        Exec("TRUNCATE " + Schema + ".orders");
        std::filesystem::remove(Log);
        // The same session file name is rewritten for every case.
        const std::string session = WriteSession("rows.ldr", c.source, "orders", c.keys, c.loadType);
        EXPECT_EQ(Kestrin(LogonParams() + " session=" + Quoted(session) + " logfile=" + Quoted(Log)), 0);
        EXPECT_EQ(Ids("orders"), c.ids) << c.keys;
        const Lines lines = LogLines(Log);
        EXPECT_TRUE(Has(lines, c.line)) << c.keys << test::ReadFile(Log);
        // The log ends with End Convert even when the error limit stopped the load early.
        EXPECT_EQ(lines.back(), "End Convert") << c.keys;
    }
}

TEST_F(CmdLineRunTest, RejectedRowsGoToTheBadRowFileWithOrWithoutALog) {
    // A ".txt" source gets a ".csv" bad-row file beside it.
    const std::string source = Dir.File("in put/orders.txt");
    // Row 2 holds a date that does not exist and doubled quotes, so only ids 1 and 3 load.
    test::WriteFile(source, "id,name,placed\r\n1,plain,01/12/2023\r\n2,\"say \"\"hi\"\"\",31/02/2024\r\n"
                            "3,\"Brook, Hale\",15/03/2024\r\n");
    const std::string session = WriteSession("orders.ldr", source, "orders");
    const std::string bad = Dir.File("in put/orders_bad.csv");
    for (const bool withLog : {true, false}) {
        Exec("TRUNCATE " + Schema + ".orders");
        std::filesystem::remove(Log);
        // Removing the bad-row file makes each pass check a file written by that pass.
        std::filesystem::remove(bad);
        EXPECT_EQ(Kestrin(LogonParams() + " session=" + Quoted(session) +
                          (withLog ? " logfile=" + Quoted(Log) : "")),
                  0);
        EXPECT_EQ(Ids("orders"), "1 3") << withLog;
        // The bad-row file starts with a byte order mark, quotes every field, keeps the header,
        // doubles inner quotes and ends lines with CRLF.
        EXPECT_EQ(test::ReadFile(bad),
                  "\xEF\xBB\xBF\"id\",\"name\",\"placed\"\r\n\"2\",\"say \"\"hi\"\"\",\"31/02/2024\"\r\n")
            << withLog;
        // No bad-row file with the source's own extension is made.
        EXPECT_FALSE(std::filesystem::exists(Dir.File("in put/orders_bad.txt")));
        if (withLog) {
            const Lines lines = LogLines(Log);
            EXPECT_TRUE(Has(lines, "Total Convert Records: 2")) << test::ReadFile(Log);
            // The log names the bad-row file by its full path.
            EXPECT_NE(test::ReadFile(Log).find("Please see the Bad File: " + bad + "."), std::string::npos)
                << test::ReadFile(Log);
        } else {
            // No log anywhere: not beside the session, not in the program's folders.
            EXPECT_EQ(FilesBelow(Dir.File("in put")),
                      (std::vector<std::string>{"orders.ldr", "orders.txt", "orders_bad.csv"}));
            // Nothing under the private home folder may end in .log either.
            for (const auto& name : FilesBelow(Home.Path())) {
                EXPECT_FALSE(name.ends_with(".log")) << name;
            }
        }
    }
}

// Small versions of the hostile files of bench/hostile.sh, the record size limit lowered through
// config.ini: each loads what it can and ends with a message that says where, also without an
// error limit.
TEST_F(CmdLineRunTest, HostileFilesLoadOrEndWithTheirLineNumber) {
    std::filesystem::create_directories(Home.Path() + "/.local/share/Kestrin");
    // Lowers the record size limit to 1K, which the log states as 1024 bytes, so small test files
    // can exceed it.
    test::WriteFile(Home.Path() + "/.local/share/Kestrin/config.ini", "[TextSource]\nMaxRecordSize=1K\n");
    std::string joined;
    // 100 rows with ids 10 to 109, about 1600 bytes, so the record opened by the stray quote grows
    // past 1024 bytes before its quote could close.
    for (int i = 0; i < 100; ++i) {
        joined += std::to_string(i + 10) + ",x,01/01/2024\n";
    }
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string content;
        std::string keys;
        std::string ids;
        /// A line or part of one the log must hold.
        std::string logged;
    } cases[] = {
        {"long_line",
         "id,name,placed\n1,a,01/01/2024\n2,b,01/01/2024\n" + std::string(5000, 'z') + "\n4,d,01/01/2024\n",
         "", "", "Line 4 of \""},
        {"no_line_break", "id,name,placed\n" + std::string(5000, 'z'), "", "", "Line 2 of \""},
        {"stray_quote", "id,name,placed\n1,a,01/01/2024\n\"2,b,01/01/2024\n" + joined,
         "SourceMultiLine=-1\r\n", "", "The record that begins at line 3 of \""},
        // A NUL byte: the row is refused, the others load.
        {"nul_byte", "id,name,placed\n1,a,01/01/2024\n2,b\0c,01/01/2024\n3,c,01/01/2024\n"s, "", "1 3",
         "Total Convert Records: 2"},
        {"odd_header_names", "\"id\"\"; DROP TABLE orders; --\",na;me,--placed\n1,a,01/01/2024\n", "", "1",
         "Total Convert Records: 1"},
    };
    for (const auto& c : cases) {
        // Labels failures with the case name, since all cases share one loop.
        SCOPED_TRACE(c.name);
        Exec("TRUNCATE " + Schema + ".orders");
        std::filesystem::remove(Log);
        const std::string source = Dir.File("in put/" + std::string(c.name) + ".csv");
        test::WriteFile(source, c.content);
        const std::string session =
            WriteSession(std::string(c.name) + ".ldr", source, "orders", "ErrorsToAllow=0\r\n" + c.keys);
        EXPECT_EQ(Kestrin(LogonParams() + " session=" + Quoted(session) + " logfile=" + Quoted(Log)), 0);
        EXPECT_EQ(Ids("orders"), c.ids);
        const std::string log = test::ReadFile(Log);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Only the size-limit messages end with the opening quote of the file name.
        if (c.logged.ends_with("of \"")) {
            // Within the ten sample records the session's load already stops, before any row.
            EXPECT_NE(log.find(c.logged + source + "\" is longer than 1024 bytes"), std::string::npos) << log;
        } else {
            // The cases that load rows must finish the whole run.
            EXPECT_EQ(LogLines(Log).back(), "End Convert");
        }
    }
}

// Two and four unattended imports at once into one table, Append and Upsert, give the union of
// their rows; readers that hold the table open in a transaction neither block them nor see rows
// appear inside their snapshot.
TEST_F(CmdLineRunTest, ConcurrentImportsIntoOneTableLoseNothing) {
    // Rows per import; Append imports get disjoint ranges of this size.
    constexpr int kRows = 1500;
    // Load type 0 is Append and 3 is Upsert on id.
    for (const int loadType : {0, 3}) {
        for (const int imports : {2, 4}) {
            SCOPED_TRACE("load type " + std::to_string(loadType) + ", imports " + std::to_string(imports));
            Exec("TRUNCATE " + Schema + ".orders");
            // The row with id 0 exists before every import and is counted in the total.
            Exec("INSERT INTO " + Schema + ".orders VALUES (0, 'before', '2024-01-01')");
            std::string command;
            int expected = 1;
            for (int k = 0; k < imports; ++k) {
                // Upsert sources all hold the same keys, so they race to insert each one; Append
                // sources are disjoint.
                const int first = loadType == 3 ? 1 : 1 + k * kRows;
                std::string text = "id,name,placed\n";
                for (int id = first; id < first + kRows; ++id) {
                    text += std::to_string(id) + ",f" + std::to_string(k) + ",01/02/2024\n";
                }
                // Append with four imports ends at first 4501 + 1500, so expected is 6001: ids 0
                // to 6000. Upsert always gives 1501: ids 0 to 1500.
                expected = std::max(expected, first + kRows);
                const std::string source = Dir.File("in put/part" + std::to_string(k) + ".csv");
                test::WriteFile(source, text);
                const std::string session = WriteSession("part" + std::to_string(k) + ".ldr", source,
                                                         "orders", "ErrorsToAllow=0\r\n", loadType);
                const std::string log = Dir.File("in put/part" + std::to_string(k) + ".log");
                std::filesystem::remove(log);
                // Each import runs in the background with its own session and log file.
                command += Quoted(KESTRIN_EXE) + " " + LogonParams() + " session=" + Quoted(session) +
                           " logfile=" + Quoted(log) + " & ";
            }
            // The closing wait makes the shell end only after every background import has ended.
            command = "sh -c " + Quoted(command + "wait");

            const auto reader = test::ConnectTestDatabase();
            // Under REPEATABLE READ the snapshot is taken by the first query, so the count below
            // fixes what this reader sees.
            reader->Pg().Exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
            const std::string seen =
                reader->Pg().Exec("SELECT count(*) FROM " + Schema + ".orders").Value(0, 0);
            // The reader's transaction stays open while the imports run, so a Shell that returns
            // shows they were not blocked by it.
            EXPECT_EQ(Shell(command), 0);
            // Inside the same snapshot the count must not change, even though the imports have
            // committed rows by now.
            EXPECT_EQ(reader->Pg().Exec("SELECT count(*) FROM " + Schema + ".orders").Value(0, 0), seen);
            reader->Pg().Exec("COMMIT");

            EXPECT_EQ(Scalar("SELECT count(*) FROM " + Schema + ".orders"), std::to_string(expected));
            // With as many distinct ids in 0 to expected-1 as rows in total, no row is missing and
            // none is doubled.
            EXPECT_EQ(Scalar("SELECT count(DISTINCT id) FROM " + Schema + ".orders WHERE id BETWEEN 0 AND " +
                             std::to_string(expected - 1)),
                      std::to_string(expected));
            for (int k = 0; k < imports; ++k) {
                const Lines lines = LogLines(Dir.File("in put/part" + std::to_string(k) + ".log"));
                // Every import reports all of its rows, including Upsert imports whose keys
                // another import inserted first.
                EXPECT_TRUE(Has(lines, "Total Convert Records: " + std::to_string(kRows))) << k;
                EXPECT_FALSE(
                    std::filesystem::exists(Dir.File("in put/part" + std::to_string(k) + "_bad.txt")));
            }
        }
    }
}

TEST_F(CmdLineRunTest, ALogFileThatCannotBeWrittenIsToldOnStandardErrorAndNothingRuns) {
    const std::string source = Dir.File("in put/a.csv");
    test::WriteFile(source, "id,name,placed\n1,a,01/01/2024\n");
    const std::string session = WriteSession("a.ldr", source, "orders");
    // A path in a folder that does not exist, so the log cannot be opened.
    const std::string log = Dir.File("no folder/x.log");
    // Exit code 0 even though nothing ran; only standard error tells.
    EXPECT_EQ(Kestrin(LogonParams() + " session=" + Quoted(session) + " logfile=" + Quoted(log)), 0);
    EXPECT_EQ(StderrText, "Cannot write log file " + log + ": No such file or directory; nothing was run.\n");
    EXPECT_EQ(Ids("orders"), "");
    // The program does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(Dir.File("no folder")));
}

TEST_F(CmdLineRunTest, ALogFileThatIsADataFileIsLeftUntouchedAndNothingRuns) {
    const std::string source = Dir.File("in put/a.csv");
    const std::string text = "id,name,placed\r\n1,a,01/01/2024\r\n";
    test::WriteFile(source, text);
    const std::string session = WriteSession("a.ldr", source, "orders");
    // In a workspace the refusal ends the run: the sessions after it run without a record.
    const std::string other = Dir.File("in put/b.csv");
    test::WriteFile(other, "id,name,placed\n2,b,02/01/2024\n");
    const std::string workspace = Dir.File("in put/all.txt");
    // The workspace's second session loads a different row, so an empty table afterwards shows
    // that neither session ran.
    test::WriteFile(workspace, session + "\n" + WriteSession("b.ldr", other, "orders") + "\n");
    for (const std::string& action : {"session=" + Quoted(session), "workspace=" + Quoted(workspace)}) {
        SCOPED_TRACE(action);
        // The log path is the first session's own data file.
        EXPECT_EQ(Kestrin(LogonParams() + " " + action + " logfile=" + Quoted(source)), 0);
        // The data file keeps its exact text, so the program neither truncated it nor appended to
        // it.
        EXPECT_EQ(test::ReadFile(source), text);
        EXPECT_EQ(StderrText, "Log File can not set to Source Data File.\n");
        EXPECT_EQ(Ids("orders"), "");
    }
    // The user's error log in the data folder keeps the refusal of both runs.
    const Lines errors = LogLines(Home.Path() + "/.local/share/Kestrin/exception.log");
    // Exactly two identical lines, one for each refused run, each naming the data file.
    EXPECT_EQ(errors, Lines(2, "[error]\tLog File can not set to Source Data File. " + source));
}

TEST_F(CmdLineRunTest, DownloadsAreLoggedAsTheyHappenAndAServerThatNeverAnswersEndsTheRun) {
    // A listening socket that nobody serves; the download gives up after one second without data.
    const test::TSilentServer silent;
    // Nothing ever answers on this URL.
    const std::string url = silent.Url("/web.csv");
    std::filesystem::create_directories(Home.Path() + "/.local/share/Kestrin");
    // LowSpeedTime=1 makes the download give up after one second without data instead of waiting
    // longer.
    test::WriteFile(Home.Path() + "/.local/share/Kestrin/config.ini", "[Download]\r\nLowSpeedTime=1\r\n");

    const std::string local = Dir.File("in put/web.csv");
    const std::string session = WriteSession("web.ldr", local, "orders", "SourceUrl=" + url + "\r\n");
    EXPECT_EQ(Kestrin(LogonParams() + " session=" + Quoted(session) + " logfile=" + Quoted(Log)), 0);
    const Lines lines = LogLines(Log);
    // Six lines: the session, the four download lines and the error, so no convert step ran after
    // the failed download.
    ASSERT_EQ(lines.size(), 6u) << test::ReadFile(Log);
    EXPECT_EQ(lines[0], "[info]\t" + session);
    EXPECT_EQ(lines[1], "[info]\tStart download");
    EXPECT_EQ(lines[4], "[info]\tEnd download");
    // The error line carries the download exception and says the transfer was too slow.
    EXPECT_NE(lines[5].find("[error]\tDownload exception: "), std::string::npos) << lines[5];
    EXPECT_NE(lines[5].find("too slow"), std::string::npos) << lines[5];
    // The failed download leaves no partial file at its target.
    EXPECT_FALSE(std::filesystem::exists(local));

    // A log file that is the download's target is refused before anything is fetched or written.
    EXPECT_EQ(Kestrin(LogonParams() + " session=" + Quoted(session) + " logfile=" + Quoted(local)), 0);
    // The download target counts as the source data file, so the log file is refused before any
    // connection is made.
    EXPECT_EQ(StderrText, "Log File can not set to Source Data File.\n");
    EXPECT_FALSE(std::filesystem::exists(local));
}

// Files read as they are written: every value lands in its own column, whole, as the file has it.
TEST_F(CmdLineRunTest, TextFilesArriveAsWritten) {
    Exec("CREATE TABLE " + Schema + ".notes (id integer, body text, tail text)");
    // Writes a session into notes without a header key unless `keys` gives one, runs it and
    // returns the rows as id|body|tail joined by " / ", with a NULL value shown as empty.
    const auto run = [&](const std::string& name, const std::string& content, const std::string& keys) {
        const std::string source = Dir.File("in put/" + name + ".csv");
        test::WriteFile(source, content);
        const std::string session = Dir.File("in put/" + name + ".ldr");
        test::WriteFile(
            session, "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
                         source + "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nDestSchema=" + Schema +
                         "\r\nDestTable=notes\r\nLoadType=0\r\n" + keys);
        Exec("TRUNCATE " + Schema + ".notes");
        std::filesystem::remove(Log);
        EXPECT_EQ(Kestrin(LogonParams() + " session=" + Quoted(session) + " logfile=" + Quoted(Log)), 0);
        return Scalar("SELECT string_agg(id || '|' || coalesce(body, '') || '|' || coalesce(tail, ''), ' / ' "
                      "ORDER BY id) FROM " +
                      Schema + ".notes");
    };
    // Maps the three source values to id, body and tail in that order.
    const std::string fields3 = "DestFields=id###|body###|tail###\r\n";

    // Without a header an empty last value of the first record still makes a column.
    EXPECT_EQ(run("headerless", "1,a,\n2,b,x\n3,c,y\n", "SourceHeader=0\r\n" + fields3),
              "1|a| / 2|b|x / 3|c|y");

    // A quote inside a value opens nothing; a quoted value keeps its line breaks and blank lines.
    EXPECT_EQ(run("multi", "id,body,tail\n1,55\" screen,a\n2,\"two\n\nlines\",b\r\n3,x,c\n",
                  "SourceHeader=-1\r\nSourceMultiLine=-1\r\n" + fields3),
              "1|55\" screen|a / 2|two\n\nlines|b / 3|x|c");
    // Three records in all: the blank line inside the quoted value starts no record of its own.
    EXPECT_TRUE(Has(LogLines(Log), "Total Convert Records: 3")) << test::ReadFile(Log);
    // A session that says nothing about multi-line records reads them when the first lines show one.
    EXPECT_EQ(run("silent", "id,body,tail\n1,\"a\r\nb\",x\n2,c,y\n", "SourceHeader=-1\r\n" + fields3),
              "1|a\r\nb|x / 2|c|y");

    // A vertical tab inside an unquoted value shifts nothing.
    EXPECT_EQ(run("vtab", "id,body,tail\n1,x\vy,a\n", "SourceHeader=-1\r\n" + fields3), "1|x\vy|a");

    // Equal column names: the selected second "x" is loaded, not the first.
    EXPECT_EQ(
        run("dup", "id,x,x\n1,first,second\n",
            "SourceHeader=-1\r\nColumns=1|3\r\nSelectedColumnNames=id|x\r\nDestFields=id###|body###\r\n"),
        "1|second|");

    // One stray byte in UTF-8 text: only it is read as Windows-1252, and the log tells where.
    EXPECT_EQ(
        run("stray", "id,body,tail\n1,caf\xC3\xA9,\xFF\n2,\xE2\x82\xAC,z\n", "SourceHeader=-1\r\n" + fields3),
        "1|caf\xC3\xA9|\xC3\xBF / 2|\xE2\x82\xAC|z");
    // Offsets count from 0: the 13-byte header line, then 1,caf, two bytes and a comma put the
    // stray byte at 21.
    EXPECT_TRUE(
        Has(LogLines(Log), "[warn]\tNot valid UTF-8: 1 bytes read as Windows-1252, the first at line 2, "
                           "byte offset 21, file: " +
                               Dir.File("in put/stray.csv")))
        << test::ReadFile(Log);
}

// A folder session whose session file, log file and bad-row files sit among its data imports only
// the data, leaves its session file where it is, and runs with the log file there.
TEST_F(CmdLineRunTest, AFolderSessionSkipsItsOwnFiles) {
    const std::string folder = Dir.File("in put/all");
    std::filesystem::create_directories(folder);
    test::WriteFile(folder + "/a.csv", "id,name,placed\n1,a,01/01/2024\n2,b,02/01/2024\n");
    // A bad-row file beside a.csv whose row, id 8, must not be imported.
    test::WriteFile(folder + "/a_bad.txt", "id,name,placed\n8,bad,01/01/2024\n");
    const std::string session = folder + "/set.ldm";
    test::WriteFile(
        session,
        "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\n"
        "DataFolder=" +
            folder + "\r\nFilter=*.*\r\nMoveFiles=1\r\nMoveToFolder=" + Dir.File("in put/done") +
            "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
            "\r\nDestTable=orders\r\nLoadType=0\r\nDestFields=id###|name###|placed##DD/MM/YYYY#\r\n");
    std::filesystem::create_directories(Dir.File("in put/done"));
    const std::string log = folder + "/run.log";
    // The log already exists in the data folder before the run starts.
    test::WriteFile(log, "");

    EXPECT_EQ(Kestrin(LogonParams() + " session=" + Quoted(session) + " logfile=" + Quoted(log)), 0);
    EXPECT_EQ(StderrText, "");
    // Only a.csv's rows load; id 8 from the bad-row file stays out.
    EXPECT_EQ(Ids("orders"), "1 2");
    const Lines lines = LogLines(log);
    // A single total line shows that only one data file was converted.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Total Convert Records: 2"), 1) << test::ReadFile(log);
    // MoveFiles does not move the session file, while a.csv is moved to done.
    EXPECT_TRUE(std::filesystem::exists(session));
    EXPECT_TRUE(std::filesystem::exists(Dir.File("in put/done/a.csv")));
}

TEST_F(CmdLineRunTest, TestServerSettingsWithShellCharactersReadBackUnchanged) {
    // Settings a shell would split or run, in the file the run command and the benchmark source.
    const std::string password = "p w;$(touch pwned) `id` it's \"q\" \\ $HOME";
    const std::string state = Dir.File("state");
    // Each setting is overridden only for the lifetime of its TScopedEnv.
    const test::TScopedEnv host("KESTRIN_PG_HOST", "db host;x");
    const test::TScopedEnv port("KESTRIN_PG_PORT", "5432");
    const test::TScopedEnv user("KESTRIN_PG_USER", "o'brien");
    const test::TScopedEnv pass("KESTRIN_PG_PASSWORD", password);
    const test::TScopedEnv db("KESTRIN_PG_DATABASE", "sales $x");
    const std::string inDir = "cd " + Quoted(Dir.Path()) + " && ";
    // The script runs in the test folder, so a pwned file created by a run command would appear
    // there.
    ASSERT_EQ(Shell("sh -c " + Quoted(inDir + "bash " + Quoted(KESTRIN_SCRIPTS_DIR "/pg-test-server.sh") +
                                      " start " + Quoted(state))),
              0)
        << StderrText;
    const std::string env = state + "/pg.env";
    // The file is read as data here; the sourcing below checks it as shell code.
    auto values = test::ReadEnvFile(env);
    EXPECT_EQ(values["KESTRIN_PG_HOST"], "db host;x");
    EXPECT_EQ(values["KESTRIN_PG_USER"], "o'brien");
    EXPECT_EQ(values["KESTRIN_PG_PASSWORD"], password);
    EXPECT_EQ(values["KESTRIN_PG_DATABASE"], "sales $x");
    // A shell sourcing the file gets the same values and runs nothing.
    const std::string out = Dir.File("sourced.txt");
    const std::string print = "printf '%s|%s' \"$KESTRIN_PG_PASSWORD\" \"$KESTRIN_PG_USER\" >" + Quoted(out);
    // Sources the env file in bash and prints two values to a file, so quoting mistakes show as
    // changed text or as an extra file.
    ASSERT_EQ(Shell("sh -c " + Quoted(inDir + "bash -c " + Quoted(". " + Quoted(env) + " && " + print))), 0)
        << StderrText;
    EXPECT_EQ(test::ReadFile(out), password + "|o'brien");
    // The command substitution in the password was never run.
    EXPECT_FALSE(std::filesystem::exists(Dir.File("pwned")));
    EXPECT_EQ(Shell("bash " + Quoted(KESTRIN_SCRIPTS_DIR "/pg-test-server.sh") + " stop " + Quoted(state)),
              0);
    // stop removes the env file it wrote.
    EXPECT_FALSE(std::filesystem::exists(env));
}

TEST_F(CmdLineRunTest, SshTestServerSettingsWithShellCharactersReadBackUnchanged) {
    const std::string password = "p w;$(touch pwned) `id` it's \"q\" \\ $HOME";
    const std::string state = Dir.File("state");
    const std::string script = "bash " + Quoted(KESTRIN_SCRIPTS_DIR "/ssh-test-server.sh");
    const std::string inDir = "cd " + Quoted(Dir.Path()) + " && ";
    const test::TScopedEnv host("KESTRIN_SSH_HOST", "ssh host;x");
    const test::TScopedEnv port("KESTRIN_SSH_PORT", "2222");
    const test::TScopedEnv user("KESTRIN_SSH_USER", "o'brien");
    const test::TScopedEnv pass("KESTRIN_SSH_PASSWORD", password);
    const test::TScopedEnv print("KESTRIN_SSH_FINGERPRINT", "ab:cd $x");
    // The start command runs from the test folder, for the same reason as in the previous test.
    ASSERT_EQ(Shell("sh -c " + Quoted(inDir + script + " start " + Quoted(state))), 0) << StderrText;
    const std::string env = state + "/ssh.env";
    auto values = test::ReadEnvFile(env);
    EXPECT_EQ(values["KESTRIN_SSH_HOST"], "ssh host;x");
    EXPECT_EQ(values["KESTRIN_SSH_PORT"], "2222");
    EXPECT_EQ(values["KESTRIN_SSH_USER"], "o'brien");
    EXPECT_EQ(values["KESTRIN_SSH_PASSWORD"], password);
    EXPECT_EQ(values["KESTRIN_SSH_FINGERPRINT"], "ab:cd $x");
    const std::string out = Dir.File("sourced.txt");
    const std::string show = "printf '%s|%s' \"$KESTRIN_SSH_PASSWORD\" \"$KESTRIN_SSH_USER\" >" + Quoted(out);
    ASSERT_EQ(Shell("sh -c " + Quoted(inDir + "bash -c " + Quoted(". " + Quoted(env) + " && " + show))), 0)
        << StderrText;
    EXPECT_EQ(test::ReadFile(out), password + "|o'brien");
    EXPECT_FALSE(std::filesystem::exists(Dir.File("pwned")));
    // Stopping first leaves no env file before the next start.
    EXPECT_EQ(Shell(script + " stop " + Quoted(state)), 0);
    EXPECT_FALSE(std::filesystem::exists(env));

    // A line break cannot be written so that the file reads back the same: nothing is written.
    const test::TScopedEnv broken("KESTRIN_SSH_PASSWORD", "two\nlines");
    // Exit code 2 marks a setting that was refused.
    EXPECT_EQ(Shell(script + " start " + Quoted(state)), 2);
    EXPECT_EQ(StderrText, "ssh-test-server: a setting with a line break cannot be used\n");
    // Nothing is written at all, not even an env file without the refused setting.
    EXPECT_FALSE(std::filesystem::exists(env));
}

} // namespace
} // namespace kestrin
