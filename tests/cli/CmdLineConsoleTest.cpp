// The real `kestrin` program as a shell user meets it: the usage and version texts, parameters it
// cannot read, errors on standard error when no log file is kept, the opt-in exit status, and the
// progress line on a terminal.

#include "support/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrin {
namespace {

struct TRun {
    int Status = -1;
    std::string Stdout;
    /// Standard error; on a terminal everything the terminal showed.
    std::string Stderr;
};

/// Replaces the process image with the program; never returns.
[[noreturn]] void ExecKestrin(const std::vector<std::string>& args) {
    // No display: a window would fail to open, so any attempt shows as a failure.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> argv{const_cast<char*>(KESTRIN_EXE)};
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(KESTRIN_EXE, argv.data());
    ::_exit(127);
}

int WaitFor(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CmdLineConsoleTest : public test::TPrivateHomeTest {
protected:
    void SetUp() override {
        // Short: a name PostgreSQL truncates is told in a notice on the program's standard error.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Schema = "console_" + std::to_string(std::hash<std::string>{}(name) % 100000) + "_" +
                 std::to_string(::getpid());
        Exec("DROP SCHEMA IF EXISTS " + Schema + " CASCADE");
        Exec("CREATE SCHEMA " + Schema);
        Exec("CREATE TABLE " + Schema + ".orders (id integer PRIMARY KEY, name text, placed date)");
    }
    void TearDown() override { Exec("DROP SCHEMA IF EXISTS " + Schema + " CASCADE"); }

    void Exec(const std::string& sql) { Db->Pg().Exec(sql); }
    std::string Ids() {
        return Db->Pg()
            .Exec("SELECT coalesce(string_agg(id::text, ' ' ORDER BY id), '') FROM " + Schema + ".orders")
            .Value(0, 0);
    }

    /// Runs the program with standard output and standard error in files.
    TRun Run(const std::vector<std::string>& args) {
        const std::string out = Dir.File("stdout.txt");
        const std::string err = Dir.File("stderr.txt");
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int nullFd = ::open("/dev/null", O_RDONLY);
            if (outFd < 0 || errFd < 0 || nullFd < 0 || ::dup2(nullFd, 0) < 0 || ::dup2(outFd, 1) < 0 ||
                ::dup2(errFd, 2) < 0) {
                ::_exit(126);
            }
            ExecKestrin(args);
        }
        TRun run;
        run.Status = WaitFor(pid);
        run.Stdout = test::ReadFile(out);
        run.Stderr = test::ReadFile(err);
        return run;
    }

    /// Runs the program on a pseudo-terminal of 200 columns: what it shows lands in `Stderr`.
    TRun RunOnTerminal(const std::vector<std::string>& args) {
        winsize size{};
        size.ws_row = 40;
        size.ws_col = 200;
        int master = -1;
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            ExecKestrin(args);
        }
        TRun run;
        if (pid < 0) {
            ADD_FAILURE() << "forkpty: " << std::strerror(errno);
            return run;
        }
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                run.Stderr.append(buffer, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break; // EIO once the program and its terminal are gone
            }
        }
        ::close(master);
        run.Status = WaitFor(pid);
        return run;
    }

    std::vector<std::string> Logon() const {
        const auto s = test::PgTestServer();
        return {"server=" + s.Host, "port=" + s.Port, "username=" + s.User, "password=" + s.Password,
                "database=" + s.Database};
    }
    std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) const {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    /// A session of the text file `source` into the orders table.
    std::string WriteSession(const std::string& name, const std::string& source) const {
        const std::string path = Dir.File(name);
        test::WriteFile(
            path, "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
                      source + "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
                      "\r\nDestTable=orders\r\nLoadType=0\r\nDestFields=id###|name###|placed##DD/MM/"
                      "YYYY#\r\n");
        return path;
    }
    /// A session whose second row has a date that does not exist: the database refuses it.
    std::string PartlyRejectedSession() const {
        const std::string source = Dir.File("dirty.csv");
        test::WriteFile(source, "id,name,placed\n1,a,01/02/2024\n2,b,31/02/2024\n3,c,03/02/2024\n");
        return WriteSession("dirty.ldr", source);
    }
    /// A folder session of two files, the second of which is gone when its turn comes.
    std::string FolderSession() const {
        const std::string folder = Dir.File("set");
        std::filesystem::create_directories(folder);
        test::WriteFile(folder + "/a.csv", "id,name,placed\n1,a,01/01/2024\n");
        std::filesystem::create_symlink(Dir.File("gone.csv"), folder + "/b.csv");
        const std::string path = Dir.File("set.ldm");
        test::WriteFile(
            path,
            "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nDataFolder=" +
                folder + "\r\nFilter=*.csv\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
                "\r\nDestTable=orders\r\nLoadType=0\r\nDestFields=id###|name###|placed##DD/MM/"
                "YYYY#\r\n");
        return path;
    }
    std::string CleanSession() const {
        const std::string source = Dir.File("clean.csv");
        test::WriteFile(source, "id,name,placed\n1,a,01/02/2024\n2,b,02/02/2024\n");
        return WriteSession("clean.ldr", source);
    }

    test::TTempDir Dir;
    std::string Schema;
    std::string Log = Dir.File("run.log");
    std::unique_ptr<TDBConnection> Db = test::ConnectTestDatabase();
};

