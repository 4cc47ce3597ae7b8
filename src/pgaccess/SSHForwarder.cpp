#include "pgaccess/SSHForwarder.h"

#include "app/Log.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <libssh/server.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kestrin {

namespace {

constexpr int PortTries = 20;
constexpr std::size_t BufferSize = 32 * 1024;
// Data one direction of a relay holds at most before its source is no longer read.
constexpr std::size_t PendingLimit = 256 * 1024;
// Seconds between keep-alive requests on the session: they keep an idle tunnel from being
// dropped by the server or a firewall, and a session whose server is gone fails on them.
constexpr auto KeepAliveInterval = std::chrono::seconds(30);
// Seconds after which unanswered data makes the session's socket fail, so that a server that
// vanished without closing the connection is noticed.
constexpr unsigned SocketUserTimeoutMs = 60 * 1000;

// A listening socket on 127.0.0.1:port, or an empty one when the port is taken (or cannot be used).
TFd TryListen(int port) {
    TFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        return fd;
    }
    // Lets a port whose last connection is in TIME_WAIT be used again; a listening socket on the
    // port still makes bind() fail.
    const int on = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (port <= 0 || port > 65535 || ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd.Get(), 16) != 0) {
        fd.Reset();
    }
    return fd;
}

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// One relayed connection: the accepted local socket, its channel and the data on its way.
class TRelay {
public:
    TRelay(TFd socket, ssh_channel channel) : FSocket(std::move(socket)), FChannel(channel) {}
    ~TRelay() { Close(); }
    TRelay(const TRelay&) = delete;
    TRelay& operator=(const TRelay&) = delete;

    bool Done() const { return !FChannel; }
    int Socket() const { return FSocket.Get(); }
    /// Whether the channel may be read (the local client has taken enough of what came before)
    /// and can still bring data; reading it also processes what the session received.
    bool ReadsChannel() const {
        return !Done() && FToLocal.size() < PendingLimit && !ssh_channel_is_eof(FChannel) &&
               !ssh_channel_is_closed(FChannel);
    }

    /// Moves what can move without waiting: channel data to the client, client data into the
    /// channel's window. True when anything moved.
    bool Pump(std::vector<char>& buffer) {
        bool moved = false;
        if (ReadsChannel()) {
            const auto want = static_cast<uint32_t>(std::min(buffer.size(), PendingLimit - FToLocal.size()));
            const int n = ssh_channel_read_nonblocking(FChannel, buffer.data(), want, 0);
            if (n == SSH_ERROR) {
                Close();
                return true;
            }
            if (n > 0) {
                FToLocal.append(buffer.data(), static_cast<std::size_t>(n));
                moved = true;
            }
        }
        if (!FToLocal.empty()) {
            const ssize_t sent =
                ::send(Socket(), FToLocal.data(), FToLocal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                FToLocal.erase(0, static_cast<std::size_t>(sent));
                moved = true;
            } else if (sent < 0 && !WouldBlock(errno)) {
                Close();
                return true;
            }
        }
        if (FToLocal.empty() && (ssh_channel_is_eof(FChannel) || ssh_channel_is_closed(FChannel))) {
            Close();
            return true;
        }
        // Never more than the window: a full window would make the write wait for the far side.
        const std::size_t window = ssh_channel_window_size(FChannel);
        if (!FToRemote.empty() && window > 0) {
            const std::size_t size = std::min({FToRemote.size(), window, BufferSize});
            const int written = ssh_channel_write(FChannel, FToRemote.data(), static_cast<uint32_t>(size));
            if (written == SSH_ERROR) {
                Close();
                return true;
            }
            if (written > 0) {
                FToRemote.erase(0, static_cast<std::size_t>(written));
                moved = true;
            }
        }
        if (FLocalEof && FToRemote.empty()) {
            Close();
            return true;
        }
        return moved;
    }

    /// The poll events the local socket waits for.
    short LocalEvents() const {
        short events = 0;
        if (!FLocalEof && FToRemote.size() < PendingLimit) {
            events |= POLLIN;
        }
        if (!FToLocal.empty()) {
            events |= POLLOUT;
        }
        return events;
    }

    /// Takes what the local client sent, after poll reported `revents` for its socket.
    void ReadLocal(short revents, std::vector<char>& buffer) {
        if (Done()) {
            return;
        }
        if ((revents & POLLERR) || ((revents & POLLHUP) && !(revents & POLLIN))) {
            Close();
            return;
        }
        if (!(revents & POLLIN) || FLocalEof || FToRemote.size() >= PendingLimit) {
            return;
        }
        const ssize_t n = ::recv(Socket(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
            FToRemote.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0) {
            FLocalEof = true;
        } else if (!WouldBlock(errno)) {
            Close();
        }
    }

    void Close() {
        if (FChannel) {
            if (ssh_channel_is_open(FChannel)) {
                ssh_channel_send_eof(FChannel);
                ssh_channel_close(FChannel);
            }
            ssh_channel_free(FChannel);
            FChannel = nullptr;
        }
        FSocket.Reset();
    }

private:
    TFd FSocket;
    ssh_channel FChannel;
    std::string FToLocal;  // read from the channel, not yet taken by the local client
    std::string FToRemote; // sent by the local client, not yet written to the channel
    bool FLocalEof = false;
};

} // namespace

void TFd::Reset(int fd) {
    if (FFd >= 0) {
        ::close(FFd);
    }
    FFd = fd;
}

TFd OpenLocalListener(int& port) {
    for (int i = 0; i < PortTries; ++i) {
        if (i > 0) {
            ++port;
        }
        TFd fd = TryListen(port);
        if (fd) {
            return fd;
        }
        Global().Debug("SSH tunnel: local port " + std::to_string(port) + " is busy.");
    }
    throw ESSHError("Can not use SSH tunneling: bing listen port error.");
}

