/*
 * Integration tests for the SSH tunnel in front of the test database; they need a test SSH server
 * and a test Postgres server from the support code and are skipped when there is no SSH server.
 * They check host keys (an unknown key is refused unless a handler accepts it, an accepted key is
 * stored, a changed key is refused without asking), logon from an ini file through a forwarded
 * local port, the port search that starts at LocalPort, and cleanup after logoff, failed logons
 * and a lost session. SetUp and TearDown reset the process-wide default host-key handler, so one
 * test's handler cannot answer another test's prompt. The file-level helpers hold ports busy, find
 * free port ranges, and inspect sockets and sshd processes.
 */
#include "pgaccess/SSHConnection.h"

#include "pgaccess/CryptUtil.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBLogon.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kestrin {
namespace {

using test::PgTestServer;
using test::ReadFile;
using test::SshTestServer;
using test::TPrivateHomeTest;
using test::WriteFile;

// Runs the statement on the logon's database connection and returns row 0, column 0 as text.
std::string FirstValue(TDBLogon& logon, const std::string& sql) {
    return logon.GetConnection().Pg().Exec(sql).Value(0, 0);
}

// A listening socket on 127.0.0.1 that keeps a port busy while it lives.
class TBusyPort {
public:
    // FListening is true only when both bind and listen succeed, so a port that is in use gives
    // false; the socket stays open until the destructor, which keeps the port taken.
    explicit TBusyPort(int port) : FFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FListening =
            ::bind(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(FFd, 1) == 0;
    }
    ~TBusyPort() { ::close(FFd); }
    // Copying is deleted, so each descriptor is closed by exactly one object.
    TBusyPort(const TBusyPort&) = delete;
    TBusyPort& operator=(const TBusyPort&) = delete;
    bool Listening() const { return FListening; }

private:
    int FFd;
    bool FListening = false;
};

// The first of `count` consecutive free ports from `from` on.
int FreePortRange(int from, int count) {
    // Checks blocks of count ports, starting at from and stepping by count; for example from 4217
    // with count 2 checks 4217-4218, then 4219-4220. It returns the first block where every port
    // can be bound, and throws when no block starting below 60000 qualifies.
    for (int base = from; base < 60000; base += count) {
        bool free = true;
        for (int p = base; p < base + count && free; ++p) {
            // The temporary binds the port and closes it again at once, so the port is free after
            // the check.
            free = TBusyPort(p).Listening();
        }
        if (free) {
            return base;
        }
    }
    throw std::runtime_error("no free port range");
}

class SSHConnectionTest : public TPrivateHomeTest {
protected:
    void SetUp() override {
        if (!Ssh.SkipReason.empty()) {
            GTEST_SKIP() << "no test SSH server: " << Ssh.SkipReason;
        }
        RegisterPostgresDBClasses();
        // With no default handler, an unknown key is refused unless a test sets OnUnknownHostKey
        // or installs a handler of its own.
        TSSHConnection::SetDefaultHostKeyHandler(nullptr);
    }
    void TearDown() override { TSSHConnection::SetDefaultHostKeyHandler(nullptr); }

    void Configure(TSSHConnection& ssh) const {
        ssh.Host = Ssh.Host;
        ssh.Port = Ssh.Port;
        ssh.UserName = Ssh.User;
        ssh.Password = Ssh.Password;
        // RemotePort is the database port that the SSH server forwards to; Pg.Port is a string,
        // hence the stoi.
        ssh.RemotePort = std::stoi(Pg.Port);
    }

    // Accepts the server's key once, so that it is in the store.
    void TrustServer() {
        TSSHConnection ssh;
        Configure(ssh);
        // Answering yes stores the server's key, so later connections in the test find the key
        // already known.
        ssh.OnUnknownHostKey = [](const std::string&) { return true; };
        ssh.Connect();
    }