TEST_F(CmdLineConsoleTest, HelpAndVersionAnswerOnStandardOutputAndRunNothing) {
    const std::string session = CleanSession();
    for (const std::string flag : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(flag);
        // Asked beside a runnable job, the question is answered and the job does not run.
        const TRun run = Run(With(Logon(), {"session=" + session, "logfile=" + Log, flag}));
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Stderr, "");
        EXPECT_EQ(Ids(), "");
        EXPECT_FALSE(std::filesystem::exists(Log));
        if (flag == "--version") {
            EXPECT_EQ(run.Stdout, "kestrin " KESTRIN_VERSION "\n");
            continue;
        }
        EXPECT_TRUE(run.Stdout.starts_with("Usage: kestrin [name=value ...]\n")) << run.Stdout;
        for (const std::string part :
             {"session=FILE", "workspace=FILE", "dest_sql=FILE", "logfile=FILE", "server=HOST",
              "password=", "progress=1", "exitcode=1", "_bad.txt", "config.ini",
              "Exit status:", "\n  2  nothing could run", "Examples:\n  kestrin session="}) {
            EXPECT_NE(run.Stdout.find(part), std::string::npos) << part;
        }
    }
}

TEST_F(CmdLineConsoleTest, AWordThatIsNoParameterIsToldAndStopsOnlyARunThatAnswersWithItsOutcome) {
    const std::string sql = Dir.File("fill.sql");
    test::WriteFile(sql, "INSERT INTO " + Schema + ".orders VALUES (5, 'five', NULL);");
    const auto told = [](const std::string& word) {
        return "kestrin: unknown parameter \"" + word +
               "\": parameters are written name=value (kestrin --help lists them)\n";
    };

    // "session = FILE" with blanks: three words, none of them a name=value parameter. They are
    // told, and the run goes on as it always did.
    TRun run = Run(With(Logon(), {"session", "=", Dir.File("none.ldr"), "sql=" + sql, "logfile=" + Log}));
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Stderr, told("session") + told("=") + told(Dir.File("none.ldr")));
    EXPECT_EQ(Ids(), "5");

    // Asking for the outcome: a mistyped job must not pass for a successful one.
    Exec("TRUNCATE " + Schema + ".orders");
    run = Run(With(Logon(), {"sql=" + sql, "--hlep", "exitcode=1"}));
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Stderr, told("--hlep") + "kestrin: nothing was run.\n");
    EXPECT_EQ(Ids(), "");
}

