#pragma once
// Choice groups of a set session: which sources the set holds. The folder choice takes every
// matching file of a folder and may move the converted files away after the run.

#include "session/DataConvertModel.h"
#include "session/FolderScanner.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrin {

class TSourceOptions;

/// Base of the groups that list the items of a source set.
class TSourceSetChoiceOptions : public TDataConvertModel {
public:
    /// The item name relative to the set's location; unchanged in the base.
    virtual std::string ToRelative(const std::string& path) const { return path; }
    /// The full name of an item; unchanged in the base.
    virtual std::string ToAbsolute(const std::string& name) const { return name; }
    /// The item whose shape stands for the whole set; empty when there is none.
    virtual std::string GetFirstItem() const = 0;
    virtual int GetItemCount() const = 0;
    /// Points the source options (the set's template) at item i.
    virtual void SelectItem(TSourceOptions& sourceOptions, int i) = 0;
    /// Index of the item of that relative name, or -1.
    virtual int IndexOfItem(const std::string& name) const = 0;
    virtual std::vector<std::string> GetRelativeNames() const = 0;
    virtual std::string GetLocation() const = 0;
    /// Name of item i for lists of items.
    virtual std::string GetItemDisplayName(int i) const = 0;
    /// Called once after a run with the items that converted without error; nothing in the base.
    virtual void AfterConvertAll(const std::vector<std::string>& succeededItems);
};

/// Every file of a folder (and optionally its subfolders) that matches a mask.
class TFolderChoiceOptions : public TSourceSetChoiceOptions {
public:
    /// Folder of the source files, without a trailing "/". Kept as written; a relative folder is
    /// taken from the current folder when the folder is scanned.
    std::string DataFolder;
    bool Recursive = false;
    /// File mask such as "*.csv".
    std::string Filter = "*.*";
    /// After a run, move every file that converted without error into MoveToFolder.
    bool MoveFiles = false;
    /// Kept as written; a relative folder is taken from the current folder when files are moved.
    std::string MoveToFolder;
    /// Give every record an extra last column "FileName"; set by the folder page, not saved.
    bool FileNameAsColumn = false;
    /// That column without the file's extension; not saved.
    bool FileNameWithoutExt = false;

    TFolderScanner Scanner;

    /// "DataFolder", "Recursive", "Filter", "MoveFiles", "MoveToFolder".
    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    /// Reads the keys (an empty "Filter" comes from the older "Ext"), then scans the folder.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    /// Scans the folder again, or takes the scan handed over by TakeScan.
    void Refresh() override;
    /// A finished scan made elsewhere (the window scans on a worker thread, so that a large tree
    /// never blocks it): the next Refresh takes its result instead of scanning again, provided it
    /// was made of ScanFolderOf(DataFolder) with Filter, Recursive and the scanner's SkipFiles
    /// and AllowEmptyFirstFile as they are then.
    void TakeScan(TFolderScanner scan);
    /// The folder a scan of `dataFolder` lists: its full path ending in "/".
    static std::string ScanFolderOf(const std::string& dataFolder);
    /// Leaves the session's log file out of the list (without scanning again), unless the file holds
    /// something else than log lines (a data file named as log file stays an item, and the run
    /// refuses to write its log there).
    void SkipFile(const std::string& fileName);
    /// True for a file that is missing, empty, or begins with a log line's time stamp.
    static bool IsLogFile(const std::string& fileName);
    void Describe(std::string& text) const override;

    std::string ToRelative(const std::string& path) const override;
    std::string ToAbsolute(const std::string& name) const override;
    std::string GetFirstItem() const override { return Scanner.FirstFile; }
    int GetItemCount() const override { return Scanner.FileCount; }
    /// Hands over the file-name column settings and makes file i the source file. The source
    /// options must be file options ("Cast Error" otherwise).
    void SelectItem(TSourceOptions& sourceOptions, int i) override;
    int IndexOfItem(const std::string& name) const override;
    std::vector<std::string> GetRelativeNames() const override { return FRelativeNames; }
    std::string GetLocation() const override { return DataFolder; }
    std::string GetItemDisplayName(int i) const override;
    /// With MoveFiles, moves each file into MoveToFolder under its own name. A file that cannot be
    /// moved stays where it is, silently; an existing file in the target folder is never replaced.
    void AfterConvertAll(const std::vector<std::string>& succeededItems) override;

private:
    /// The full path of DataFolder, ending in "/": the one of the last scan, so that item names
    /// keep meaning the scanned files when the current folder changes.
    std::string ItemFolder() const;

    /// The item names relative to DataFolder, in scan order.
    std::vector<std::string> FRelativeNames;
    /// Handed over by TakeScan until the next Refresh.
    std::unique_ptr<TFolderScanner> FTakenScan;
};

} // namespace kestrin
