/*
 * Tests the application object's life cycle: TKestrin::Instance builds one object, which
 * TApp::Instance also returns, and Run frees it, after which the accessors throw again. Other
 * tests check the database type and factory wiring, and the helpers that map type codes and
 * executable paths to names. They also check how RunProgram chooses between a command-line run and
 * a window run through TFerrolt's replaceable GUI runner. Start failures must reach standard error
 * and the exception log under the private home, with exit code one.
 */
#include "app/DBConvertApp.h"
#include "app/DebugHelper.h"
#include "app/Errors.h"
#include "app/Kestrin.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/DBUtil.h"
#include "pgaccess/RttiUtil.h"
#include "platform/CommandLine.h"
#include "session/SessionManager.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <functional>

namespace kestrin {
namespace {

class AppTest : public test::TPrivateHomeTest {
protected:
    void SetUp() override { TDebugHelper::Initialize(); }
    // The runner is cleared after each test, so a lambda that captures one test's locals, such as
    // windowOpened, cannot be called once that test has returned.
    void TearDown() override {
        TDebugHelper::Finalize();
        TFerrolt::SetGuiRunner(nullptr);
    }
};

// Runs while no application object exists: both accessors report this by throwing runtime_error
// with these exact texts, and GUI mode reads false.
TEST_F(AppTest, AccessorsFailWithoutTheApplicationObject) {
    try {
        TApp::Instance();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TApp not create.");
    }
    try {
        TDBConvertApp::DBConvertApp();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TDBConvertApp not create.");
    }
    EXPECT_FALSE(TApp::IsGUIMode());
}

TEST_F(AppTest, DatabaseTypesAndFactories) {
    // With a parameter present, Run takes the command-line path and opens no window, as the later
    // logging test shows.
    SetCommandLineParams("/usr/bin/kestrin", {"anything=1"});
    TKestrin& app = TKestrin::Instance();
    EXPECT_EQ(&app, &TKestrin::Instance());
    EXPECT_EQ(&TApp::Instance(), &app);
    EXPECT_EQ(app.DestDBType, "Postgres");
    EXPECT_EQ(app.SourceDBType, "");
    EXPECT_EQ(app.SourceDBObjectFactory, nullptr);
    ASSERT_NE(app.DestDBObjectFactory, nullptr);
    EXPECT_EQ(app.DestDBObjectFactory->DBType(), "Postgres");
    EXPECT_EQ(DestDBObjectFactory(), app.DestDBObjectFactory);
    EXPECT_EQ(SourceDBObjectFactory(), nullptr);
    EXPECT_NE(SessionObjectFactory(), nullptr);
    ASSERT_NE(app.SessionManager, nullptr);
    // The session manager hands out the very creator the application owns, not a copy of it.
    EXPECT_EQ(&app.SessionManager->BatchFileCreator(), app.LogonBatchFileCreator.get());

    std::string info = "stale";
    // The string is overwritten rather than appended to: with no source database, "stale" becomes
    // empty.
    app.GetSourceDBInfo(info);
    EXPECT_EQ(info, "");

    app.Run(); // frees the application object at its end
    EXPECT_THROW(TApp::Instance(), std::runtime_error);
    EXPECT_EQ(DestDBObjectFactory(), nullptr);
    EXPECT_EQ(SessionObjectFactory(), nullptr);
}

TEST_F(AppTest, DatabaseTypeNames) {
    struct Case {
        const char* code;
        const char* name;
    } cases[] = {{"My", "Mysql"},   {"Ora", "Oracle"}, {"PG", "Postgres"}, {"Sql", "MsSql"},
                 {"Mdb", "Access"}, {"Txt", "Txt"},    {"pg", "pg"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DBTypeNameFromCode(c.code), c.name) << c.code;
    }
}

// Only a lowercase ".exe" is dropped, even in the middle of the name ("my.exe.tool" gives
// "my.tool"); an upper-case ".EXE" stays.
TEST_F(AppTest, ExeNameDropsOnlyALowerCaseExe) {
    EXPECT_EQ(ExeNameFromPath("/opt/kestrin/bin/kestrin"), "kestrin");
    EXPECT_EQ(ExeNameFromPath("C:/Program/Kestrin.exe"), "Kestrin");
    EXPECT_EQ(ExeNameFromPath("/x/KESTRIN.EXE"), "KESTRIN.EXE");
    EXPECT_EQ(ExeNameFromPath("/x/my.exe.tool"), "my.tool");
}

TEST_F(AppTest, CommandLineRunLogsTheStartAndNeverOpensTheWindow) {
    bool windowOpened = false;
    // The runner only records that it was called; a run with parameters must never reach it.
    TFerrolt::SetGuiRunner([&](TFerrolt&) { windowOpened = true; });
    TMemoryLogAppender log;
    const TScopedAppender scoped(Global(), log);
    // The parameters make this a command-line run; "secret" is checked below to be masked in the
    // logged start line.
    const char* argv[] = {"/usr/bin/kestrin", "unknown=1", "Password=secret"};
    ASSERT_EQ(RunProgram(3, argv), 0);
    EXPECT_FALSE(windowOpened);
    const std::string text = log.GetText();
    EXPECT_NE(text.find("[debug]\tStart "), std::string::npos);
    EXPECT_NE(text.find("unknown=1"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos); // passwords never reach a log
}

TEST_F(AppTest, WindowRunInstallsTheErrorLogs) {
    // No parameters after the program path selects the window run, which calls the runner
    // installed below.
    SetCommandLineParams("/usr/bin/kestrin", {});
    bool ran = false;
    TFerrolt::SetGuiRunner([&](TFerrolt& app) {
        ran = true;
        EXPECT_TRUE(TApp::IsGUIMode());
        ASSERT_NE(app.ErrorMemoryLog(), nullptr);
        Global().Error("disk full");
        EXPECT_NE(app.ErrorMemoryLog()->GetText().find("[error]\tdisk full"), std::string::npos);
        app.AppException("unhandled");
        EXPECT_EQ(app.ErrorMemoryLog()->GetText(), ""); // cleared after the report
    });
    TKestrin::Instance().Run();
    EXPECT_TRUE(ran);
    // The exception log sits at ~/.local/share/<exe name>/exception.log, and each of its lines
    // ends in CRLF.
    const std::string errorLog = test::ReadFile(Home.Path() + "/.local/share/" +
                                                ExeNameFromPath(ProgramFilePath()) + "/exception.log");
    EXPECT_NE(errorLog.find("[error]\tdisk full\r\n"), std::string::npos);
    EXPECT_NE(errorLog.find("[error]\tunhandled\r\n"), std::string::npos);
    EXPECT_NE(TDebugHelper::GetDebugLog().find("[debug]\tStart "), std::string::npos);
}

TEST_F(AppTest, StartFailuresReachStandardErrorAndTheErrorLogWithExitCodeOne) {
    // Each case removes this folder first, so a log line left by an earlier case cannot satisfy a
    // later one.
    const std::string folder = Home.Path() + "/.local/share/" + ExeNameFromPath(ProgramFilePath());
    const std::string errorLog = folder + "/exception.log";
    const std::string logonForm = GetQualifiedClassName("Postgres", "LogonForm");
    struct Case {
        std::string name;
        std::vector<std::string> params;
        std::function<void()> arrange;
        std::string message;
        bool logged;
    } cases[] = {
        {"window run fails to start",
         {},
         [] { TFerrolt::SetGuiRunner([](TFerrolt&) { throw std::runtime_error("no window today"); }); },
         "no window today",
         true},
        {"error log cannot be created",
         {},
         [&] {
             // Creating the error log fails before any window could open, so the runner fails the
             // test if it is called.
             TFerrolt::SetGuiRunner([](TFerrolt&) { ADD_FAILURE() << "window opened"; });
             // A directory at the log's own path makes creating the file fail with "Is a
             // directory"; this is why that case expects no logged line.
             std::filesystem::create_directories(errorLog);
         },
         "Cannot create \"" + errorLog + "\": Is a directory",
         false},
        {"application object cannot be built",
         {"session=x.ldr"},
         [&] {
             // The registered class throws when it is constructed; with "session=x.ldr" given, the
             // expected message shows that this failure surfaces while the run starts.
             TRttiUtil::RegisterClass(logonForm, [](TComponent*) -> std::unique_ptr<TObject> {
                 throw std::runtime_error("logon window broken");
             });
         },
         "logon window broken",
         true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder);
        c.arrange();
        std::vector<const char*> argv{"/usr/bin/kestrin"};
        for (const auto& param : c.params) {
            argv.push_back(param.c_str());
        }
        ::testing::internal::CaptureStderr();
        // Every failure yields exit code 1 and exactly the message plus a newline on standard
        // error.
        EXPECT_EQ(RunProgram(static_cast<int>(argv.size()), argv.data()), 1) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message + "\n") << c.name;
        if (c.logged) {
            EXPECT_NE(test::ReadFile(errorLog).find("[error]\t" + c.message + "\r\n"), std::string::npos)
                << c.name;
        }
        // The application object is freed on the failure path as well.
        EXPECT_THROW(TApp::Instance(), std::runtime_error) << c.name << ": the application object is freed";
        // Each case's registration and runner are undone, so the next case's arrange step starts
        // clean.
        TRttiUtil::UnregisterClass(logonForm);
        TFerrolt::SetGuiRunner(nullptr);
    }
}

TEST_F(AppTest, SystemInformationFollowsTheLocale) {
    SetCommandLineParams("/usr/bin/kestrin", {"x=1"});
    TKestrin& app = TKestrin::Instance();
    struct Case {
        const char* locale;
        const char* language;
        const char* separator;
    } cases[] = {{"C", "English", "."}, {"de_DE.UTF-8", "German", ","}};
    for (const auto& c : cases) {
        // LC_ALL is set for this iteration only; the language and the decimal separator follow it
        // (German uses ",").
        const test::TScopedEnv locale("LC_ALL", c.locale);
        std::string info;
        app.GetSystemInfo(info);
        const auto lines = info.find("\r\nSystem Language: ");
        ASSERT_NE(lines, std::string::npos) << info;
        EXPECT_GT(lines, 0u); // the operating system comes first
        EXPECT_EQ(info.substr(lines), std::string("\r\nSystem Language: ") + c.language +
                                          "\r\nSystem Decimal Separator: " + c.separator)
            << c.locale;
    }
    // Run frees the application object, so no later test inherits it.
    app.Run();
}

} // namespace
} // namespace kestrin
