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
/// stopped and joined it.
class TSSHConnection::TForwarder {
public:
    /// Takes over the listening socket; the session is borrowed.
    TForwarder(ssh_session session, int listener, std::string remoteHost, int remotePort, int localPort);
    ~TForwarder();
    TForwarder(const TForwarder&) = delete;
    TForwarder& operator=(const TForwarder&) = delete;
    /// False once the thread has ended (stopped, or the session was lost).
    bool Running() const { return FRunning; }

private:
    void Run();

    ssh_session FSession;
    int FListener;
    std::string FRemoteHost;
    int FRemotePort;
    int FLocalPort;
    /// Written to by the destructor to wake the thread out of poll().
    int FWakeRead = -1;
    int FWakeWrite = -1;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FRunning{true};
    std::thread FThread;
};

} // namespace kestrin
