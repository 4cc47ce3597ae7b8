#pragma once
// What every file source has: the file name with its existence and emptiness checks, the total
// line count, the optional extra column carrying the file's name, the bad-row file's name, and the
// once-per-file description in the log.

#include "textsource/DataReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

class TFileReader : public TDataReader {
public:
    /// Name of the extra column that carries the file's name.
    static constexpr const char* FileNameColumn = "FileName";

    std::string ClassName() const override { return "TFileReader"; }

    /// Checks the file ("Can not find file: ", "The file is empty: "), stores the path and,
    /// when NeedsLineCount, takes its line count from the process-wide cache.
    void SetFileName(const std::string& path);
    const std::string& FileName() const { return FFileName; }

    /// Column names plus the extra "FileName" column when AddFileNameColumn.
    int ColumnCount() const override;
    std::string ColumnName(int index) const override;
    std::string_view ColumnValue(int index) override;
    /// "From File: " + path.
    std::string SourceDescription() const override { return "From File: " + FFileName; }
    /// The path without extension + "_bad" + ".csv" for .txt/.xls/.xlsx sources, else ".txt".
    std::string BadFileName() const override;

    virtual bool LogsPreview() const { return true; }
    virtual bool NeedsLineCount() const { return true; }
    /// Value of a column of the file itself (the extra column excluded).
    virtual std::string_view ColumnValueNoFileName(int index) = 0;

    const std::vector<std::string>& FieldNames() const { return FFieldNames; }
    std::int64_t LineCount() const { return FLineCount; }

    bool AddFileNameColumn = false;
    /// The "FileName" column holds the name without its extension.
    bool FileNameWithoutExt = false;

protected:
    /// Writes the path, size and line count to the debug log, once per path and process.
    void LogFileInformation();
    /// Preview of the file's start for the description; empty here.
    virtual std::string PreviewText() { return {}; }

    std::int64_t FLineCount = 0;
    std::string FFileName;
    /// The column names.
    std::vector<std::string> FFieldNames;

private:
    /// Value of the "FileName" column, derived when it is first asked for.
    std::string FFileNameValue;
    bool FFileNameValueWithoutExt = false;
};

/// The size text of the file description: bytes, "%3.3f KB" or "%8.3f MB".
std::string FileSizeText(std::int64_t size);

} // namespace kestrin
