/*
 * Checks and remembers the file behind a file source and offers an optional extra column with the
 * file's name after the file's own columns. ColumnCount, ColumnName and ColumnValue treat index
 * FFieldNames.size() as that column when AddFileNameColumn is set and pass other indexes on.
 * BadFileName and LogFileInformation derive the reject file's path and the one-time log
 * description from the same path.
 */
#include "textsource/FileReader.h"

#include "app/DebugHelper.h"
#include "app/Log.h"
#include "textsource/LineCounter.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kestrin {

namespace {

/// Position of the extension's dot in the last path component, or npos.
std::size_t ExtensionDot(const std::string& path) {
    // A dot before the last slash belongs to a folder: "dir.v2/data" has no extension.
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

} // namespace

void TFileReader::SetFileName(const std::string& path) {
    std::error_code ec;
    // exists and is_directory report through ec, so a path that cannot be examined counts as
    // missing instead of throwing a filesystem error.
    if (path.empty() || !std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec))
        throw EDataReaderError("Can not find file: " + path);
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        throw EDataReaderError("Can not find file: " + path);
    if (size == 0)
        throw EDataReaderError("The file is empty: " + path);
    FFileName = path;
    // A new path makes the cached file-name value stale.
    FFileNameValue.clear();
    if (NeedsLineCount())
        FLineCount = TFileLineCountCache::GetLineCount(path);
}

int TFileReader::ColumnCount() const {
    return static_cast<int>(FFieldNames.size()) + (AddFileNameColumn ? 1 : 0);
}

std::string TFileReader::ColumnName(int index) const {
    if (AddFileNameColumn && index == static_cast<int>(FFieldNames.size()))
        return FileNameColumn;
    if (index < 0 || index >= static_cast<int>(FFieldNames.size()))
        throw EDataReaderError("List index out of bounds (" + std::to_string(index) + ")");
    return FFieldNames[static_cast<std::size_t>(index)];
}

std::string_view TFileReader::ColumnValue(int index) {
    if (AddFileNameColumn && index == static_cast<int>(FFieldNames.size())) {
        // The cached value is reused only if it was built with the current FileNameWithoutExt
        // setting.
        if (!FFileNameValue.empty() && FFileNameValueWithoutExt == FileNameWithoutExt)
            return FFileNameValue;
        FFileNameValueWithoutExt = FileNameWithoutExt;
        // With no slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken.
        std::string name = FFileName.substr(FFileName.rfind('/') + 1);
        if (FileNameWithoutExt) {
            std::size_t dot = name.rfind('.');
            if (dot != std::string::npos)
                name.erase(dot);
        }
        FFileNameValue = std::move(name);
        return FFileNameValue;
    }
    return ColumnValueNoFileName(index);
}

std::string TFileReader::BadFileName() const {
    std::size_t dot = ExtensionDot(FFileName);
    std::string ext = dot == std::string::npos ? std::string() : FFileName.substr(dot);
    std::string stem = dot == std::string::npos ? FFileName : FFileName.substr(0, dot);
    // "in/data.txt" gives "in/data_bad.csv"; "in/data.dat" gives "in/data_bad.txt".
    bool csv = ext == ".txt" || ext == ".xls" || ext == ".xlsx";
    return stem + "_bad" + (csv ? ".csv" : ".txt");
}

std::string FileSizeText(std::int64_t size) {
    char buffer[64];
    if (size < 1024)
        return std::to_string(size) + " Bytes";
    // 1536 bytes give "1.500 KB"; 3 MiB gives "   3.000 MB", padded to width 8.
    if (size < 1048576)
        std::snprintf(buffer, sizeof buffer, "%3.3f KB", static_cast<double>(size) / 1024.0);
    else
        std::snprintf(buffer, sizeof buffer, "%8.3f MB", static_cast<double>(size) / 1048576.0);
    return buffer;
}

void TFileReader::LogFileInformation() {
    // Later readers of an already described path log nothing.
    if (TDebugHelper::IsDescribed(FFileName))
        return;
    std::error_code ec;
    auto size = static_cast<std::int64_t>(std::filesystem::file_size(FFileName, ec));
    // A size that cannot be read is logged as 0 Bytes.
    if (ec)
        size = 0;
    TLogger& log = Global();
    log.Debug(FFileName);
    log.Debug(FileSizeText(size));
    if (NeedsLineCount())
        log.Debug(std::to_string(FLineCount) + " lines");
    if (LogsPreview())
        log.Debug(PreviewText());
    TDebugHelper::MarkDescribed(FFileName);
}

} // namespace kestrin