TSSHConnection::TForwarder::TForwarder(ssh_session session, TFd listener, std::string remoteHost,
                                       int remotePort, int localPort)
    : FSession(session), FListener(std::move(listener)), FRemoteHost(std::move(remoteHost)),
      FRemotePort(remotePort), FLocalPort(localPort) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw ESSHError("Can not use SSH tunneling: cannot create the forwarder's wake-up pipe.");
    }
    FWakeRead.Reset(pipeFds[0]);
    FWakeWrite.Reset(pipeFds[1]);
    FThread = std::thread([this] { Run(); });
}

TSSHConnection::TForwarder::~TForwarder() {
    FStop = true;
    const char byte = 1;
    static_cast<void>(::write(FWakeWrite.Get(), &byte, 1));
    if (FThread.joinable()) {
        FThread.join();
    }
}

namespace {

// Lets a connection whose far end vanished (no reset, no answer) fail within a minute instead of
// the system's quarter of an hour.
void SetSocketTimeouts(int fd) {
    const int on = 1;
    const int idle = 30;
    const int interval = 10;
    const int count = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &SocketUserTimeoutMs, sizeof SocketUserTimeoutMs);
}

struct TEventDeleter {
    void operator()(ssh_event event) const { ssh_event_free(event); }
};

} // namespace

bool TSSHConnection::TForwarder::SessionAlive() const {
    return ssh_is_connected(FSession) != 0 && ssh_get_fd(FSession) != SSH_INVALID_SOCKET &&
           (ssh_get_status(FSession) & (SSH_CLOSED | SSH_CLOSED_ERROR)) == 0;
}

void TSSHConnection::TForwarder::Run() {
    std::vector<std::unique_ptr<TRelay>> relays;
    std::vector<char> buffer(BufferSize);
    std::vector<pollfd> fds;
    SetSocketTimeouts(ssh_get_fd(FSession));
    // While no relay reads the session, this event takes what the server sends (keep-alive
    // answers, its own requests, the end of the connection).
    std::unique_ptr<ssh_event_struct, TEventDeleter> idle(ssh_event_new());
    const bool idleEvents = idle && ssh_event_add_session(idle.get(), FSession) == SSH_OK;
    auto lastKeepAlive = std::chrono::steady_clock::now();
    while (!FStop) {
        bool moved = false;
        for (auto& relay : relays) {
            moved = relay->Pump(buffer) || moved;
        }
        std::erase_if(relays, [](const auto& r) { return r->Done(); });
        if (!SessionAlive()) {
            break;
        }
        if (std::chrono::steady_clock::now() - lastKeepAlive >= KeepAliveInterval) {
            lastKeepAlive = std::chrono::steady_clock::now();
            ssh_send_keepalive(FSession);
            if (!SessionAlive()) {
                break;
            }
        }
        fds.clear();
        fds.push_back({FWakeRead.Get(), POLLIN, 0});
        fds.push_back({FListener.Get(), POLLIN, 0});
        // The session is read only for relays that take channel data, or when there is no relay
        // at all: a relay whose client has stopped reading waits for its socket instead of
        // spinning on data it may not take.
        const bool readsChannel =
            std::any_of(relays.begin(), relays.end(), [](const auto& r) { return r->ReadsChannel(); });
        const bool watchSession = readsChannel || (relays.empty() && idleEvents);
        fds.push_back({watchSession ? ssh_get_fd(FSession) : -1, POLLIN, 0});
        for (const auto& relay : relays) {
            fds.push_back({relay->Socket(), relay->LocalEvents(), 0});
        }
        const int ready = ::poll(fds.data(), fds.size(), moved ? 0 : 1000);
        if (ready < 0 && errno != EINTR) {
            Global().Error("SSH tunnel: poll failed: " + std::to_string(errno));
            break;
        }
        if (ready <= 0 || (fds[0].revents & POLLIN)) {
            continue;
        }
        if (relays.empty() && idleEvents && fds[2].revents != 0) {
            ssh_event_dopoll(idle.get(), 0);
            if (!SessionAlive()) {
                break;
            }
        }
        constexpr std::size_t firstRelay = 3;
        for (std::size_t i = 0; i < relays.size(); ++i) {
            relays[i]->ReadLocal(fds[firstRelay + i].revents, buffer);
        }
        if (fds[1].revents & POLLIN) {
            TFd client(::accept4(FListener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!client) {
                continue;
            }
            ssh_channel channel = ssh_channel_new(FSession);
            if (!channel || ssh_channel_open_forward(channel, FRemoteHost.c_str(), FRemotePort, "127.0.0.1",
                                                     FLocalPort) != SSH_OK) {
                Global().Error("SSH tunnel: cannot open a channel to " + FRemoteHost + ":" +
                               std::to_string(FRemotePort) + ": " + ssh_get_error(FSession));
                if (channel) {
                    ssh_channel_free(channel);
                }
                if (!SessionAlive()) {
                    break;
                }
                continue;
            }
            relays.push_back(std::make_unique<TRelay>(std::move(client), channel));
        }
    }
    if (!FStop) {
        Global().Error(std::string("SSH tunnel: the SSH session was lost: ") + ssh_get_error(FSession));
        // Nothing serves the port any more: a client is refused at once instead of waiting for its
        // connect timeout.
        FListener.Reset();
    }
    relays.clear();
    if (idleEvents) {
        ssh_event_remove_session(idle.get(), FSession);
    }
    FRunning = false;
}

} // namespace kestrin
