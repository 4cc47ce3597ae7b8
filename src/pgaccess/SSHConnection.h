#pragma once
// The SSH tunnel of a logon: an SSH session with password (or public-key) authentication and one
// local port forward. A listener on 127.0.0.1:LocalPort accepts the database client's connections;
// a forwarder thread relays each of them through a "direct-tcpip" channel to RemotePort on the SSH
// server's own host.
//
// Server keys are checked against a per-user store in OpenSSH known_hosts form. A key the store
// does not know is put to the unknown-key handler (the window asks the user); without a handler,
// as on the command line, it is refused. A key that differs from the stored one is always refused.

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrin {

/// A failure to open the tunnel.
class ESSHError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSSHConnection {
public:
    /// Decides about a server key the store does not know: receives the question text (with the
    /// key's MD5 and SHA256 fingerprints and its length) and returns true to accept and store the key.
    using THostKeyHandler = std::function<bool(const std::string& question)>;

    TSSHConnection();
    ~TSSHConnection();
    TSSHConnection(const TSSHConnection&) = delete;
    TSSHConnection& operator=(const TSSHConnection&) = delete;

    /// SSH server host name; also the host the forward reaches the database at.
    std::string Host;
    int Port = 0;
    std::string UserName;
    /// "Password" selects password authentication, anything else public-key authentication.
    std::string AuthKind = "Password";
    std::string Password;
    /// Local listening port; advanced past busy ports and kept for the next connect.
    int LocalPort = 4217;
    /// The database port the forward leads to.
    int RemotePort = 0;
    /// Decides about unknown server keys for this tunnel; when empty the process-wide handler
    /// (SetDefaultHostKeyHandler) is asked, and when that is empty too the key is refused.
    THostKeyHandler OnUnknownHostKey;
    /// The host-key store; empty means "known_hosts" in the user data folder.
    std::string KnownHostsFile;
    /// Seconds the handshake and the log-in may take; 0 waits for ever.
    int ConnectTimeout = 15;
    /// When set, Connect gives up soon after the flag turns true (checked between short waits on
    /// the server; not while the unknown-key question is open).
    const std::atomic<bool>* AbortConnect = nullptr;

    /// The handler the window installs for every tunnel of the process.
    static void SetDefaultHostKeyHandler(THostKeyHandler handler);

    /// Opens the session and the local forward; closes whatever was open first. Throws ESSHError.
    void Connect();
    /// Stops the forward and closes the session; harmless when nothing is open.
    void Disconnect();
    bool Connected() const;

    /// The host-key store in use.
    std::string HostKeyStoreFile() const;

private:
    class TSession;
    class TForwarder;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TForwarder> FForwarder;
};

/// An owned POSIX file descriptor (-1 when empty), closed on destruction.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() { Reset(); }
    TFd(TFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.FFd, -1));
        }
        return *this;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    explicit operator bool() const { return FFd >= 0; }
    /// Closes the descriptor held and takes `fd` instead.
    void Reset(int fd = -1);

private:
    int FFd = -1;
};

/// Opens a listening socket on 127.0.0.1 at the first free port from `port` on, trying twenty
/// ports; `port` is left at the port used (or at the last one tried). Returns the socket; throws
/// ESSHError "Can not use SSH tunneling: bing listen port error." when all twenty are busy.
TFd OpenLocalListener(int& port);

} // namespace kestrin
