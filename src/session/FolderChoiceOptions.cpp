/*
 * Implements the folder source set. It persists folder settings in an INI section and turns a
 * folder and mask into a file list through TFolderScanner. It keeps relative names in step with
 * the scanner's full paths and moves converted files after a run. Loading ends in Refresh, which
 * either adopts a scan handed over by TakeScan or scans again; SkipFile later trims one file from
 * both lists. Item indexes used by SelectItem, IndexOfItem and GetItemDisplayName are positions in
 * those parallel lists.
 */
#include "session/FolderChoiceOptions.h"

#include "app/Log.h"
#include "app/MyIniFile.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "textsource/FileSourceOptions.h"

#include <filesystem>
#include <fstream>
#include <string_view>

namespace kestrin {

namespace fs = std::filesystem;

namespace {

/// The folder as a full path ending in "/"; a relative one is taken from the current folder. "."
/// and ".." stay as written: removing them by text would be wrong after a linked folder.
std::string FullFolderPath(const std::string& folder) {
    std::error_code error;
    // When absolute fails, the folder is kept as written; for example "data" with current folder
    // "/home/u" becomes "/home/u/data/".
    std::string path = fs::absolute(folder, error).string();
    if (error) {
        path = folder;
    }
    // The trailing "/" lets file names be appended directly; "/srv/in/" stays unchanged.
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

} // namespace

void TSourceSetChoiceOptions::AfterConvertAll(const std::vector<std::string>&) {}

void TFolderChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TIniFile ini(fileName);
    ini.WriteString(section, "DataFolder", DataFolder);
    ini.WriteBool(section, "Recursive", Recursive);
    ini.WriteString(section, "Filter", Filter);
    ini.WriteBool(section, "MoveFiles", MoveFiles);
    ini.WriteString(section, "MoveToFolder", MoveToFolder);
}

void TFolderChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    DataFolder = ini.ReadString(section, "DataFolder", "");
    Recursive = ini.ReadBool(section, "Recursive", false);
    Filter = ini.ReadString(section, "Filter", "");
    // Older files: Ext "csv" gives "*.csv", while a missing Ext or "all" gives "*.*".
    if (Filter.empty()) {
        const std::string ext = ini.ReadString(section, "Ext", "");
        Filter = ext.empty() || ext == "all" ? "*.*" : "*." + ext;
    }
    MoveFiles = ini.ReadBool(section, "MoveFiles", false);
    MoveToFolder = ini.ReadString(section, "MoveToFolder", "");
    // The file-name column settings are not stored, so every load resets them.
    FileNameAsColumn = false;
    FileNameWithoutExt = false;
    // The session file and its log file may sit among the data: they are never items.
    Scanner.SkipFiles = {ExpandFileName(fileName)};
    // The named log file is skipped only when IsLogFile accepts it, so a data file given as log
    // file stays an item.
    if (const std::string logFile = ini.ReadString(section, "LogFile", ""); IsLogFile(logFile)) {
        Scanner.SkipFiles.push_back(ExpandFileName(logFile));
    }
    // Refresh comes last so the scan sees the loaded settings and the new skip list.
    Refresh();
}

bool TFolderChoiceOptions::IsLogFile(const std::string& fileName) {
    if (fileName.empty()) {
        return false;
    }
    std::ifstream file(fileName, std::ios::binary);
    // A file that cannot be opened counts as a log file.
    if (!file) {
        return true;
    }
    // Log lines begin "[yyyy-mm-dd hh:mm:ss:zzz] ".
    char head[26] = {};
    file.read(head, sizeof head);
    const auto got = static_cast<std::size_t>(file.gcount());
    // An empty file counts as a log file.
    if (got == 0) {
        return true;
    }
    static constexpr std::string_view kForm = "[0000-00-00 00:00:00:000] ";
    // A non-empty file shorter than the 26-byte stamp is not a log file.
    if (got < kForm.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = head[i] >= '0' && head[i] <= '9';
        // A '0' in the pattern stands for any digit; every other character must match exactly.
        if (kForm[i] == '0' ? !digit : head[i] != kForm[i]) {
            return false;
        }
    }
    return true;
}

void TFolderChoiceOptions::SkipFile(const std::string& fileName) {
    if (!IsLogFile(fileName)) {
        return;
    }
    // Only that file leaves the list: the folder is not scanned again, so the items stay those
    // the session was loaded with.
    const std::string own = ExpandFileName(fileName);
    Scanner.SkipFiles.push_back(own);
    std::error_code error;
    // Paths are compared canonically when both resolve, otherwise by exact text.
    const fs::path ownPath = fs::weakly_canonical(own, error);
    // Walking backwards keeps the unvisited indexes valid while erasing, and erasing from Files
    // and FRelativeNames together keeps them parallel.
    for (std::size_t i = Scanner.Files.size(); i-- > 0;) {
        std::error_code fileError;
        const fs::path file = fs::weakly_canonical(Scanner.Files[i], fileError);
        if (error || fileError ? Scanner.Files[i] != own : file != ownPath) {
            continue;
        }
        // A removed first file leaves FirstFile empty; no other file takes its place.
        if (Scanner.FirstFile == Scanner.Files[i]) {
            Scanner.FirstFile.clear();
        }
        Scanner.Files.erase(Scanner.Files.begin() + static_cast<std::ptrdiff_t>(i));
        FRelativeNames.erase(FRelativeNames.begin() + static_cast<std::ptrdiff_t>(i));
        --Scanner.FileCount;
    }
}

