/*
 * Runs a child program with three close-on-exec pipes for its standard streams, writing the given
 * input while reading its output and errors in one poll loop, then reaps it and reports its exit
 * code. TFd closes each pipe end on every return or throw, and ArgvOf builds the null-terminated
 * array that execvp needs. StartDetachedShell forks twice instead, so the shell outlives the
 * caller and nothing has to wait for it.
 */
#include "tasks/ProcessRun.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrin {
namespace {

// Owns one descriptor, -1 when there is none. Close may be called more than once, and the poll
// loop reads -1 as a stream that is finished.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    void Close() {
        if (FFd >= 0) {
            ::close(FFd);
        }
        FFd = -1;
    }

private:
    int FFd = -1;
};

// The pointers borrow from the strings of argv, so argv must outlive the returned vector.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const auto& a : argv) {
        out.push_back(const_cast<char*>(a.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

TProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input) {
    TProcessResult result;
    // An empty argv starts nothing and yields exit code -1 with no output.
    if (argv.empty()) {
        return result;
    }
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        throw std::runtime_error("Cannot start " + argv[0]);
    }
    TFd inRead(in[0]), inWrite(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("Cannot start " + argv[0]);
    }
    TFd outRead(out[0]), outWrite(out[1]);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("Cannot start " + argv[0]);
    }
    TFd errRead(err[0]), errWrite(err[1]);
    std::vector<char*> args = ArgvOf(argv);
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("Cannot start " + argv[0]);
    }
    // dup2 gives the child copies without close-on-exec, while all six original pipe ends close at
    // exec. If exec fails, the child exits with 127.
    if (pid == 0) {
        ::dup2(inRead.Get(), 0);
        ::dup2(outWrite.Get(), 1);
        ::dup2(errWrite.Get(), 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    // The parent drops the child's ends so that its reads see end of file once the child exits and
    // closes its own.
    inRead.Close();
    outWrite.Close();
    errWrite.Close();
    // Feed and drain together so that neither side blocks on a full pipe.
    std::size_t written = 0;
    // With no input, closing at once gives the child end of file on its standard input straight
    // away.
    if (input.empty()) {
        inWrite.Close();
    }
    char buffer[4096];
    for (;;) {
        pollfd fds[3];
        nfds_t n = 0;
        fds[n++] = {outRead.Get(), POLLIN, 0};
        fds[n++] = {errRead.Get(), POLLIN, 0};
        if (inWrite.Get() >= 0) {
            fds[n++] = {inWrite.Get(), POLLOUT, 0};
        }
        // The loop ends only when both output pipes have reached end of file and the input is
        // fully written or given up. poll skips entries whose descriptor is -1.
        if (outRead.Get() < 0 && errRead.Get() < 0 && inWrite.Get() < 0) {
            break;
        }
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == inWrite.Get()) {
                const ssize_t w = ::write(inWrite.Get(), input.data() + written, input.size() - written);
                if (w > 0) {
                    written += static_cast<std::size_t>(w);
                }
                // A failed write gives up the rest of the input; closing the pipe gives the child
                // end of file.
                if (w < 0 || written == input.size()) {
                    inWrite.Close();
                }
                continue;
            }
            TFd& source = fds[i].fd == outRead.Get() ? outRead : errRead;
            std::string& target = fds[i].fd == outRead.Get() ? result.Output : result.Errors;
            const ssize_t r = ::read(source.Get(), buffer, sizeof buffer);
            if (r > 0) {
                target.append(buffer, static_cast<std::size_t>(r));
            } else if (r == 0 || errno != EINTR) {
                source.Close();
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports -1.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void StartDetachedShell(const std::string& command) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("Cannot start the task");
    }
    if (pid == 0) {
        // A grandchild that init adopts, so nothing here has to reap it.
        ::setsid();
        // The intermediate child exits at once and is reaped by the parent below.
        if (::fork() != 0) {
            ::_exit(0);
        }
        // The shell gets /dev/null for all three standard streams.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace kestrin
