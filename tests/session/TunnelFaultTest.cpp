// Imports through an SSH tunnel whose sshd dies under them: the session's sshd processes killed
// (the listening sshd stays, as after a crash of one session), and the whole sshd killed for good.
// After each, every source record is in exactly one place and the log names the fault. The sshd
// is a private one of each test, so killing it disturbs no other test.

#include "app/Settings.h"
#include "pgaccess/DBLogon.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "pgaccess/SSHConnection.h"
#include "session/ExecutorTestSupport.h"
#include "support/RunAccounting.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <unistd.h>

namespace kestrin {
namespace {

using namespace kestrin::test;

/// An sshd of the test's own, started by the test-server script into a folder of its own, with a
/// test user of its own; stopped and removed with the object.
class TPrivateSshServer {
public:
    TPrivateSshServer() {
        // A server named by the environment is not ours to kill: a server of our own is made.
        Script("start");
        FEnv = ReadEnvFile(FState + "/ssh.env");
        SkipReason = FEnv["KESTRIN_SSH_SKIP"];
        if (SkipReason.empty() && FEnv["KESTRIN_SSH_PORT"].empty()) {
            SkipReason = "the private sshd did not start: " + ReadFile(FDir.File("script.log"));
        }
    }
    ~TPrivateSshServer() { Script("stop"); }
    TPrivateSshServer(const TPrivateSshServer&) = delete;
    TPrivateSshServer& operator=(const TPrivateSshServer&) = delete;

    /// Kills the processes that serve the open sessions; the listening sshd stays.
    void KillSessions() const { Kill("sshd: " + FEnv.at("KESTRIN_SSH_USER"), true); }
    /// Kills the listening sshd and then its sessions: the server is gone for good.
    void KillAll() const {
        Kill(FEnv.at("KESTRIN_SSH_DIR") + "/sshd_config", false);
        KillSessions();
    }

    TSSHConnectionOption Option() const {
        return {FEnv.at("KESTRIN_SSH_HOST"),
                std::stoi(FEnv.at("KESTRIN_SSH_PORT")),
                FEnv.at("KESTRIN_SSH_USER"),
                false,
                false,
                FEnv.at("KESTRIN_SSH_PASSWORD")};
    }

    std::string SkipReason;

private:
    void Script(const std::string& command) const {
        std::system(("env -u KESTRIN_SSH_HOST bash " KESTRIN_SCRIPTS_DIR "/ssh-test-server.sh " + command +
                     " " + FState + " >" + FDir.File("script.log") + " 2>&1")
                        .c_str());
    }
    /// Kills (SIGKILL) every process whose command line starts with, or when `prefix` is false
    /// contains, `text`.
    static void Kill(const std::string& text, bool prefix) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const std::string cmdline = ReadFile(entry.path() / "cmdline");
            const std::size_t at = cmdline.find(text);
            if (at != std::string::npos && (!prefix || at == 0)) {
                ::kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
            }
        }
    }

    TTempDir FDir;
    std::string FState = FDir.File("state");
    std::map<std::string, std::string> FEnv;
};

class TunnelFaultTest : public ExecutorTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "killing a private sshd needs root (its test user is made by useradd)";
        }
        ExecutorTest::SetUp();
        if (!Ssh.SkipReason.empty()) {
            GTEST_SKIP() << "no private SSH server: " << Ssh.SkipReason;
        }
        Admin = std::make_unique<TDBConnection>();
        UsePgTestServer(*Admin);
        Admin->Connect();
        TDBWriteSettings::ReconnectTries = 6;
        TDBWriteSettings::ReconnectDelay = 1;

        // The server's key is accepted once; the logon of the run then goes through the tunnel.
        TSSHConnection trust;
        const TSSHConnectionOption ssh = Ssh.Option();
        trust.Host = ssh.SSHHost;
        trust.Port = ssh.SSHPort;
        trust.UserName = ssh.SSHUserName;
        trust.Password = ssh.SSHPassword;
        trust.OnUnknownHostKey = [](const std::string&) { return true; };
        trust.Connect();
        trust.Disconnect();
        Logon(true);
    }
    void TearDown() override {
        if (Admin) {
            // The tunnel may be gone: the schema is dropped over a direct logon.
            Logon(false);
        }
        TDBWriteSettings::ReconnectTries = 6;
        TDBWriteSettings::ReconnectDelay = 1;
        ExecutorTest::TearDown();
    }

    /// Logs the factory's logon on to the test database, through the tunnel or directly.
    void Logon(bool tunnelled) {
        TPostgresDBLogonOption option;
        UsePgTestServer(option);
        option.UseSSH = tunnelled;
        if (tunnelled) {
            option.SSHOption = Ssh.Option();
            option.Server = "db.behind.tunnel"; // the tunnel reaches the database at the SSH host
        }
        const std::string file = Dir.File(tunnelled ? "tunnel.ldr" : "direct.ldr");
        option.SaveToIni(file, "TargetDB");
        Factory->GetDBLogon()->GetSSHConnection().LocalPort = 4217 + static_cast<int>(::getpid() % 20000);
        ASSERT_TRUE(Factory->GetDBLogon()->LogonByIni(file, "TargetDB"));
        ASSERT_EQ(Factory->GetDBLogon()->GetSSHConnection().Connected(), tunnelled);
    }

    std::string Session(int loadType) {
        const std::string path = Dir.File("a.ldr");
        WriteFile(path,
                  "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
                      Dir.File("a.csv") +
                      "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\n"
                      "DestSchema=" +
                      Schema +
                      "\r\nDestTable=t\r\nDestFields=id###|name###\r\n"
                      "UpdateKey=id\r\nErrorsToAllow=0\r\nLoadType=" +
                      std::to_string(loadType) + "\r\n");
        return path;
    }

    /// Runs the session with `fault` called once, when the loop reaches record `at`; Log is the
    /// session log and the program log together.
    void RunWithFault(int loadType, int at, const std::function<void()>& fault) {
        std::filesystem::remove(LogFile);
        std::filesystem::remove(Dir.File("a_bad.txt"));
        Exec("TRUNCATE " + Table("t"));
        auto session = Load(Session(loadType));
        TMemoryLogAppender programLog;
        int records = 0;
        {
            const TScopedHook hook([&] {
                if (++records == at) {
                    fault();
                }
            });
            const TScopedAppender scoped(Global(), programLog);
            Run(*session);
        }
        Log = ReadFile(LogFile) + "\r\n" + programLog.GetText();
    }

    TRunAccount Account(int rows) {
        TRunAccount run;
        for (int i = 1; i <= rows; ++i) {
            run.Source.push_back(std::to_string(i));
        }
        // Read on the direct connection: the run's may be gone with its tunnel.
        const TPgResult result =
            Admin->Pg().Exec("SELECT id FROM " + Admin->Pg().QuoteIdentifier(Schema) + ".t");
        for (int r = 0; r < result.RowCount(); ++r) {
            run.Table.push_back(result.Value(r, 0));
        }
        run.BadFile = BadFileKeys(Dir.File("a_bad.txt"));
        run.Log = Log;
        return run;
    }

    TPrivateSshServer Ssh;
    std::unique_ptr<TDBConnection> Admin;
    std::string Log;
};