    // A logon file whose logon goes through the test SSH server to the test database.
    std::string WriteTunnelLogon(const std::string& sshPassword) const {
        TPostgresDBLogonOption option;
        option.Server = "db.behind.tunnel"; // the tunnel reaches the database at the SSH host
        option.Port = Pg.Port;
        option.UserName = Pg.User;
        option.Password = Pg.Password;
        option.Database = Pg.Database;
        option.UseUnicode = "True";
        option.UseSSH = true;
        // In order: host, port, user, two flags left false, and the SSH password under test.
        option.SSHOption = {Ssh.Host, Ssh.Port, Ssh.User, false, false, sshPassword};
        const std::string file = Home.File("tunnel.ldr");
        // Saved under the section name that the tests then pass to LogonByIni.
        option.SaveToIni(file, "TargetDB");
        return file;
    }

    test::TSshTestServer Ssh = SshTestServer();
    // Each fixture holds its own copy, so a test can change Pg.Port without affecting the other
    // tests.
    test::TPgTestServer Pg = PgTestServer();
};

TEST_F(SSHConnectionTest, UnknownKeyWithoutHandlerIsRefused) {
    TSSHConnection ssh;
    Configure(ssh);
    try {
        ssh.Connect();
        FAIL() << "an unknown host key was accepted";
    } catch (const ESSHError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("is not known"), std::string::npos) << text;
        // The refusal names the key's fingerprint, and no ed25519 line has been written to the
        // store.
        EXPECT_NE(text.find(Ssh.Fingerprint), std::string::npos) << text;
    }
    EXPECT_FALSE(ssh.Connected());
    EXPECT_EQ(ReadFile(ssh.HostKeyStoreFile()).find("ssh-ed25519"), std::string::npos);
}

TEST_F(SSHConnectionTest, RefusalTellsHowToAcceptTheKeyWithoutAWindowAndThatWorks) {
    TSSHConnection ssh;
    Configure(ssh);
    const std::string store = ssh.HostKeyStoreFile();
    const std::string scan = "ssh-keyscan -p " + std::to_string(Ssh.Port) + " " + Ssh.Host;
    try {
        ssh.Connect();
        FAIL() << "an unknown host key was accepted";
    } catch (const ESSHError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("\"" + scan + " > keys.txt\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"ssh-keygen -l -E md5 -f keys.txt\""), std::string::npos) << text;
        EXPECT_NE(text.find("append the file to " + store + " "), std::string::npos) << text;
    }
    // The steps the message gives: scan, compare the fingerprint, append.
    const std::string keys = Home.File("keys.txt");
    // Follows the commands quoted in the error: scan the key (with the scanner's stderr
    // discarded), list its MD5 fingerprint, then compare that with the fingerprint the server
    // presents.
    ASSERT_EQ(std::system((scan + " > " + keys + " 2>/dev/null").c_str()), 0);
    const std::string prints = Home.File("prints.txt");
    ASSERT_EQ(std::system(("ssh-keygen -l -E md5 -f " + keys + " > " + prints).c_str()), 0);
    EXPECT_NE(ReadFile(prints).find("MD5:" + Ssh.Fingerprint), std::string::npos) << ReadFile(prints);
    // Appends to the existing store rather than replacing it; Connect then succeeds without any
    // handler.
    WriteFile(store, ReadFile(store) + ReadFile(keys));
    ssh.Connect();
    EXPECT_TRUE(ssh.Connected());
}

