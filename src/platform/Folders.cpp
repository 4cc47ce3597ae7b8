#include "platform/Folders.h"

#include "platform/TextConv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {

namespace {

std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string XdgHome(const char* variable, const char* fallbackUnderHome) {
    std::string dir = EnvOrEmpty(variable);
    // The XDG rules ignore relative paths.
    if (!dir.empty() && dir.front() == '/') {
        return dir;
    }
    const std::string home = EnvOrEmpty("HOME");
    return home.empty() ? std::string() : home + "/" + fallbackUnderHome;
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

} // namespace

std::string UserDataHome() {
    return XdgHome("XDG_DATA_HOME", ".local/share");
}

std::string UserConfigHome() {
    return XdgHome("XDG_CONFIG_HOME", ".config");
}

std::string XdgDocumentsFolder() {
    const std::string home = EnvOrEmpty("HOME");
    if (home.empty()) {
        return {};
    }
    // user-dirs.dirs holds shell assignments such as XDG_DOCUMENTS_DIR="$HOME/Documents".
    std::ifstream dirs(UserConfigHome() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        std::string_view text = TrimView(line);
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
        if (text.substr(0, key.size()) != key) {
            continue;
        }
        text.remove_prefix(key.size());
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            text = text.substr(1, text.size() - 2);
        }
        std::string value(text);
        if (value.rfind("$HOME", 0) == 0) {
            value = home + value.substr(5);
        }
        while (value.size() > 1 && value.back() == '/') {
            value.pop_back();
        }
        // A documents folder set to the home folder itself means "none" by the XDG rules.
        if (!value.empty() && value.front() == '/' && value != home) {
            return value;
        }
    }
    return home + "/Documents";
}

std::string ChildPathIgnoringCase(const std::string& parent, std::string_view name) {
    const std::string exact = parent + "/" + std::string(name);
    struct stat st {};
    if (::stat(exact.c_str(), &st) == 0) {
        return exact;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(parent.c_str()), &::closedir);
    if (!dir) {
        return exact;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (SameTextAscii(entry->d_name, name)) {
            return parent + "/" + entry->d_name;
        }
    }
    return exact;
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const auto slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash != std::string::npos && slash > 0 && !ForceDirectories(path.substr(0, slash))) {
        return false;
    }
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot open file \"" + path + "\". " + ErrnoText(errno));
    }
    std::string content;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size > 0) {
        content.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(content.data(), size);
    }
    if (in.bad()) {
        throw std::runtime_error("Cannot read file \"" + path + "\".");
    }
    return content;
}

void WriteFileAtomically(const std::string& path, std::string_view content, mode_t newFileMode) {
    mode_t mode = newFileMode;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    }
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        throw std::runtime_error("Cannot create file \"" + path + "\". " + ErrnoText(errno));
    }
    bool ok = ::fchmod(fd, mode) == 0;
    const char* data = content.data();
    std::size_t left = content.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        if (ok) {
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    const int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int failure = ok ? errno : err;
        ::unlink(temp.c_str());
        throw std::runtime_error("Cannot write file \"" + path + "\". " + ErrnoText(failure));
    }
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

/// Copies `source` into a new file `target` (never an existing one), then removes `source`.
bool CopyThenRemove(const std::string& source, const std::string& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // The new file keeps the source's permissions, whatever the umask.
    bool ok = ::fchmod(out, st.st_mode & 07777) == 0;
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    // Only the target created above is ever removed; the source stays until its copy is complete.
    if (!ok || ::unlink(source.c_str()) != 0) {
        ::unlink(target.c_str());
        return false;
    }
    return true;
}

} // namespace

bool MoveFileNoReplace(const std::string& source, const std::string& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace rename: a hard link fails on an existing target too.
        if (::link(source.c_str(), target.c_str()) == 0) {
            if (::unlink(source.c_str()) == 0) {
                return true;
            }
            ::unlink(target.c_str());
            return false;
        }
        err = errno;
    }
    return err == EXDEV && CopyThenRemove(source, target);
}

std::string ExtractFileExt(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    const auto slash = fileName.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return std::string(fileName.substr(dot));
}

} // namespace kestrin
