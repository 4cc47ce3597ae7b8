#include "pgaccess/SSHForwarder.h"

#include "app/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kestrin {

namespace {

constexpr int PortTries = 20;

// A listening socket on 127.0.0.1:port, or -1 when the port is taken (or cannot be used).
int TryListen(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // Lets a port whose last connection is in TIME_WAIT be used again; a listening socket on the
    // port still makes bind() fail.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (port <= 0 || port > 65535 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool ChannelWriteAll(ssh_channel channel, const char* data, std::size_t size) {
    while (size > 0) {
        const int written = ssh_channel_write(channel, data, static_cast<uint32_t>(size));
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// One relayed connection: the accepted local socket and its channel.
struct TRelay {
    int Socket = -1;
    ssh_channel Channel = nullptr;
    bool Done = false;

    void Close() {
        if (Channel) {
            if (ssh_channel_is_open(Channel)) {
                ssh_channel_send_eof(Channel);
                ssh_channel_close(Channel);
            }
            ssh_channel_free(Channel);
            Channel = nullptr;
        }
        if (Socket >= 0) {
            ::close(Socket);
            Socket = -1;
        }
        Done = true;
    }
};

constexpr std::size_t BufferSize = 32 * 1024;

} // namespace

int OpenLocalListener(int& port) {
    for (int i = 0; i < PortTries; ++i) {
        if (i > 0) {
            ++port;
        }
        const int fd = TryListen(port);
        if (fd >= 0) {
            return fd;
        }
        Global().Debug("SSH tunnel: local port " + std::to_string(port) + " is busy.");
    }
    throw ESSHError("Can not use SSH tunneling: bing listen port error.");
}

TSSHConnection::TForwarder::TForwarder(ssh_session session, int listener, std::string remoteHost,
                                       int remotePort, int localPort)
    : FSession(session), FListener(listener), FRemoteHost(std::move(remoteHost)), FRemotePort(remotePort),
      FLocalPort(localPort) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(FListener);
        throw ESSHError("Can not use SSH tunneling: cannot create the forwarder's wake-up pipe.");
    }
    FWakeRead = pipeFds[0];
    FWakeWrite = pipeFds[1];
    FThread = std::thread([this] { Run(); });
}

TSSHConnection::TForwarder::~TForwarder() {
    FStop = true;
    const char byte = 1;
    static_cast<void>(::write(FWakeWrite, &byte, 1));
    if (FThread.joinable()) {
        FThread.join();
    }
    ::close(FWakeRead);
    ::close(FWakeWrite);
    ::close(FListener);
}

void TSSHConnection::TForwarder::Run() {
    std::vector<TRelay> relays;
    std::vector<char> buffer(BufferSize);
    while (!FStop) {
        std::erase_if(relays, [](const TRelay& r) { return r.Done; });
        // Channel data libssh has received (or can read without waiting) goes to the local sockets.
        bool pending = false;
        for (auto& relay : relays) {
            const int n = ssh_channel_read_nonblocking(relay.Channel, buffer.data(), BufferSize, 0);
            if (n > 0) {
                pending = true;
                if (!SendAll(relay.Socket, buffer.data(), static_cast<std::size_t>(n))) {
                    relay.Close();
                }
            } else if (n == SSH_ERROR || ssh_channel_is_eof(relay.Channel) ||
                       ssh_channel_is_closed(relay.Channel)) {
                relay.Close();
            }
        }
        std::erase_if(relays, [](const TRelay& r) { return r.Done; });
        std::vector<pollfd> fds;
        fds.push_back({FWakeRead, POLLIN, 0});
        fds.push_back({FListener, POLLIN, 0});
        if (!relays.empty()) {
            fds.push_back({ssh_get_fd(FSession), POLLIN, 0});
        }
        for (const auto& relay : relays) {
            fds.push_back({relay.Socket, POLLIN, 0});
        }
        const int ready = ::poll(fds.data(), fds.size(), pending ? 0 : 1000);
        if (ready < 0 && errno != EINTR) {
            Global().Error("SSH tunnel: poll failed: " + std::to_string(errno));
            break;
        }
        if (ready <= 0 || (fds[0].revents & POLLIN)) {
            continue;
        }
        const std::size_t firstRelay = relays.empty() ? 2 : 3;
        for (std::size_t i = 0; i < relays.size(); ++i) {
            if (!(fds[firstRelay + i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            const ssize_t n = ::recv(relays[i].Socket, buffer.data(), BufferSize, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0 || !ChannelWriteAll(relays[i].Channel, buffer.data(), static_cast<std::size_t>(n))) {
                relays[i].Close();
            }
        }
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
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
                ::close(client);
                if (!ssh_is_connected(FSession)) {
                    break;
                }
                continue;
            }
            relays.push_back({client, channel, false});
        }
    }
    for (auto& relay : relays) {
        relay.Close();
    }
    FRunning = false;
}

} // namespace kestrin
