/*
 * Reads, writes, compares and describes the session's type, misc and row-selection option groups
 * in INI sections, and derives set shapes and item nouns from type names. Loading goes through
 * TMyIniFile on the expanded file name, except for row selection, which uses TIniFile; saving uses
 * TIniFile on the name as given. Integer values are clamped into int range when loaded.
 */
#include "session/ConvertOptions.h"

#include "app/MyIniFile.h"
#include "platform/IniFile.h"
#include "platform/TextConv.h"

#include <climits>

namespace kestrin {

namespace {

// Values read from the file beyond int range are pinned to its ends: 3000000000 becomes INT_MAX.
int ClampInt(long long value) {
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// Only ASCII a to z are raised; other bytes pass unchanged.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

} // namespace

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TIniFile ini(fileName);
    // The keys written here are the ones LoadFromFile reads back, each defaulting to empty when
    // absent.
    ini.WriteString(section, "ConvertType", ConvertType);
    ini.WriteString(section, "SourceType", SourceType);
    ini.WriteString(section, "DestType", DestType);
    ini.WriteString(section, "SourceStoreType", SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    ConvertType = ini.ReadString(section, "ConvertType", "");
    SourceType = ini.ReadString(section, "SourceType", "");
    DestType = ini.ReadString(section, "DestType", "");
    SourceStoreType = ini.ReadString(section, "SourceStoreType", "");
}

bool TConvertTypeOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TConvertTypeOptions>(other);
    return ConvertType == o.ConvertType && SourceType == o.SourceType && DestType == o.DestType &&
           SourceStoreType == o.SourceStoreType;
}

void TConvertTypeOptions::Describe(std::string& text) const {
    TDataConvertModel::Describe(text);
    // Appends after the base description, starting with a CR LF pair.
    text += "\r\nConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
            ", SourceStoreType: " + SourceStoreType;
}

std::unique_ptr<TConvertTypeOptions>
TConvertTypeOptions::CreateFromConvertType(const std::string& convertType) {
    auto result = std::make_unique<TConvertTypeOptions>();
    result->ConvertType = convertType;
    // Split at the first "To": "TxtSetToTableSet" gives "TxtSet" and "TableSet"; a name without
    // "To" becomes the source type with an empty destination type.
    const auto at = convertType.find("To");
    if (at == std::string::npos) {
        result->SourceType = convertType;
    } else {
        result->SourceType = convertType.substr(0, at);
        result->DestType = convertType.substr(at + 2);
    }
    return result;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromFile(const std::string& fileName) {
    const std::string section = DetectSection(fileName);
    if (section.empty()) {
        return nullptr;
    }
    auto result = std::make_unique<TConvertTypeOptions>();
    result->LoadFromFile(fileName, section);
    // Either type empty rejects the file, even when ConvertType is present.
    if (result->SourceType.empty() || result->DestType.empty()) {
        return nullptr;
    }
    return result;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Clone() const {
    // Types already set are kept; only empty ones come from the split. ConvertType "TxtToTable"
    // with DestType empty gives DestType "Table".
    auto result = std::make_unique<TConvertTypeOptions>(*this);
    if (result->SourceType.empty() || result->DestType.empty()) {
        auto split = CreateFromConvertType(ConvertType);
        if (result->SourceType.empty()) {
            result->SourceType = split->SourceType;
        }
        if (result->DestType.empty()) {
            result->DestType = split->DestType;
        }
    }
    return result;
}

std::string TConvertTypeOptions::ReadSourceStoreType(const std::string& fileName) {
    const std::string section = DetectSection(fileName);
    if (section.empty()) {
        return {};
    }
    // Empty when the section cannot be detected or holds no such key.
    return TMyIniFile(ExpandFileName(fileName)).ReadString(section, "SourceStoreType", "");
}

std::string TConvertTypeOptions::GetSelectFileType(const std::string& fileName) {
    TMyIniFile ini(ExpandFileName(fileName));
    // Read from the fixed "Unload" section; an empty or "SelectFile" DestType falls back to
    // FileType.
    std::string type = ini.ReadString("Unload", "DestType", "");
    if (type.empty() || type == "SelectFile") {
        type = ini.ReadString("Unload", "FileType", "");
    }
    // Compared in upper case, so "csv" and "Csv" also become "Txt"; other types keep their case.
    if (Upper(type) == "CSV") {
        type = "Txt";
    }
    return type;
}

bool TConvertTypeOptions::HasSet(const std::string& type) {
    // "Set" anywhere in the name counts, not just at its end.
    return type.find("Set") != std::string::npos;
}

std::string TConvertTypeOptions::StripSet(const std::string& type) {
    const auto at = type.find("Set");
    // "TableSet" gives "Table", but "Table" gives an empty text rather than itself.
    return at == std::string::npos ? std::string() : type.substr(0, at);
}

// A set destination with a plain source matches none of the three shapes.
bool TConvertTypeOptions::IsOneToOne() const {
    return !HasSet(SourceType) && !HasSet(DestType);
}
bool TConvertTypeOptions::IsNToOne() const {
    return HasSet(SourceType) && !HasSet(DestType);
}
bool TConvertTypeOptions::IsNToN() const {
    return HasSet(SourceType) && HasSet(DestType);
}

std::string TConvertTypeOptions::GetItemNoun(const std::string& sourceType) {
    // Exact, case-sensitive names; every other source type, set or not, is called "files".
    if (sourceType == "TableSet") {
        return "tables";
    }
    if (sourceType == "MongoCollectionSet") {
        return "collections";
    }
    return "files";
}

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TIniFile ini(fileName);
    ini.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
    ini.WriteString(section, "LogFile", LogFile);
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    // A missing key gives the default 50; a stored 0 or less stays as written.
    ErrorsToAllow = ClampInt(ini.ReadInteger(section, "ErrorsToAllow", DefaultErrorsToAllow));
    LogFile = ini.ReadString(section, "LogFile", "");
}

bool TConvertMiscOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TConvertMiscOptions>(other);
    return ErrorsToAllow == o.ErrorsToAllow && LogFile == o.LogFile;
}

void TConvertMiscOptions::Describe(std::string& text) const {
    TDataConvertModel::Describe(text);
    text += "\r\nErrorsToAllow: " + std::to_string(ErrorsToAllow) + ", LogFile: " + LogFile;
}

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TIniFile ini(fileName);
    ini.WriteString(section, "LoadRowsType", LoadRowsType);
    ini.WriteInteger(section, "LoadRows", LoadRows);
    ini.WriteInteger(section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    // Short keys only: the standard reader suffices.
    TIniFile ini(ExpandFileName(fileName));
    LoadRowsType = ini.ReadString(section, "LoadRowsType", "");
    // Missing keys give 0 for both counts.
    LoadRows = ClampInt(ini.ReadInteger(section, "LoadRows", 0));
    SkipRows = ClampInt(ini.ReadInteger(section, "SkipRows", 0));
}

bool TConvertRowsSelectOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TConvertRowsSelectOptions>(other);
    return LoadRowsType == o.LoadRowsType && LoadRows == o.LoadRows && SkipRows == o.SkipRows;
}

void TConvertRowsSelectOptions::Describe(std::string& text) const {
    TDataConvertModel::Describe(text);
    text += "\r\nLoadRowsType: " + LoadRowsType + ", LoadRows: " + std::to_string(LoadRows) +
            ", SkipRows: " + std::to_string(SkipRows);
}

bool TConvertRowsSelectOptions::IsPart() const {
    // ASCII letter case is ignored, so "part" and "PART" both match.
    return SameTextAscii(LoadRowsType, "Part");
}

} // namespace kestrin