TEST_F(SSHConnectionTest, AcceptedKeyIsStoredAndNotAskedAgain) {
    std::vector<std::string> questions;
    // The default handler records each question; the connection below sets no OnUnknownHostKey of
    // its own, so this handler is the one asked.
    TSSHConnection::SetDefaultHostKeyHandler([&questions](const std::string& q) {
        questions.push_back(q);
        return true;
    });
    TSSHConnection ssh;
    Configure(ssh);
    ssh.Connect();
    EXPECT_TRUE(ssh.Connected());
    ssh.Disconnect();
    EXPECT_FALSE(ssh.Connected());
    EXPECT_NE(ReadFile(ssh.HostKeyStoreFile()).find("ssh-ed25519"), std::string::npos);
    const std::string sha256 = test::StoredSha256Fingerprint(ssh.HostKeyStoreFile());
    // rfind with position 0 is a prefix test: the stored fingerprint must start with "SHA256:".
    ASSERT_EQ(sha256.rfind("SHA256:", 0), 0u) << sha256;
    ASSERT_EQ(questions.size(), 1u);
    // The prompt gives the MD5 fingerprint, the SHA256 fingerprint of the stored key and the
    // 256-bit key length, in that order.
    EXPECT_EQ(questions[0], "The authenticity of server can not be verified.\n"
                            "Fingerprint for the key received from server: " +
                                Ssh.Fingerprint +
                                ".\n"
                                "SHA256 fingerprint: " +
                                sha256 +
                                ".\n"
                                "Key length: 256 bits.\n"
                                "Are you sure you want to continue connecting?");

    // Reconnecting after Disconnect finds the key in the store, so the handler is not called a
    // second time.
    ssh.Connect();
    EXPECT_TRUE(ssh.Connected());
    EXPECT_EQ(questions.size(), 1u) << "a stored key must not be asked about again";
}

TEST_F(SSHConnectionTest, KeyRefusedByUserIsNotStored) {
    TSSHConnection ssh;
    Configure(ssh);
    // A handler that answers no makes Connect throw and leaves the store without the key.
    ssh.OnUnknownHostKey = [](const std::string&) { return false; };
    EXPECT_THROW(ssh.Connect(), ESSHError);
    EXPECT_FALSE(ssh.Connected());
    EXPECT_EQ(ReadFile(ssh.HostKeyStoreFile()).find("ssh-ed25519"), std::string::npos);
}