bool TFolderChoiceOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TFolderChoiceOptions>(other);
    // The file-name column settings and the scan result are not compared.
    return DataFolder == o.DataFolder && Recursive == o.Recursive && Filter == o.Filter &&
           MoveFiles == o.MoveFiles && MoveToFolder == o.MoveToFolder;
}

std::string TFolderChoiceOptions::ScanFolderOf(const std::string& dataFolder) {
    return FullFolderPath(dataFolder);
}

void TFolderChoiceOptions::TakeScan(TFolderScanner scan) {
    FTakenScan = std::make_unique<TFolderScanner>(std::move(scan));
}

void TFolderChoiceOptions::Refresh() {
    // The handed-over scan is consumed by this call even when it does not match, so it can never
    // be used twice.
    std::unique_ptr<TFolderScanner> taken = std::move(FTakenScan);
    // Resolved once, so the listed files stay valid whatever the current folder is later on.
    const std::string folder = FullFolderPath(DataFolder);
    // The session's own files must have been left out as this scanner leaves them out.
    if (taken && !DataFolder.empty() && taken->Folder == folder && taken->Mask == Filter &&
        taken->IncludeSubFolders == Recursive && taken->SkipFiles == Scanner.SkipFiles &&
        taken->AllowEmptyFirstFile == Scanner.AllowEmptyFirstFile) {
        Scanner = std::move(*taken);
        // The stop flag set for the other scan is dropped, so it cannot stop later scans by this
        // scanner.
        Scanner.StopFlag = nullptr;
    } else {
        Scanner.Clear();
        Scanner.Folder = folder;
        Scanner.Mask = Filter;
        Scanner.IncludeSubFolders = Recursive;
        // An unset folder lists nothing rather than the root of the file system.
        if (!DataFolder.empty()) {
            Scanner.Scan();
        }
    }
    // Rebuilt from Scanner.Files on both paths, so the relative names keep the same order and
    // count.
    FRelativeNames.clear();
    for (const auto& file : Scanner.Files) {
        FRelativeNames.push_back(ToRelative(file));
    }
}

void TFolderChoiceOptions::Describe(std::string& text) const {
    TDataConvertModel::Describe(text);
    text += "\r\nDataFolder: " + DataFolder + ", Recursive: " + (Recursive ? "1" : "0") +
            ", Filter: " + Filter + ", MoveFiles: " + (MoveFiles ? "1" : "0") +
            ", MoveToFolder: " + MoveToFolder + ", FileCount: " + std::to_string(Scanner.FileCount);
}

std::string TFolderChoiceOptions::ItemFolder() const {
    return Scanner.Folder.empty() ? FullFolderPath(DataFolder) : Scanner.Folder;
}

std::string TFolderChoiceOptions::ToRelative(const std::string& path) const {
    const std::string prefix = ItemFolder();
    // For example, with prefix "/srv/in/", "/srv/in/sub/a.csv" becomes "sub/a.csv"; a path outside
    // the folder, or any path when no folder is set, is returned unchanged.
    if (!DataFolder.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
        return path.substr(prefix.size());
    }
    return path;
}

std::string TFolderChoiceOptions::ToAbsolute(const std::string& name) const {
    // Empty names, absolute names, or no folder leave the name unchanged; otherwise "a.csv"
    // becomes "/srv/in/a.csv".
    if (name.empty() || name.front() == '/' || DataFolder.empty()) {
        return name;
    }
    return ItemFolder() + name;
}

void TFolderChoiceOptions::SelectItem(TSourceOptions& sourceOptions, int i) {
    // An out-of-range i makes Files.at throw.
    auto& fileOptions = *TRttiUtil::AsType<TFileSourceOptions>(&sourceOptions);
    fileOptions.AddFileNameColumn = FileNameAsColumn;
    fileOptions.FileNameWithoutExt = FileNameWithoutExt;
    // The scanner lists full paths already.
    fileOptions.SetSourceFile(Scanner.Files.at(static_cast<std::size_t>(i)));
}

int TFolderChoiceOptions::IndexOfItem(const std::string& name) const {
    // Matching is exact and case-sensitive, and the first hit wins.
    for (std::size_t i = 0; i < FRelativeNames.size(); ++i) {
        if (FRelativeNames[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TFolderChoiceOptions::GetItemDisplayName(int i) const {
    return FRelativeNames.at(static_cast<std::size_t>(i));
}

void TFolderChoiceOptions::AfterConvertAll(const std::vector<std::string>& succeededItems) {
    // Without a target folder nothing moves (the files would land in the file-system root).
    if (!MoveFiles || MoveToFolder.empty()) {
        return;
    }
    // A relative target is resolved against the current folder at move time, not at load time.
    const std::string folder = FullFolderPath(MoveToFolder);
    for (const auto& source : succeededItems) {
        // Only the file name is kept, so same-named files from different subfolders aim at one
        // target; since existing files are not replaced, only the first one lands there.
        const std::string target = folder + fs::path(source).filename().string();
        Global().Debug("Move file " + source + " to " + target);
        // The result of the move is not checked, so a failed move goes unreported.
        MoveFileNoReplace(source, target);
    }
}

} // namespace kestrin
