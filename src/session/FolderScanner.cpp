#include "session/FolderScanner.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace kestrin {

namespace fs = std::filesystem;

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// The entries of a folder in name order; an unreadable folder has none.
std::vector<fs::directory_entry> SortedEntries(const std::string& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        return entries;
    }
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            break;
        }
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename().string() < b.path().filename().string();
    });
    return entries;
}

/// Whether an entry is listed as a file: anything but a folder and the special files that would
/// block a reader or make no sense as text (pipes, sockets, devices). An entry whose type cannot be
/// read (a link to nothing, no access) is listed, so that its failure is reported with its item.
bool IsFileEntry(const fs::directory_entry& entry) {
    std::error_code error;
    switch (entry.status(error).type()) {
    case fs::file_type::directory:
    case fs::file_type::fifo:
    case fs::file_type::socket:
    case fs::file_type::block:
    case fs::file_type::character:
        return false;
    default:
        return true;
    }
}

} // namespace

bool TFolderScanner::MatchesMask(const std::string& name, const std::string& mask) {
    if (mask == "*.*" || mask == "*") {
        return true;
    }
    // Iterative wildcard match with one back-tracking point for the last "*".
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starMask = std::string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || LowerAscii(mask[m]) == LowerAscii(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

std::string TFolderScanner::BadRowFileName(const std::string& name) {
    const std::string ext = ExtractFileExt(name);
    const std::string stem = name.substr(0, name.size() - ext.size());
    return stem + "_bad" + (ext == ".txt" || ext == ".xls" || ext == ".xlsx" ? ".csv" : ".txt");
}

bool TFolderScanner::IsSkipped(const std::string& path) const {
    if (SkipFiles.empty()) {
        return false;
    }
    std::error_code error;
    const fs::path file = fs::weakly_canonical(path, error);
    for (const auto& skip : SkipFiles) {
        if (skip.empty()) {
            continue;
        }
        std::error_code skipError;
        const fs::path own = fs::weakly_canonical(skip, skipError);
        if (!error && !skipError ? own == file : fs::path(skip) == fs::path(path)) {
            return true;
        }
    }
    return false;
}

void TFolderScanner::Clear() {
    FileCount = 0;
    FirstFile.clear();
    Files.clear();
}

void TFolderScanner::Scan() {
    std::vector<std::string> visited;
    ScanFolder(Folder, visited);
}

void TFolderScanner::ScanFolder(const std::string& folder, std::vector<std::string>& visited) {
    if (StopFlag != nullptr && StopFlag->load()) {
        return;
    }
    // A folder reached twice through a link would repeat its files, or never end.
    std::error_code error;
    const std::string canonical = fs::canonical(folder, error).string();
    if (error || std::find(visited.begin(), visited.end(), canonical) != visited.end()) {
        return;
    }
    visited.push_back(canonical);

    const std::string maskExt = ExtractFileExt(Mask);
    const auto entries = SortedEntries(folder);
    // Bad-row files that runs wrote next to this folder's files: rejected rows, no data.
    std::set<std::string> badRowFiles;
    for (const auto& entry : entries) {
        if (IsFileEntry(entry)) {
            const std::string name = entry.path().filename().string();
            if (const std::string bad = BadRowFileName(name); bad != name) {
                badRowFiles.insert(bad);
            }
        }
    }
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!IsFileEntry(entry) || !MatchesMask(name, Mask)) {
            continue;
        }
        if (badRowFiles.count(name) > 0 || IsSkipped(folder + name)) {
            continue;
        }
        if (name.find("DS_Store") != std::string::npos) {
            continue;
        }
        if (maskExt != ".*" && ExtractFileExt(name) != maskExt) {
            continue;
        }
        const std::string path = folder + name;
        ++FileCount;
        Files.push_back(path);
        if (FirstFile.empty()) {
            FirstFile = path;
            if (!AllowEmptyFirstFile && entry.file_size(error) == 0 && !error) {
                FirstFile.clear();
            }
        }
    }
    if (!IncludeSubFolders) {
        return;
    }
    for (const auto& entry : entries) {
        if (entry.is_directory(error)) {
            ScanFolder(folder + entry.path().filename().string() + "/", visited);
        }
    }
}

} // namespace kestrin
