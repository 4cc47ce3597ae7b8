#pragma once
// Shared test helpers: temporary folders, a private home for each test, and the connection
// settings of the test servers that the test run started.

#include "pgaccess/DBConnection.h"
#include "pgaccess/PgConnection.h"
#include "pgaccess/PostgresDBLogonOption.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrin::test {

/// A temporary folder, removed with everything in it when the object goes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return FPath; }
    /// Path + "/" + name.
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

/// Sets an environment variable for the object's lifetime, then restores it.
class TScopedEnv {
public:
    TScopedEnv(std::string name, const std::optional<std::string>& value);
    ~TScopedEnv();
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

/// A test whose HOME and XDG folders point into a fresh temporary folder.
class TPrivateHomeTest : public ::testing::Test {
protected:
    TTempDir Home;
    TScopedEnv HomeVar{"HOME", Home.Path()};
    TScopedEnv DataVar{"XDG_DATA_HOME", std::nullopt};
    TScopedEnv ConfigVar{"XDG_CONFIG_HOME", std::nullopt};
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

/// Occurrences of `part` in `text` that do not overlap.
int CountOf(const std::string& text, const std::string& part);

/// The entries of a log file written by AppendLogLine, split at its "\r\n" line ends, each with
/// its "[time] " prefix taken off; a line that does not start with "[" (the continuation of a
/// message that holds line breaks) is kept whole. A missing file gives no lines.
std::vector<std::string> LogLines(const std::string& fileName);

/// Path of a file of the test data folder.
std::string TestDataFile(const std::string& name);

/// Connection settings of the test PostgreSQL server.
struct TPgTestServer {
    std::string Host;
    std::string Port;
    std::string User;
    std::string Password;
    std::string Database;
};

/// The test server's settings from the file the fixture wrote; the test fails when it is missing.
TPgTestServer PgTestServer();

/// The KEY=value lines of a settings file the test-server scripts write, each value read as a
/// shell reads it when it sources the file (quotes removed); a missing file gives no values.
std::map<std::string, std::string> ReadEnvFile(const std::string& path);

/// Connection settings of the test PostgreSQL server for the libpq layer.
TPgConnectParams PgTestParams();

/// Gives the connection the test server's host, port, user, password and database (it is not
/// opened).
void UsePgTestServer(TDBConnection& connection);
/// The test server's logon as a logon option (for session files and batch files).
void UsePgTestServer(TPostgresDBLogonOption& option);

/// An open connection to the test database, made by name like the program makes it (the
/// PostgreSQL classes are registered first).
std::unique_ptr<TDBConnection> ConnectTestDatabase();

/// Connection settings of the test SSH server (password authentication, local forwarding).
struct TSshTestServer {
    std::string Host;
    int Port = 0;
    std::string User;
    std::string Password;
    /// MD5 fingerprint of its host key, "aa:bb:...".
    std::string Fingerprint;
    /// Why there is no server (the fixture could not start one without root); empty when there is.
    std::string SkipReason;
};

/// The test SSH server's settings from the file the fixture wrote; throws when it is missing.
TSshTestServer SshTestServer();

/// The test HTTP server: the same paths over plain HTTP and over HTTPS.
struct THttpTestServer {
    std::string Host;
    int Port = 0;
    int TlsPort = 0;
    /// The CA file that signed the HTTPS server's certificate.
    std::string CaFile;
    /// "http://host:port" + path.
    std::string Url(const std::string& path) const;
    /// "https://host:tlsport" + path.
    std::string TlsUrl(const std::string& path) const;
};

/// The test HTTP server's settings from the file the fixture wrote; throws when it is missing.
THttpTestServer HttpTestServer();

/// A loopback socket that accepts connections and never answers: a server that hangs.
class TSilentServer {
public:
    TSilentServer();
    ~TSilentServer();
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;
    /// "http://127.0.0.1:port" + path.
    std::string Url(const std::string& path) const;

private:
    int FSocket = -1;
    int FPort = 0;
};

/// The SHA256 fingerprint ("SHA256:...") OpenSSH's own tool reads from the first key of a
/// known_hosts file; empty when it reads none.
std::string StoredSha256Fingerprint(const std::string& knownHosts);

} // namespace kestrin::test