TEST_F(SSHConnectionTest, ChangedKeyIsAlwaysRefused) {
    TSSHConnection ssh;
    Configure(ssh);
    // Another key stored for this server.
    WriteFile(ssh.HostKeyStoreFile(),
              "[" + Ssh.Host + "]:" + std::to_string(Ssh.Port) +
                  " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIAcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcH\n");
    bool asked = false;
    // The assignment yields true and records the call, so the test could see any prompt; a changed
    // key must be refused before anyone is asked.
    ssh.OnUnknownHostKey = [&asked](const std::string&) { return asked = true; };
    try {
        ssh.Connect();
        FAIL() << "a changed host key was accepted";
    } catch (const ESSHError& e) {
        EXPECT_NE(std::string(e.what()).find("differs from the key stored"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(asked);
}

TEST_F(SSHConnectionTest, LogonByIniThroughTunnel) {
    TrustServer();
    const int base = FreePortRange(4217, 2);
    // Holding base busy forces the tunnel's port search to move on to base+1.
    auto busy = std::make_optional<TBusyPort>(base);
    TDBLogon logon("Postgres");
    logon.GetSSHConnection().LocalPort = base;
    // LogonByIni reads the TargetDB section, opens the tunnel and connects the database through
    // the forwarded local port.
    ASSERT_TRUE(logon.LogonByIni(WriteTunnelLogon(Ssh.Password), "TargetDB"));

    auto& connection = logon.GetConnection();
    // The live connection points at the local end of the forward, while the stored option keeps
    // the original server name.
    EXPECT_EQ(connection.Server, "127.0.0.1");
    EXPECT_EQ(connection.Port, base + 1);
    EXPECT_EQ(logon.GetSSHConnection().LocalPort, base + 1);
    EXPECT_EQ(logon.GetOption().SSHOption.SSHHost, Ssh.Host);
    EXPECT_EQ(dynamic_cast<TPostgresDBLogonOption&>(logon.GetOption()).Server, "db.behind.tunnel");

    auto& pg = connection.Pg();
    EXPECT_EQ(pg.Exec("select current_database()").Value(0, 0), Pg.Database);
    // A result far larger than one channel window crosses the tunnel whole.
    const auto big = pg.Exec("select string_agg(md5(i::text), '') from generate_series(1, 50000) i");
    // 50000 MD5 hex digests of 32 characters each make 1,600,000 characters in a single value.
    EXPECT_EQ(big.Value(0, 0).size(), 50000u * 32);
    pg.Exec("create temporary table t (n int)");
    pg.Exec("insert into t select generate_series(1, 1000)");
    // The sum of 1 to 1000 is 1000*1001/2 = 500500.
    EXPECT_EQ(pg.Exec("select sum(n) from t").Value(0, 0), "500500");

    // A second client through the same forward.
    TDBConnection second;
    second.Server = "127.0.0.1";
    second.Port = connection.Port;
    second.Username = Pg.User;
    second.Password = Pg.Password;
    second.Database = Pg.Database;
    second.Connect();
    EXPECT_EQ(second.Pg().Exec("select 1").Value(0, 0), "1");
    second.Disconnect();

    logon.Logoff();
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.GetSSHConnection().Connected());
    // Binding base+1 succeeds only if the tunnel's listener is gone.
    EXPECT_TRUE(TBusyPort(base + 1).Listening()) << "the forward's port must be closed after logoff";

    // The port found stays the starting point of the next tunnel, though base is free again.
    busy.reset();
    // base is bindable again, yet the next logon starts its search at the LocalPort that was found
    // earlier, so it again uses base+1.
    ASSERT_TRUE(TBusyPort(base).Listening());
    ASSERT_TRUE(logon.LogonByIni(WriteTunnelLogon(Ssh.Password), "TargetDB"));
    EXPECT_EQ(logon.GetConnection().Port, base + 1);
}

// Reads the client's socket until the far end has closed it; false when it stays open a minute.
bool SeesConnectionClosed(int fd) {
    // Each wait allows up to 60 s for data; data that arrives is read and dropped. The function
    // returns true on end of stream or a hard receive error, keeps looping on EAGAIN, EWOULDBLOCK
    // and EINTR, and returns false on a timeout or a poll failure.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) {
            return false;
        }
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return true;
        }
    }
}

