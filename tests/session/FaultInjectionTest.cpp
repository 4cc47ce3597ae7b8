// Imports that meet faults of the server under them: the server stopped at once and started
// again, the session's backend ended, the server gone for good, the table locked by another
// session. After each, every source record is in exactly one place and the log names the fault.
// The server is a private one of each test (a stopped server would break other tests).

#include "app/Settings.h"
#include "session/ExecutorTestSupport.h"
#include "support/PrivatePgServer.h"
#include "support/RunAccounting.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace kestrin {
namespace {

using namespace kestrin::test;
namespace fs = std::filesystem;

/// "id,name" lines 1..n.
std::vector<std::string> Keys(int n) {
    std::vector<std::string> keys;
    for (int i = 1; i <= n; ++i) {
        keys.push_back(std::to_string(i));
    }
    return keys;
}

class FaultInjectionTest : public TPrivateHomeTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Server.Failure.empty()) << Server.Failure;
        RegisterPostgresDBClasses();
        RegisterPostgresConvertClasses();
        RegisterSessionClasses();
        Factory = std::make_unique<TDBObjectFactory>("Postgres");
        Server.Use(*Factory->GetConnection());
        Factory->GetConnection()->Connect();
        ConvertFactory = std::make_unique<TDBConvertObjectFactory>(Factory->GetConnection());
        AppGlobals().DestDBObjectFactory = Factory.get();
        AppGlobals().DestConvertObjectFactory = ConvertFactory.get();
        Factory->GetConnection()->Pg().Exec("CREATE TABLE t (id integer PRIMARY KEY, name text)");
        TDBWriteSettings::ReconnectTries = 6;
        TDBWriteSettings::ReconnectDelay = 1;
    }
    void TearDown() override {
        AppGlobals().DestDBObjectFactory = nullptr;
        AppGlobals().DestConvertObjectFactory = nullptr;
        TDBWriteSettings::ReconnectTries = 6;
        TDBWriteSettings::ReconnectDelay = 1;
        TDBWriteSettings::LockTimeout = 60;
    }

    std::string SessionFile(int loadType, int rows, const std::string& extra = "") {
        WriteFile(Dir.File("a.csv"), Csv(1, rows));
        const std::string path = Dir.File("a.ldr");
        WriteFile(path,
                  "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
                      Dir.File("a.csv") +
                      "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestSchema=public\r\n"
                      "DestTable=t\r\nDestFields=id###|name###\r\nUpdateKey=id\r\nLoadType=" +
                      std::to_string(loadType) + "\r\n" + extra);
        return path;
    }

    /// Runs the session; the run's log is the session log and the program log together.
    bool Run(const std::string& sessionFile) {
        auto session = SessionFactory.LoadConvertSession(sessionFile);
        Outputer.FileName = Dir.File("run.log");
        Executor.SetSession(*session);
        Executor.SetOutputer(Outputer);
        Executor.SetBatchOutputer(nullptr);
        bool result = false;
        {
            const TScopedAppender scoped(Global(), ProgramLog);
            result = Executor.Execute();
        }
        Log = ReadFile(Dir.File("run.log")) + "\r\n" + ProgramLog.GetText();
        return result;
    }

    /// Where the records of a run of `rows` records went (read on a new connection).
    TRunAccount Account(int rows) {
        TRunAccount run;
        run.Source = Keys(rows);
        auto check = Server.Connect();
        const TPgResult result = check->Pg().Exec("SELECT id FROM t");
        for (int r = 0; r < result.RowCount(); ++r) {
            run.Table.push_back(result.Value(r, 0));
        }
        run.BadFile = BadFileKeys(Dir.File("a_bad.txt"));
        run.Log = Log;
        return run;
    }

    int BackendPid() { return PQbackendPID(Factory->GetConnection()->Pg().Handle()); }

    TPrivatePgServer Server;
    TTempDir Dir;
    std::unique_ptr<TDBObjectFactory> Factory;
    std::unique_ptr<TDBConvertObjectFactory> ConvertFactory;
    TFerroltSessionObjectFactory SessionFactory;
    TLogConvertOutputer Outputer;
    TConvertSessionExecutor Executor;
    TMemoryLogAppender ProgramLog;
    std::string Log;
};

struct TModeCase {
    const char* Name;
    int LoadType;
};
const TModeCase Modes[] = {{"Append", 0}, {"Replace", 1}, {"Upsert", 3}};