TEST_F(CmdLineConsoleTest, ErrorsAndTheSummaryGoToStandardErrorOnlyWhenNoLogFileIsKept) {
    const std::string missing = Dir.File("none.ldr");
    const std::string dirty = PartlyRejectedSession();

    // Without a log file nothing would tell of the failure otherwise.
    TRun run = Run(With(Logon(), {"session=" + missing}));
    EXPECT_EQ(run.Stderr, "error: session file: " + missing + " not exists.\n");
    run = Run({"session=" + missing});
    EXPECT_EQ(run.Stderr, "error: Can not logon Target DB, no cmd params, no ini values.\n");

    run = Run(With(Logon(), {"session=" + dirty}));
    EXPECT_EQ(Ids(), "1 3");
    const auto summary = run.Stderr.find("Total Convert Records: 2\n");
    ASSERT_NE(summary, std::string::npos) << run.Stderr;
    EXPECT_TRUE(run.Stderr.ends_with("Total Convert Records: 2\n")) << run.Stderr;
    // The refused row is told before the summary; the lines of a successful run are not.
    EXPECT_NE(run.Stderr.substr(0, summary).find("31/02/2024"), std::string::npos) << run.Stderr;
    EXPECT_EQ(run.Stderr.find("Start Convert"), std::string::npos) << run.Stderr;
    EXPECT_EQ(run.Stderr.find("\r"), std::string::npos) << "no progress line off a terminal";

    // A folder session tells the file it could not read and sums up.
    Exec("TRUNCATE " + Schema + ".orders");
    run = Run(With(Logon(), {"session=" + FolderSession()}));
    EXPECT_TRUE(run.Stderr.starts_with("Convert Failed\nConvertSessionExecutor.Convert ")) << run.Stderr;
    EXPECT_NE(
        run.Stderr.find("Total Convert Records: 1\nTotal 2 files\nConverted 2 files\nSucceeded 1 files\n"
                        "Failed (partly) 1 files\nFailed (partly) files:\n"),
        std::string::npos)
        << run.Stderr;

    // With a log file everything goes there, as always, and standard error stays quiet.
    Exec("TRUNCATE " + Schema + ".orders");
    for (const std::string& session : {missing, dirty}) {
        std::filesystem::remove(Log);
        run = Run(With(Logon(), {"session=" + session, "logfile=" + Log}));
        EXPECT_EQ(run.Stderr, "") << session;
        const auto lines = test::LogLines(Log);
        ASSERT_FALSE(lines.empty()) << session;
        EXPECT_TRUE(lines.back() == "End Convert" || lines.back().starts_with("[error]\tsession file: "))
            << lines.back();
    }
    EXPECT_NE(test::ReadFile(Log).find("Total Convert Records: 2"), std::string::npos);
}

TEST_F(CmdLineConsoleTest, TheExitStatusTellsTheOutcomeOnlyWhenAskedFor) {
    const std::string clean = CleanSession();
    const std::string dirty = PartlyRejectedSession();
    const std::string missing = Dir.File("none.ldr");
    const std::string workspace = Dir.File("all.txt");
    test::WriteFile(workspace, clean + "\n" + missing + "\n");
    const std::string badSql = Dir.File("bad.sql");
    test::WriteFile(badSql, "INSERT INTO " + Schema + ".no_such_table VALUES (1);");
    struct Case {
        std::string what;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"all succeeded", With(Logon(), {"session=" + clean}), 0},
        {"rows refused", With(Logon(), {"session=" + dirty}), 1},
        {"one session of a workspace missing", With(Logon(), {"workspace=" + workspace}), 1},
        {"a file of a folder failed", With(Logon(), {"session=" + FolderSession()}), 1},
        {"script failed", With(Logon(), {"sql=" + badSql}), 1},
        {"session missing", With(Logon(), {"session=" + missing}), 2},
        {"logon failed", {"session=" + clean}, 2},
        {"log file cannot be written", With(Logon(), {"session=" + clean, "logfile=" + Dir.File("no/x.log")}),
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Exec("TRUNCATE " + Schema + ".orders");
        EXPECT_EQ(Run(c.args).Status, 0);
        Exec("TRUNCATE " + Schema + ".orders");
        EXPECT_EQ(Run(With(c.args, {"exitcode=1"})).Status, c.status);
    }

    // The setting in config.ini asks for it as well; the parameter overrides the setting.
    const std::string config = Home.Path() + "/.local/share/Kestrin/config.ini";
    std::filesystem::create_directories(std::filesystem::path(config).parent_path());
    test::WriteFile(config, "[CmdLine]\nExitCode=1\n");
    EXPECT_EQ(Run(With(Logon(), {"session=" + missing})).Status, 2);
    EXPECT_EQ(Run(With(Logon(), {"session=" + missing, "exitcode=0"})).Status, 0);
}

