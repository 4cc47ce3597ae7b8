#pragma once
// Lists the files of a folder session: the files of a folder that match a mask, optionally those
// of its subfolders too.

#include "platform/Folders.h"

#include <atomic>
#include <string>
#include <vector>

namespace kestrin {

/// Collects matching files depth first, a folder's own files before those of its subfolders.
/// Directory entries are taken in name order, so the result does not depend on the file system.
/// Every entry that is not a folder, pipe, socket or device counts as a file, also one that cannot
/// be read (a link to nothing): it fails later as its own item instead of vanishing from the list.
/// The session's own files are never data: those named in SkipFiles, and the bad-row file of any
/// file of the same folder (the name the bad-row writer gives it, see BadRowFileName).
class TFolderScanner {
public:
    /// The folder to scan, ending in "/".
    std::string Folder;
    /// File mask such as "*.csv"; its extension must equal a file's extension exactly (letter
    /// case included) unless it is ".*".
    std::string Mask;
    bool IncludeSubFolders = false;
    /// Lets an empty file be FirstFile.
    bool AllowEmptyFirstFile = false;
    /// Files that are never listed: the session file and log files of the session that scans.
    std::vector<std::string> SkipFiles;
    /// Borrowed; once it is set, Scan goes into no further folder (a window's Stop while a large
    /// tree is scanned on another thread). The result then holds what was found so far.
    const std::atomic<bool>* StopFlag = nullptr;

    int FileCount = 0;
    /// The first taken file that is not empty; empty when there is none.
    std::string FirstFile;
    /// Full paths in scan order.
    std::vector<std::string> Files;

    /// Forgets the last scan's result.
    void Clear();
    /// Adds the files of Folder (and its subfolders) to the result.
    void Scan();

    /// Whether a file name matches a mask of "*" and "?" wildcards, ignoring ASCII letter case.
    static bool MatchesMask(const std::string& name, const std::string& mask);
    /// The name of the bad-row file that a run writes for a source file of this name: the name
    /// without extension + "_bad" + ".csv" for ".txt", ".xls" and ".xlsx", else ".txt".
    static std::string BadRowFileName(const std::string& name);

private:
    void ScanFolder(const std::string& folder, std::vector<std::string>& visited);
    bool IsSkipped(const std::string& path) const;
};

} // namespace kestrin
