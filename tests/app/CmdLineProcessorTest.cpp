// The unattended run's processor against the test server: logon choice, the one action it runs,
// and the lines it leaves in the log file.

#include "app/DBConvertCmdLineProcessor.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBLogon.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PostgresConvertClassInit.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "platform/CommandLine.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/SessionClassInit.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrin {
namespace {

using Lines = std::vector<std::string>;
using test::LogLines;

class CmdLineProcessorTest : public test::TPrivateHomeTest {
protected:
    void SetUp() override {
        RegisterPostgresDBClasses();
        RegisterPostgresConvertClasses();
        RegisterSessionClasses();
        Dest = std::make_unique<TDBObjectFactory>("Postgres");
    }

    /// Runs a processor on the parameters; answers Execute's result. With `sourceToo` the
    /// destination database is the source database as well.
    bool Run(const std::vector<std::string>& params, bool sourceToo = false) {
        SetCommandLineParams("/usr/bin/kestrin", params);
        TDBConvertCmdLineProcessor processor(sourceToo ? Dest.get() : nullptr, Dest.get(), nullptr, nullptr,
                                             &Sessions);
        return processor.Execute();
    }

    /// The test server as logon parameters, in the short or the long names.
    std::vector<std::string> LogonParams(bool longNames = false) const {
        const auto server = test::PgTestServer();
        const std::string p = longNames ? "postgres_" : "";
        return {p + "server=" + server.Host, p + "port=" + server.Port, p + "username=" + server.User,
                p + "password=" + server.Password, p + "database=" + server.Database};
    }

    std::vector<std::string> With(std::vector<std::string> params,
                                  const std::vector<std::string>& more) const {
        params.insert(params.end(), more.begin(), more.end());
        return params;
    }

    /// Writes a "TargetDB" logon section for the test server (with another port, when given)
    /// into the file.
    void WriteTargetDB(const std::string& fileName, const std::string& port = {}) const {
        TPostgresDBLogonOption option;
        test::UsePgTestServer(option);
        if (!port.empty()) {
            option.Port = port;
        }
        option.SaveToIni(fileName, "TargetDB");
    }

    std::string Scalar(const std::string& sql) { return Db->Pg().Exec(sql).Value(0, 0); }

    bool Connected() const { return Dest->GetDBLogon()->IsConnected(); }

