/*
 * Finds the user's XDG folders from the environment and user-dirs.dirs, and does the program's
 * file work: creating folder chains, reading whole files and resolving symbolic links. It also
 * replaces file content so that readers see either the old or the new text, moves files without
 * overwriting, and serializes access to a file between threads and processes. WriteFileAtomically
 * and TFileLock both resolve links first, so they act on the final target and on the temporary or
 * .lock file beside it, not on the link.
 */
#include "platform/Folders.h"

#include "platform/TextConv.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {

namespace {

std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A variable that is set but relative counts as unset: XDG_DATA_HOME=data with HOME=/home/u gives
// /home/u/.local/share. Without HOME the result is empty.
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
    // The first XDG_DOCUMENTS_DIR line that yields an absolute path other than home wins. An
    // unreadable file, or no such line, falls back to HOME/Documents.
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
        // Only a leading "$HOME" is expanded: "$HOME/Docs" becomes home + "/Docs".
        if (value.rfind("$HOME", 0) == 0) {
            value = home + value.substr(5);
        }
        // Trailing slashes are removed so that "$HOME/" compares equal to home; a lone "/" is
        // kept.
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
    // An existing exact name is preferred. Otherwise the first directory entry that matches
    // ignoring ASCII case is used. The exact path is returned when nothing matches or the folder
    // cannot be read.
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
    // The search for the parent's slash starts before the last character, so in "a/b/" the
    // trailing slash is skipped and the parent is "a". In "/x" the only slash is at 0, so there is
    // no parent to create.
    const auto slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash != std::string::npos && slash > 0 && !ForceDirectories(path.substr(0, slash))) {
        return false;
    }
    // EEXIST covers a folder made meanwhile by another process; the final stat still rejects a
    // non-folder of that name.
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
    // The size comes from seeking to the end; an empty file, or one whose size cannot be told,
    // gives an empty string without a read.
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

std::string ResolveLinks(const std::string& path) {
    std::string current = path;
    // As many links as the kernel follows; a longer chain fails when the file is opened.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        std::string target(PATH_MAX, '\0');
        // readlink gives no terminator; the count n sizes the result.
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0) {
            break;
        }
        target.resize(static_cast<std::size_t>(n));
        // A relative target is relative to the link's folder: a link /etc/a pointing to "b"
        // resolves to /etc/b.
        if (target.front() != '/') {
            const auto slash = current.rfind('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
        }
        current = std::move(target);
    }
    return current;
}

namespace {

bool WriteAll(int fd, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        // An interrupted write is retried and a partial one advances the pointer; a zero or failed
        // write ends the loop with false.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void SyncFolderOf(const std::string& file) {
    const auto slash = file.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/", and "/x/a.txt" gives "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Some file systems cannot flush a folder; the rename is then as durable as they make it.
        ::fsync(fd);
        ::close(fd);
    }
}

/// Overwrites the file itself, which keeps its inode: every hard link and the owner stay.
void RewriteInPlace(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("Cannot write file \"" + path + "\". " + ErrnoText(errno));
    }
    bool ok =
        WriteAll(fd, content) && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0;
    // errno is saved before close, which may change it, so the message names the first failure.
    const int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        throw std::runtime_error("Cannot write file \"" + path + "\". " + ErrnoText(err));
    }
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view content, mode_t newFileMode) {
    const std::string target = ResolveLinks(path);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // A file with more than one hard link is rewritten in place, since renaming a new file over it
    // would detach it from its other links.
    if (exists && S_ISREG(st.st_mode) && st.st_nlink > 1) {
        RewriteInPlace(target, content);
        return;
    }
    // mkstemp fills in the XXXXXX and creates the file exclusively beside the target, on the same
    // file system, so the final rename replaces the target in one step.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        throw std::runtime_error("Cannot create file \"" + path + "\". " + ErrnoText(errno));
    }
    if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Only the file itself keeps its owner then (a root run writing a user's file is not
        // this case: root can give the owner back).
        ::close(fd);
        ::unlink(temp.c_str());
        RewriteInPlace(target, content);
        return;
    }
    // After the owner: a change of owner clears the set-id bits.
    bool ok = ::fchmod(fd, exists ? st.st_mode & 07777 : newFileMode) == 0 && WriteAll(fd, content) &&
              ::fsync(fd) == 0;
    // The new file takes the old file's mode, e.g. 0640, so replacing it does not widen access; a
    // file that did not exist gets newFileMode.
    const int err = errno;
    ok = (::close(fd) == 0) && ok;
    // On a failed write or rename, the temporary file is removed and the target is left as it was.
    // failure uses the rename's errno when writing succeeded.
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        const int failure = ok ? errno : err;
        ::unlink(temp.c_str());
        throw std::runtime_error("Cannot write file \"" + path + "\". " + ErrnoText(failure));
    }
    // Flushing the folder makes the rename itself persist.
    SyncFolderOf(target);
}

// One entry per resolved path, shared by all TFileLock objects for it. Mutex serializes this
// process's threads, Fd holds the flock against other processes, and Depth counts nested holds by
// the owning thread.
struct TFileLock::TEntry {
    std::recursive_mutex Mutex;
    int Fd = -1;
    int Depth = 0;
};

TFileLock::TFileLock(const std::string& path) {
    static std::mutex registryLock;
    // Entries are never removed, so the pointer kept in FEntry stays valid for the object's whole
    // life.
    static std::map<std::string, std::unique_ptr<TEntry>> registry;
    const std::string target = ResolveLinks(path);
    {
        const std::lock_guard<std::mutex> guard(registryLock);
        auto& entry = registry[target];
        if (!entry) {
            entry = std::make_unique<TEntry>();
        }
        FEntry = entry.get();
    }
    // The mutex is recursive, so one thread may nest locks on a file; only the outermost hold
    // normally opens and flocks the lock file.
    FEntry->Mutex.lock();
    // Also a nested hold takes the flock when the outer one could not (its folder was missing).
    if (FEntry->Depth++ == 0 || FEntry->Fd < 0) {
        const std::string lockFile = target + ".lock";
        // O_NOFOLLOW refuses a symbolic link at the lock file's name. When the open fails, Fd
        // stays negative and only the in-process mutex guards the file.
        FEntry->Fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        // The wait for the flock is retried when a signal interrupts it.
        while (FEntry->Fd >= 0 && ::flock(FEntry->Fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

TFileLock::~TFileLock() {
    // The last hold closes the lock file before the mutex is released, so no other thread opens a
    // new one while the old is still held.
    if (--FEntry->Depth == 0 && FEntry->Fd >= 0) {
        ::close(FEntry->Fd); // releases the flock
        FEntry->Fd = -1;
    }
    FEntry->Mutex.unlock();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // Folders and other non-regular files count as absent.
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
    // O_EXCL makes the open fail when the target exists, so no file is overwritten.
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
        // Writes the chunk in as many calls as needed; a zero-length or failed write ends the copy
        // as a failure.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    // fsync and close run even after a failed copy, so the descriptor is always released.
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
    // RENAME_NOREPLACE fails with EEXIST on an existing target, which ends the function with false
    // below.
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
    // Across file systems (EXDEV), neither rename nor link works, so the data is copied; any other
    // error returns false.
    return err == EXDEV && CopyThenRemove(source, target);
}

std::string ExtractFileExt(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    const auto slash = fileName.rfind('/');
    // A dot counts only inside the last path part: "dir.d/file" has no extension, and "a.tar.gz"
    // gives ".gz", dot included.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return std::string(fileName.substr(dot));
}

} // namespace kestrin