// The server stops at once between two statements and comes back a moment later: the run goes on
// where it stopped, nothing is lost and nothing written twice.
TEST_F(FaultInjectionTest, ServerStoppedBetweenStatementsAndRestartedLosesNothing) {
    for (const TModeCase& mode : Modes) {
        SCOPED_TRACE(mode.Name);
        Factory->GetConnection()->Pg().Exec("TRUNCATE t");
        std::thread restart;
        int records = 0;
        {
            const TScopedHook hook([&] {
                if (++records == 1050) {
                    Server.StopImmediate();
                    restart = std::thread([this] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(700));
                        Server.Start();
                    });
                }
            });
            EXPECT_TRUE(Run(SessionFile(mode.LoadType, 3000)));
        }
        restart.join();
        EXPECT_TRUE(EveryRecordOnce(Account(3000)));
        EXPECT_EQ(Account(3000).Table.size(), 3000u);
        EXPECT_NE(Log.find("Connection to the server lost"), std::string::npos);
        EXPECT_NE(Log.find("Reconnected to the server."), std::string::npos);
        EXPECT_FALSE(fs::exists(Dir.File("a_bad.txt")));
    }
}

// The server stops at a moment the run does not choose (so also while a statement or its commit
// is under way); whatever that moment, the accounting holds.
TEST_F(FaultInjectionTest, ServerStoppedAtAnyMomentKeepsEveryRecordInOnePlace) {
    for (const TModeCase& mode : Modes) {
        for (int delayMs : {0, 3, 11}) {
            SCOPED_TRACE(std::string(mode.Name) + " after " + std::to_string(delayMs) + " ms");
            // The fault of the round before may have come after its run: the connection is new.
            Factory->GetConnection()->Reopen();
            Factory->GetConnection()->Pg().Exec("TRUNCATE t");
            std::thread fault;
            int records = 0;
            {
                const TScopedHook hook([&] {
                    if (++records == 2000) {
                        fault = std::thread([this, delayMs] {
                            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                            Server.StopImmediate();
                            std::this_thread::sleep_for(std::chrono::milliseconds(300));
                            Server.Start();
                        });
                    }
                });
                Run(SessionFile(mode.LoadType, 6000));
            }
            fault.join();
            const TRunAccount run = Account(6000);
            EXPECT_TRUE(EveryRecordOnce(run));
            EXPECT_EQ(run.Table.size(), 6000u);
        }
    }
}

// The server stops before the run has read the table's structure (while the session loads) and
// comes back a moment later: the run reconnects, says so, and loads every record.
TEST_F(FaultInjectionTest, ServerStoppedWhileTheRunPreparesIsReconnected) {
    for (const TModeCase& mode : {Modes[0], Modes[2]}) {
        SCOPED_TRACE(mode.Name);
        Factory->GetConnection()->Pg().Exec("TRUNCATE t");
        const std::string session = SessionFile(mode.LoadType, 1000);
        Server.StopImmediate();
        std::thread restart([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            Server.Start();
        });
        TMemoryLogAppender prepareLog;
        {
            const TScopedAppender scoped(Global(), prepareLog);
            EXPECT_TRUE(Run(session));
        }
        restart.join();
        const TRunAccount run = Account(1000);
        EXPECT_TRUE(EveryRecordOnce(run));
        EXPECT_EQ(run.Table.size(), 1000u);
        EXPECT_NE(prepareLog.GetText().find("Connection to the server lost"), std::string::npos);
        EXPECT_NE(prepareLog.GetText().find("Reconnected to the server."), std::string::npos);
    }
}

// The backend of the run is ended by an administrator: the run reconnects and goes on.
TEST_F(FaultInjectionTest, TerminatedBackendIsReplacedAndTheRunGoesOn) {
    for (const TModeCase& mode : {Modes[0], Modes[2]}) {
        SCOPED_TRACE(mode.Name);
        Factory->GetConnection()->Pg().Exec("TRUNCATE t");
        auto admin = Server.Connect();
        int records = 0;
        {
            const TScopedHook hook([&] {
                if (++records == 250) {
                    admin->Pg().Exec("SELECT pg_terminate_backend(" + std::to_string(BackendPid()) + ")");
                }
            });
            EXPECT_TRUE(Run(SessionFile(mode.LoadType, 1000)));
        }
        EXPECT_TRUE(EveryRecordOnce(Account(1000)));
        EXPECT_EQ(Account(1000).Table.size(), 1000u);
        EXPECT_NE(Log.find("Connection to the server lost"), std::string::npos);
        EXPECT_NE(Log.find("Reconnected to the server."), std::string::npos);
    }
}