    test::TTempDir Dir;
    std::string Log = Dir.File("run.log");
    std::string LogParam = "logfile=" + Log;
    std::unique_ptr<TDBObjectFactory> Dest;
    TFerroltSessionObjectFactory Sessions;
    std::unique_ptr<TDBConnection> Db = test::ConnectTestDatabase();
};

TEST_F(CmdLineProcessorTest, NoParametersDoNothing) {
    EXPECT_FALSE(Run({}));
    EXPECT_FALSE(Connected());
}

TEST_F(CmdLineProcessorTest, LogonFromParametersInShortAndLongNames) {
    for (const bool longNames : {false, true}) {
        EXPECT_TRUE(Run(With(LogonParams(longNames), {LogParam})));
        EXPECT_TRUE(Connected()) << longNames;
    }
    // Only the logon happened, and a successful logon writes nothing.
    EXPECT_EQ(LogLines(Log), Lines{});
}

TEST_F(CmdLineProcessorTest, LogonFromTheSessionFilesTargetDB) {
    // Any file with the section will do for the logon; this one is then refused as a session.
    const std::string session = Dir.File("s.txt");
    test::WriteFile(session, "[Load]\nConvertType=TxtToTable\n");
    WriteTargetDB(session);
    EXPECT_TRUE(Run({"session=" + session, LogParam}));
    EXPECT_TRUE(Connected());
    EXPECT_EQ(LogLines(Log), (Lines{"[info]\t" + session, "[error]\tinvalid session file: " + session}));
}

TEST_F(CmdLineProcessorTest, AnyParameterNamingServerOrDatabaseTakesTheLogonFromTheParameters) {
    const std::string session = Dir.File("s.txt");
    test::WriteFile(session, "[Load]\n");
    WriteTargetDB(session, "1"); // a port nothing listens on

    // The parameters win over the section, even one that only looks like a logon parameter.
    EXPECT_TRUE(Run(With(LogonParams(), {"session=" + session, LogParam})));
    EXPECT_TRUE(Connected());

    std::filesystem::remove(Log);
    WriteTargetDB(session); // now the section would work, but "myserver_note" forces the parameters
    EXPECT_FALSE(Run({"session=" + session, "MyServer_Note=x", LogParam}));
    EXPECT_FALSE(Connected());
    const Lines lines = LogLines(Log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[error]\tCan not via cmd login database ", 0), 0u) << lines[0];

    // A bare word names no parameter, whatever it spells: the section is used.
    std::filesystem::remove(Log);
    EXPECT_TRUE(Run({"session=" + session, "myserver", "database", LogParam}));
    EXPECT_TRUE(Connected());
}

TEST_F(CmdLineProcessorTest, LogonFailuresStopTheRun) {
    const std::string sql = Dir.File("s.sql");
    test::WriteFile(sql, "CREATE TABLE cmdline_never (id int);");
    // No parameters and no session file: nothing to log on with.
    EXPECT_FALSE(Run({"sql=" + sql, LogParam}));
    EXPECT_EQ(LogLines(Log), (Lines{"[error]\tCan not logon Target DB, no cmd params, no ini values."}));

    // A session file whose logon section cannot connect: the session is not looked at.
    std::filesystem::remove(Log);
    const std::string session = Dir.File("bad.ldr");
    test::WriteFile(session, "[Load]\n");
    WriteTargetDB(session, "1");
    EXPECT_FALSE(Run({"session=" + session, LogParam}));
    const Lines lines = LogLines(Log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[error]\tCan not via ini login database ", 0), 0u) << lines[0];
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_tables WHERE tablename = 'cmdline_never'"), "0");
}

TEST_F(CmdLineProcessorTest, OneDatabaseOnBothSidesLogsOnOnceAndTakesTheSourceScripts) {
    EXPECT_FALSE(Run({LogParam}, true));
    EXPECT_EQ(LogLines(Log), (Lines{"[error]\tCan not logon Source DB, no cmd params, no ini values."}));

    // Without a "SourceDB" section the source logs on with the destination's "TargetDB".
    std::filesystem::remove(Log);
    const std::string session = Dir.File("s.txt");
    test::WriteFile(session, "[Load]\n");
    WriteTargetDB(session);
    EXPECT_TRUE(Run({"session=" + session, LogParam}, true));
    EXPECT_TRUE(Connected());

    // "source_sql" now has its database.
    std::filesystem::remove(Log);
    const std::string sql = Dir.File("s.sql");
    test::WriteFile(sql, "SELECT 1;");
    EXPECT_TRUE(Run(With(LogonParams(), {"source_sql=" + sql, LogParam}), true));
    EXPECT_EQ(LogLines(Log),
              (Lines{"[info]\tstart execute sql.", "[info]\tSELECT 1;", "[info]\tend execute sql."}));
}

TEST_F(CmdLineProcessorTest, SessionFilesThatCannotRun) {
    const std::string upper = Dir.File("dir with blanks/S.LDR");
    std::filesystem::create_directories(Dir.File("dir with blanks"));
    test::WriteFile(upper, "[Load]\n");
    const std::string missing = Dir.File("missing.ldr");
    struct Case {
        std::string param;
        Lines log;
    } cases[] = {
        // Extensions compare exactly; the value is trimmed and may hold blanks.
        {"session=  " + upper + " ", {"[info]\t" + upper, "[error]\tinvalid session file: " + upper}},
        {"SESSION=" + missing, {"[error]\tsession file: " + missing + " not exists."}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(Log);
        EXPECT_TRUE(Run(With(LogonParams(), {c.param, LogParam})));
        EXPECT_EQ(LogLines(Log), c.log) << c.param;
    }
}

TEST_F(CmdLineProcessorTest, WorkspaceRunsEveryLineAndGoesOnAfterAMissingFile) {
    const std::string workspace = Dir.File("w.tsw");
    const std::string upper = Dir.File("a.LDR");
    test::WriteFile(upper, "[Load]\n");
    test::WriteFile(workspace, upper + "\r\n\r\n" + Dir.File("gone.ldr") + "\r\n");
    // The workspace takes precedence over a session given beside it.
    EXPECT_TRUE(Run(With(LogonParams(), {"workspace=" + workspace, "session=" + upper, LogParam})));
    EXPECT_EQ(LogLines(Log), (Lines{
                                 "[info]\t" + workspace,
                                 "[info]\t" + upper,
                                 "[error]\tinvalid session file: " + upper,
                                 "[error]\tsession file:  not exists.",
                                 "[error]\tsession file: " + Dir.File("gone.ldr") + " not exists.",
                             }));

    std::filesystem::remove(Log);
    EXPECT_TRUE(Run(With(LogonParams(), {"workspace=" + Dir.File("none.tsw"), LogParam})));
    EXPECT_EQ(LogLines(Log), (Lines{"[error]\tworkspace file: " + Dir.File("none.tsw") + " not exists."}));
}

TEST_F(CmdLineProcessorTest, SqlFilesRunOnTheDestinationDatabase) {
    Db->Pg().Exec("DROP TABLE IF EXISTS cmdline_sql");
    const std::string sql = Dir.File("create.sql");
    // A byte-order mark is honoured; the script is logged whole.
    const std::string script = "CREATE TABLE cmdline_sql (id int, name text);\n"
                               "INSERT INTO cmdline_sql VALUES (1, 'Zoë');\n";
    test::WriteFile(sql, "\xEF\xBB\xBF" + script);
    EXPECT_TRUE(Run(With(LogonParams(), {"sql=" + sql, LogParam})));
    EXPECT_EQ(LogLines(Log),
              (Lines{"[info]\tstart execute sql.", "[info]\t" + script, "[info]\tend execute sql."}));
    EXPECT_EQ(Scalar("SELECT name FROM cmdline_sql"), "Zoë");

    // "dest_sql" runs there too; a failing statement is logged and the ones before it stay.
    std::filesystem::remove(Log);
    const std::string failing =
        "INSERT INTO cmdline_sql VALUES (2, 'b');\nINSERT INTO cmdline_nothing VALUES (1);\n";
    test::WriteFile(sql, failing);
    EXPECT_TRUE(Run(With(LogonParams(), {"dest_sql=" + sql, LogParam})));
    const Lines lines = LogLines(Log);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].rfind("[error]\texception: ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("cmdline_nothing"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "[info]\tend execute sql.");
    EXPECT_EQ(Scalar("SELECT count(*) FROM cmdline_sql"), "2");

    // This program has no source database: "source_sql" wins over "sql" and cannot run.
    std::filesystem::remove(Log);
    EXPECT_TRUE(Run(With(LogonParams(), {"sql=" + sql, "source_sql=" + sql, LogParam})));
    EXPECT_EQ(LogLines(Log),
              (Lines{"[error]\tcan not execute sql file, check your parameter sql/source_sql/dest_sql."}));
    EXPECT_EQ(Scalar("SELECT count(*) FROM cmdline_sql"), "2");
    Db->Pg().Exec("DROP TABLE cmdline_sql");
}

TEST_F(CmdLineProcessorTest, WithoutLogFileNothingIsWritten) {
    const std::string before = Dir.File("x.sql");
    test::WriteFile(before, "SELECT 1;");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(Dir.Path());
    EXPECT_TRUE(Run(With(LogonParams(), {"sql=" + before, "logfile=  "})));
    EXPECT_TRUE(Run(With(LogonParams(), {"session=" + Dir.File("none.ldr")})));
    std::filesystem::current_path(cwd);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"x.sql"});
}

TEST_F(CmdLineProcessorTest, PasswordsNeverReachTheLog) {
    TMemoryLogAppender debug;
    const TScopedAppender scoped(Global(), debug);
    const auto server = test::PgTestServer();
    EXPECT_TRUE(Run(With(LogonParams(), {LogParam})));
    EXPECT_NE(debug.GetText().find("password=******"), std::string::npos);
    EXPECT_EQ(debug.GetText().find("password=" + server.Password), std::string::npos);
}

/// A job that fails after taking its log file away, as a removed folder or a full disk would.
class TLogLosingProcessor : public TCmdLineProcessor {
public:
    using TCmdLineProcessor::TCmdLineProcessor;
    std::string Folder;

protected:
    bool ProcessCommand() override {
        std::filesystem::remove_all(Folder);
        throw std::runtime_error("the job failed");
    }
};

TEST_F(CmdLineProcessorTest, ALogFileLostDuringTheRunLeavesTheErrorOnStandardError) {
    const std::string log = Dir.File("logs/run.log");
    std::filesystem::create_directories(Dir.File("logs"));
    SetCommandLineParams("/usr/bin/kestrin", {"logfile=" + log});
    TLogLosingProcessor processor(&Sessions);
    processor.Folder = Dir.File("logs");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(processor.Execute());
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind("Cannot write log file " + log + ": ", 0), 0u) << errors;
    EXPECT_TRUE(errors.ends_with("\nthe job failed\n")) << errors;
}

} // namespace
} // namespace kestrin
