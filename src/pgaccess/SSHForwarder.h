#pragma once
// Internals of TSSHConnection: the libssh session and the forwarder thread.

#include "pgaccess/SSHConnection.h"

#include <atomic>
#include <libssh/libssh.h>
#include <string>
#include <thread>

namespace kestrin {

/// Owns one libssh session; disconnects and frees it on destruction.
class TSSHConnection::TSession {
public:
    TSession();
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;
    ssh_session Handle() const { return FHandle; }

private:
    ssh_session FHandle;
};

/// Accepts connections on the local listener and relays each through its own direct-tcpip
/// channel. After Start only the forwarder thread touches the session, until the destructor has
/// stopped and joined it. The thread never blocks on a local client: local sockets are
/// non-blocking and each relay keeps what its client has not taken yet (bounded; the channel is
/// not read further while it is full), and data for the channel is written only as far as the
/// channel's window allows.
class TSSHConnection::TForwarder {
public:
    /// Takes over the listening socket; the session is borrowed.
    TForwarder(ssh_session session, TFd listener, std::string remoteHost, int remotePort, int localPort);
    ~TForwarder();
    TForwarder(const TForwarder&) = delete;
    TForwarder& operator=(const TForwarder&) = delete;
    /// False once the thread has ended (stopped, or the session was lost: a failed channel, a
    /// keep-alive that could not be sent, the server closing the connection).
    bool Running() const { return FRunning; }

private:
    void Run();
    /// False once the session's connection has failed or was closed by the server.
    bool SessionAlive() const;

    ssh_session FSession;
    TFd FListener;
    std::string FRemoteHost;
    int FRemotePort;
    int FLocalPort;
    /// Written to by the destructor to wake the thread out of poll().
    TFd FWakeRead;
    TFd FWakeWrite;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FRunning{true};
    std::thread FThread;
};

} // namespace kestrin