// A server that does not come back ends the item at once: the records never sent are counted,
// not tried one by one, and neither the bad-row file nor the log fills with them.
TEST_F(FaultInjectionTest, ServerGoneForGoodEndsTheItemWithTheRecordsNotProcessed) {
    TDBWriteSettings::ReconnectTries = 2;
    TDBWriteSettings::ReconnectDelay = 0;
    for (const TModeCase& mode : {Modes[0], Modes[2]}) {
        SCOPED_TRACE(mode.Name);
        Factory->GetConnection()->Reopen();
        Factory->GetConnection()->Pg().Exec("TRUNCATE t");
        ProgramLog.Clear();
        fs::remove(Dir.File("run.log"));
        int records = 0;
        {
            const TScopedHook hook([&] {
                if (++records == 1234) {
                    Server.StopImmediate();
                }
            });
            Run(SessionFile(mode.LoadType, 5000, "ErrorsToAllow=0\r\n"));
        }
        Server.Start();
        const TRunAccount run = Account(5000);
        EXPECT_TRUE(EveryRecordOnce(run));
        // Append and Upsert send batches of 10,000: the one on its way when the server went is not
        // in, and it holds every record read so far.
        EXPECT_TRUE(run.Table.empty());
        EXPECT_TRUE(run.BadFile.empty());
        EXPECT_GE(NotProcessedCount(Log), 3700);
        EXPECT_NE(Log.find("Reconnecting failed"), std::string::npos);
        EXPECT_NE(Log.find("Convert Failed"), std::string::npos);
        EXPECT_LT(Log.size(), 20000u) << "the log must not fill with records never tried";
    }
}

// Replace must not wait for ever for a table another session holds: it ends with a message
// that names the setting, and the table keeps its rows.
TEST_F(FaultInjectionTest, ReplaceOnALockedTableEndsWithTheLockTimeout) {
    TDBWriteSettings::LockTimeout = 1;
    Factory->GetConnection()->Pg().Exec("INSERT INTO t VALUES (7, 'kept')");
    auto other = Server.Connect();
    other->Pg().Exec("BEGIN; LOCK TABLE t IN EXCLUSIVE MODE");
    Run(SessionFile(1, 10));
    other->Pg().Exec("ROLLBACK");
    EXPECT_NE(
        Log.find("is locked by another session and could not be emptied within 1 seconds (LockTimeout in "
                 "the section DBWrite of config.ini)"),
        std::string::npos)
        << Log;
    EXPECT_EQ(Account(10).Table, std::vector<std::string>{"7"});

    // A session that only reads the table blocks the truncate, not the delete: the run goes on.
    other->Pg().Exec("BEGIN; SELECT count(*) FROM t");
    EXPECT_TRUE(Run(SessionFile(1, 10)));
    other->Pg().Exec("ROLLBACK");
    EXPECT_TRUE(EveryRecordOnce(Account(10)));
}

// The program itself, run unattended, while the server stops at once and comes back: the session's
// log tells of the loss and the reconnection, and every record is in the table once.
TEST_F(FaultInjectionTest, CommandLineRunGoesOnAfterTheServerCameBack) {
    const int rows = 60000;
    const std::string session = SessionFile(0, rows);
    const std::string log = Dir.File("cli.log");
    std::thread run([&] {
        std::system(("env -u DISPLAY -u WAYLAND_DISPLAY " KESTRIN_EXE " " + Server.LogonParams() +
                     " session=" + session + " logfile=" + log + " >/dev/null 2>&1")
                        .c_str());
    });
    // Stopped once the first rows are in (or the run is over: then the fault comes too late).
    auto watch = Server.Connect();
    while (std::stol(watch->Pg().Exec("SELECT count(*) FROM t").Value(0, 0)) < 1000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    watch.reset();
    Server.StopImmediate();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Server.Start();
    run.join();
    Log = ReadFile(log);
    const TRunAccount account = Account(rows);
    EXPECT_TRUE(EveryRecordOnce(account));
    EXPECT_EQ(account.Table.size(), static_cast<std::size_t>(rows)) << Log;
    EXPECT_NE(Log.find("Connection to the server lost"), std::string::npos) << Log;
    EXPECT_NE(Log.find("Reconnected to the server."), std::string::npos) << Log;
}

} // namespace
} // namespace kestrin
