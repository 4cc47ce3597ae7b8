#pragma once
// Per-user folders and small file helpers standing in for the desktop platform's special folders.

#include <string>
#include <string_view>
#include <sys/types.h>

namespace kestrin {

/// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither is known. No trailing slash.
std::string UserDataHome();

/// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither is known. No trailing slash.
std::string UserConfigHome();

/// The XDG documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs, else $HOME/Documents),
/// without a trailing slash; empty when the home folder is unknown.
std::string XdgDocumentsFolder();

/// `parent` + "/" + the name of an existing entry of `parent` that matches `name` without regard
/// to letter case, else `parent` + "/" + `name`. Folder names of the program are matched the way
/// the desktop platform it came from matches them, so "kestrin" and "Kestrin" name one folder.
std::string ChildPathIgnoringCase(const std::string& parent, std::string_view name);

/// Creates the folder and its parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

/// Whole file as bytes; throws std::runtime_error naming the file when it cannot be read.
std::string ReadWholeFile(const std::string& path);

/// The file a path finally names: symbolic links are followed (also a last one that dangles);
/// the path itself when it is no link.
std::string ResolveLinks(const std::string& path);

/// Replaces the content of the file `path` names (through symbolic links) with a temporary file
/// and a rename, so a reader never sees a half-written file and a crash leaves the old or the new
/// file: the new content and then its folder are flushed to disk. A new file gets `newFileMode`;
/// an existing one keeps its mode, owner and group. A file with further hard links, or one whose
/// owner this process cannot give back, is rewritten in place instead, so that every name keeps
/// seeing it. Throws std::runtime_error naming the file on failure.
void WriteFileAtomically(const std::string& path, std::string_view content, mode_t newFileMode = 0644);

/// Exclusive hold on a file for a read-modify-write: an flock on the file + ".lock" beside the
/// file it names (links followed) keeps other processes out, a mutex other threads. Holds nest
/// within one thread. When the lock file cannot be made (a read-only folder) only threads are
/// kept out: a write there fails anyway.
class TFileLock {
public:
    explicit TFileLock(const std::string& path);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    struct TEntry;
    TEntry* FEntry;
};

/// True when a regular file (or a link to one) exists at `path`.
bool FileExists(const std::string& path);

/// Moves a file to `target` unless something already exists there, which is never replaced (also
/// not one that appears while the move runs). Across file systems the file is copied into a newly
/// created target and the source removed afterwards. False when the file was not moved; the
/// source is then left in place.
bool MoveFileNoReplace(const std::string& source, const std::string& target);

/// The extension of a file name: from its last "." after the last "/", the dot included; empty
/// when there is none ("*.csv" gives ".csv", ".DS_Store" gives itself, "/a.b/name" nothing).
std::string ExtractFileExt(std::string_view fileName);

} // namespace kestrin