const int SourceRows = 40000;

// The sshd processes of the run's session die (between two statements, or while one is sent); the
// listening sshd stays: the run opens the tunnel again, reconnects and goes on, and every record is
// in the table once.
TEST_F(TunnelFaultTest, SessionKilledMidRunReopensTheTunnelAndLosesNothing) {
    WriteFile(Dir.File("a.csv"), Csv(1, SourceRows));
    struct TCase {
        const char* Name;
        int LoadType;
        int At;
        bool DuringStatement;
    };
    // Batches are sent every 10,000 records: record 15,000 falls between two, 20,000 starts one.
    const TCase cases[] = {{"Append, between statements", 0, 15000, false},
                           {"Append, during a statement", 0, 20000, true},
                           {"Upsert, between statements", 3, 15000, false},
                           {"Upsert, during a statement", 3, 20000, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::thread killer;
        RunWithFault(c.LoadType, c.At, [&] {
            if (c.DuringStatement) {
                killer = std::thread([this] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    Ssh.KillSessions();
                });
            } else {
                Ssh.KillSessions();
            }
        });
        if (killer.joinable()) {
            killer.join();
        }
        const TRunAccount run = Account(SourceRows);
        EXPECT_TRUE(EveryRecordOnce(run));
        EXPECT_EQ(run.Table.size(), static_cast<std::size_t>(SourceRows)) << Log.substr(0, 4000);
        EXPECT_NE(Log.find("Connection to the server lost"), std::string::npos) << Log.substr(0, 4000);
        EXPECT_NE(Log.find("opening the SSH tunnel again"), std::string::npos) << Log.substr(0, 4000);
        EXPECT_NE(Log.find("Reconnected to the server."), std::string::npos) << Log.substr(0, 4000);
        EXPECT_TRUE(run.BadFile.empty());
    }
}

// The whole sshd is killed and does not come back: the run ends the item at once, the records
// never sent are counted as not processed (not tried one by one), and the log says that the
// tunnel could not be opened again.
TEST_F(TunnelFaultTest, SshdGoneForGoodEndsTheItemWithTheRecordsNotProcessed) {
    TDBWriteSettings::ReconnectTries = 2;
    TDBWriteSettings::ReconnectDelay = 0;
    WriteFile(Dir.File("a.csv"), Csv(1, SourceRows));
    RunWithFault(0, 15000, [&] { Ssh.KillAll(); });
    const TRunAccount run = Account(SourceRows);
    EXPECT_TRUE(EveryRecordOnce(run));
    EXPECT_TRUE(run.BadFile.empty());
    EXPECT_GE(NotProcessedCount(Log), SourceRows - 20000) << Log.substr(0, 4000);
    EXPECT_NE(Log.find("Reconnecting failed"), std::string::npos) << Log.substr(0, 4000);
    EXPECT_NE(Log.find("Can not connect to SSH server"), std::string::npos) << Log.substr(0, 4000);
    EXPECT_NE(Log.find("Convert Failed"), std::string::npos) << Log.substr(0, 4000);
    EXPECT_LT(Log.size(), 20000u) << "the log must not fill with records never tried";
}

} // namespace
} // namespace kestrin