TEST_F(SSHConnectionTest, LogoffClosesIdleAndStalledClients) {
    TrustServer();
    TDBLogon logon("Postgres");
    logon.GetSSHConnection().LocalPort = FreePortRange(4217, 1);
    ASSERT_TRUE(logon.LogonByIni(WriteTunnelLogon(Ssh.Password), "TargetDB"));
    const int port = logon.GetConnection().Port;

    // An idle client: connected through the tunnel, nothing under way.
    TDBConnection idle;
    idle.Server = "127.0.0.1";
    idle.Port = port;
    idle.Username = Pg.User;
    idle.Password = Pg.Password;
    idle.Database = Pg.Database;
    idle.Connect();
    ASSERT_EQ(idle.Pg().Exec("select 1").Value(0, 0), "1");

    // A client that asked for far more than the socket buffers hold and stopped reading.
    const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(port) + " user=" + Pg.User +
                                 " password=" + Pg.Password + " dbname=" + Pg.Database;
    // A raw libpq connection, finished by PQfinish when it leaves scope, so the test can send a
    // query without reading its result.
    std::unique_ptr<PGconn, decltype(&PQfinish)> stalled(PQconnectdb(conninfo.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(stalled.get()), CONNECTION_OK) << PQerrorMessage(stalled.get());
    // PQsendQuery does not wait; the result is 64 rows of 1,000,000 characters, about 64 MB, far
    // more than the socket buffers hold, and it is never read.
    ASSERT_EQ(PQsendQuery(stalled.get(), "select repeat('x', 1000000) from generate_series(1, 64)"), 1);
    // Gives the result time to fill the buffers between the database and the client.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    logon.Logoff();
    EXPECT_FALSE(logon.GetSSHConnection().Connected());
    // Logoff must close the stalled client, whose data path is blocked, and also the idle one,
    // whose next query then throws.
    EXPECT_TRUE(SeesConnectionClosed(PQsocket(stalled.get())));
    EXPECT_THROW(idle.Pg().Exec("select 1"), EPgError);
}

// The sshd processes that serve sessions of `user` (the privileged monitor and the session
// process); the listening sshd is not among them.
std::vector<pid_t> SessionProcesses(const std::string& user) {
    std::vector<pid_t> pids;
    // Only the numeric entries of /proc are processes; any other entry is skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string cmdline = ReadFile(entry.path() / "cmdline");
        // cmdline is NUL-separated, but the title "sshd: <user>" starts at the beginning, so a
        // prefix test is enough.
        if (cmdline.rfind("sshd: " + user, 0) == 0) {
            pids.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return pids;
}

// Whether a connection to 127.0.0.1:port is refused (nothing listens there).
bool RefusesConnections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // True only when connect fails with ECONNREFUSED; a successful connect or any other error
    // gives false.
    const bool refused =
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

// Kills the processes; with sudo when they belong to root and the test does not run as root.
bool KillProcesses(const std::vector<pid_t>& pids) {
    // An empty list counts as not killed. Only an EPERM failure falls back to "sudo -n", which
    // never prompts, and a failing sudo makes the result false.
    bool killed = !pids.empty();
    for (const pid_t pid : pids) {
        if (::kill(pid, SIGKILL) != 0 && errno == EPERM) {
            killed = std::system(("sudo -n kill -9 " + std::to_string(pid) + " 2>/dev/null").c_str()) == 0 &&
                     killed;
        }
    }
    return killed;
}

TEST_F(SSHConnectionTest, ALostSessionIsReportedDownAndReopenedByTheNextCheck) {
    TrustServer();
    TDBLogon logon("Postgres");
    logon.GetSSHConnection().LocalPort = FreePortRange(4217, 1);
    ASSERT_TRUE(logon.LogonByIni(WriteTunnelLogon(Ssh.Password), "TargetDB"));
    ASSERT_TRUE(logon.GetSSHConnection().Connected());
    const std::string before = FirstValue(logon, "select pg_backend_pid()");

    // The server side of the session dies; the listening sshd stays, as after a crash of one
    // session or a restart of the server.
    if (!KillProcesses(SessionProcesses(Ssh.User))) {
        GTEST_SKIP() << "the sshd session processes cannot be killed here (neither root nor sudo)";
    }
    // The tunnel notices by itself, without a client using it.
    for (int i = 0; i < 600 && logon.GetSSHConnection().Connected(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(logon.GetSSHConnection().Connected()) << "a dead SSH session reported as connected";
    EXPECT_TRUE(RefusesConnections(logon.GetSSHConnection().LocalPort))
        << "the port of a dead tunnel must not accept clients it cannot serve";

    // CheckConnection reopens the tunnel and the database; a different backend pid shows that a
    // new database session was opened.
    EXPECT_TRUE(logon.CheckConnection());
    EXPECT_TRUE(logon.GetSSHConnection().Connected());
    EXPECT_NE(FirstValue(logon, "select pg_backend_pid()"), before);
    EXPECT_EQ(FirstValue(logon, "select current_database()"), Pg.Database);
}

TEST_F(SSHConnectionTest, NewLogonClosesTheOldTunnel) {
    TrustServer();
    TDBLogon logon("Postgres");
    ASSERT_TRUE(logon.LogonByIni(WriteTunnelLogon(Ssh.Password), "TargetDB"));
    ASSERT_TRUE(logon.GetSSHConnection().Connected());
    // A direct logon with a wrong password fails, and it must still close the tunnel opened by the
    // earlier logon.
    EXPECT_THROW(logon.LogonByCmd({"server=" + Pg.Host, "port=" + Pg.Port, "username=" + Pg.User,
                                   "password=wrong-" + Pg.Password, "database=" + Pg.Database}),
                 EDBLogonError);
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.GetSSHConnection().Connected()) << "a tunnel left over from the earlier logon";
}

TEST_F(SSHConnectionTest, WrongSshPasswordFailsWithLogonText) {
    TrustServer();
    TDBLogon logon("Postgres");
    try {
        logon.LogonByIni(WriteTunnelLogon("wrong-" + Ssh.Password), "TargetDB");
        FAIL() << "no error";
    } catch (const EDBLogonError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Can not via ini login database " + Pg.Database + ". At SSH connect: ", 0), 0u)
            << text;
        EXPECT_NE(text.find("authentication"), std::string::npos) << text;
        // The SSH password must not appear in the error text.
        EXPECT_EQ(text.find(Ssh.Password), std::string::npos);
    }
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.GetSSHConnection().Connected());
}

TEST_F(SSHConnectionTest, DatabaseBehindTunnelUnreachable) {
    TrustServer();
    // The forward's target now has nothing listening, so the SSH stage succeeds and the error must
    // come from the database stage.
    Pg.Port = std::to_string(FreePortRange(31000, 1)); // nothing listens there
    TDBLogon logon("Postgres");
    try {
        logon.LogonByIni(WriteTunnelLogon(Ssh.Password), "TargetDB");
        FAIL() << "no error";
    } catch (const EDBLogonError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Can not via ini login database " + Pg.Database + ". ", 0), 0u) << text;
        EXPECT_EQ(text.find("At SSH connect"), std::string::npos) << text;
    }
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.GetSSHConnection().Connected()) << "a tunnel left over from a failed logon";
}

TEST_F(SSHConnectionTest, UnknownKeyOnCommandLineLogonFails) {
    // Without TrustServer, and with the default handler cleared in SetUp, the unknown key makes
    // the logon fail with the key message inside the logon error.
    TDBLogon logon("Postgres");
    try {
        logon.LogonByIni(WriteTunnelLogon(Ssh.Password), "TargetDB");
        FAIL() << "no error";
    } catch (const EDBLogonError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Can not via ini login database " + Pg.Database + ". At SSH connect: ", 0), 0u)
            << text;
        EXPECT_NE(text.find("is not known"), std::string::npos) << text;
    }
}

TEST(SSHLocalPortTest, TwentyBusyPortsFail) {
    // A new connection starts its port search at 4217.
    EXPECT_EQ(TSSHConnection().LocalPort, 4217);
    // Needs 21 free ports: 20 are held busy (base to base+19), and the 21st shows that the search
    // stops before reaching it.
    const int base = FreePortRange(24217, 21);
    std::vector<std::unique_ptr<TBusyPort>> busy;
    for (int p = base; p < base + 20; ++p) {
        busy.push_back(std::make_unique<TBusyPort>(p));
        ASSERT_TRUE(busy.back()->Listening());
    }
    int port = base;
    try {
        // OpenLocalListener advances port as it tries; with the 20 ports busy it throws and leaves
        // port at base+19, so it tries exactly 20 ports.
        OpenLocalListener(port);
        FAIL() << "no error";
    } catch (const ESSHError& e) {
        EXPECT_STREQ(e.what(), "Can not use SSH tunneling: bing listen port error.");
    }
    EXPECT_EQ(port, base + 19);

    // Freeing base+19 lets the same search bind there on its last attempt; the returned TFd tests
    // true when open.
    busy.pop_back(); // base + 19 is free again
    port = base;
    const TFd fd = OpenLocalListener(port);
    EXPECT_TRUE(fd);
    EXPECT_EQ(port, base + 19);
}

} // namespace
} // namespace kestrin