TEST_F(CmdLineConsoleTest, ATerminalShowsTheProgressLineAndClearsItBeforeTheSummary) {
    std::string text = "id,name,placed\n";
    for (int id = 1; id <= 500; ++id) {
        text += std::to_string(id) + ",n,01/02/2024\n";
    }
    const std::string source = Dir.File("many.csv");
    test::WriteFile(source, text);
    const std::string session = WriteSession("many.ldr", source);

    const TRun run = RunOnTerminal(With(Logon(), {"session=" + session}));
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(Db->Pg().Exec("SELECT count(*) FROM " + Schema + ".orders").Value(0, 0), "500");
    // The first drawing comes before any record; the line is redrawn in place with a carriage
    // return and blanked out before the summary is written below it.
    const std::string first = "\r0 %  0/500 records  0 rows/s  ";
    const auto drawn = run.Stderr.find(first);
    ASSERT_NE(drawn, std::string::npos) << run.Stderr;
    EXPECT_NE(run.Stderr.find(" elapsed  --:--:-- left", drawn), std::string::npos) << run.Stderr;
    const auto summary = run.Stderr.find("Total Convert Records: 500\r\n");
    ASSERT_NE(summary, std::string::npos) << run.Stderr;
    const auto cleared = run.Stderr.rfind('\r', summary - 1);
    ASSERT_NE(cleared, std::string::npos);
    const auto blanks = run.Stderr.rfind('\r', cleared - 1);
    EXPECT_EQ(run.Stderr.substr(blanks + 1, cleared - blanks - 1).find_first_not_of(' '), std::string::npos)
        << run.Stderr;
    EXPECT_GT(summary, drawn);

    // With a log file, or with progress=0, the terminal shows no progress; the log never does.
    for (const std::vector<std::string>& more :
         std::vector<std::vector<std::string>>{{"logfile=" + Log}, {"progress=0"}}) {
        Exec("TRUNCATE " + Schema + ".orders");
        const TRun quiet = RunOnTerminal(With(Logon(), With({"session=" + session}, more)));
        EXPECT_EQ(quiet.Stderr.find("rows/s"), std::string::npos) << quiet.Stderr;
    }
    EXPECT_EQ(test::ReadFile(Log).find("rows/s"), std::string::npos);

    // Asked for, it is shown off a terminal too, even beside a log file, but not in it.
    Exec("TRUNCATE " + Schema + ".orders");
    std::filesystem::remove(Log);
    const TRun asked = Run(With(Logon(), {"session=" + session, "logfile=" + Log, "progress=1"}));
    EXPECT_TRUE(asked.Stderr.starts_with(first)) << asked.Stderr;
    EXPECT_EQ(test::ReadFile(Log).find("rows/s"), std::string::npos);
    EXPECT_NE(test::ReadFile(Log).find("Total Convert Records: 500"), std::string::npos);
}

} // namespace
} // namespace kestrin
