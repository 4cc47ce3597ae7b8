/*
 * Holds the destination settings of a table import as three option groups: one for the schema, one
 * for the table and its load mode, and a composite that owns both, the table structure, a
 * date-format matcher and two writers. Save and load run in order: the schema group, then the
 * table group, then the "DestFields" mapping, all in one INI section. The table group keeps its
 * own copy of the schema name, which the composite copies over after a load and on Refresh.
 * Refresh fills the table structure from the database. PrepareWriter then gives that structure to
 * the SQL script writer or the database writer and points DataWriter at it.
 */
#include "session/TableDestOptions.h"

#include "app/ConvertApp.h"
#include "app/Log.h"
#include "app/MyIniFile.h"
#include "pgaccess/DBConvertObjectFactory.h"
#include "pgaccess/DBDictionary.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/DBUtil.h"
#include "platform/IniFile.h"
#include "platform/TextConv.h"
#include "values/DBTableStruct.h"
#include "values/DateFormatMatcher.h"
#include "writing/DBWriter.h"
#include "writing/SqlWriter.h"
#include "writing/UniDBWriter.h"

#include <array>
#include <charconv>
#include <stdexcept>

namespace kestrin {

namespace {

// The index of each mode is its "LoadType" number in session files (Append 0 … Upsert 3), so
// reordering this array would change the meaning of every saved session.
constexpr std::array<const char*, 4> LoadTypeModes{"Append", "Replace", "Update", "Upsert"};

// Decides whether the update key is written on save and compared in SameAs.
bool UsesUpdateKey(const std::string& mode) {
    return SameTextAscii(mode, "Update") || SameTextAscii(mode, "Upsert");
}

/// The name=value list as the structure keeps it.
TNameValueList ToNameValueList(const std::vector<std::string>& list) {
    // Splits each entry at its first '=' only, so "d=yyyy=mm" gives name "d" and value "yyyy=mm";
    // an entry with no '=' gets an empty value.
    TNameValueList result;
    for (const auto& entry : list) {
        const auto eq = entry.find('=');
        if (eq == std::string::npos) {
            result.SetValue(entry, "");
        } else {
            result.SetValue(entry.substr(0, eq), entry.substr(eq + 1));
        }
    }
    return result;
}

} // namespace

// ---- TDestSchemaOptions

TDestSchemaOptions::TDestSchemaOptions() {
    TDBObjectFactory* factory = DestDBObjectFactory();
    // The default schema is asked for only on a connected factory that has a dictionary; a failure
    // is logged and leaves SchemaName empty rather than failing construction.
    if (factory && factory->Connected() && factory->GetDBDictionary()) {
        try {
            SchemaName = factory->GetDBDictionary()->GetDefaultSchema();
        } catch (const std::exception& e) {
            Global().Debug(std::string("TDestSchemaOptions, GetDefaultSchema: ") + e.what());
        }
    }
}

void TDestSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TIniFile ini(fileName);
    ini.WriteString(section, "DestSchema", SchemaName);
}

void TDestSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    // "DestSchema" wins; the older "Schema" key is read only when "DestSchema" is missing or
    // empty.
    SchemaName = ini.ReadString(section, "DestSchema", "");
    if (SchemaName.empty()) {
        SchemaName = ini.ReadString(section, "Schema", "");
    }
}

bool TDestSchemaOptions::SameAs(const TDataConvertModel& other) const {
    return SchemaName == SameClass<TDestSchemaOptions>(other).SchemaName;
}

void TDestSchemaOptions::Describe(std::string& text) const {
    TDataConvertModel::Describe(text);
    text += "\r\nSchema: " + SchemaName;
}

// ---- TDestTableOptions

int TDestTableOptions::LoadTypeOf(const std::string& mode) {
    // Linear search that returns the array index: "Upsert" gives 3, and any mode outside the four
    // (such as "Struct Only") gives -1.
    for (std::size_t i = 0; i < LoadTypeModes.size(); ++i) {
        if (SameTextAscii(mode, LoadTypeModes[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TDestTableOptions::ModeOfLoadType(long long loadType) {
    // Checked before indexing, so 4 or -1 gives an empty string instead of reading out of range.
    if (loadType < 0 || loadType >= static_cast<long long>(LoadTypeModes.size())) {
        return {};
    }
    return LoadTypeModes[static_cast<std::size_t>(loadType)];
}

void TDestTableOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TIniFile ini(fileName);
    ini.WriteString(section, "DestTable", TableName);
    // An empty ImportMode saves as "Replace" (LoadType 1); a mode outside the four gets -1, and
    // then no LoadType is written.
    const std::string mode = EffectiveImportMode();
    const int loadType = LoadTypeOf(mode);
    if (loadType >= 0) {
        ini.WriteInteger(section, "LoadType", loadType);
    }
    // The key stays with the session whatever the mode, ready for a later Update or Upsert; a
    // mode that uses no key leaves a key already in the file alone.
    if (UsesUpdateKey(mode) || !UpdateKey.empty()) {
        ini.WriteString(section, "UpdateKey", UpdateKey);
    }
    ini.WriteString(section, "SaveToSqlFile", SqlFileName);
    ini.WriteString(section, "SqlToSqlEncoding", SqlFileEncoding);
}

void TDestTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    // A load type this program does not know must not run as some other mode (an empty mode
    // would empty the table as Replace does): the session is refused before anything is taken.
    const std::string loadType = Trim(ini.ReadString(section, "LoadType", ""));
    // An absent or blank LoadType means 0 (Append); otherwise -1 stays unless the whole trimmed
    // text parses, so "2" gives Update while "2x" or "+1" stays -1 and throws below.
    long long number = loadType.empty() ? 0 : -1;
    if (!loadType.empty()) {
        const char* last = loadType.data() + loadType.size();
        if (const auto [end, error] = std::from_chars(loadType.data(), last, number);
            error != std::errc() || end != last) {
            number = -1;
        }
    }
    const std::string mode = ModeOfLoadType(number);
    if (mode.empty()) {
        // Thrown before any field is assigned, so a refused session leaves this group exactly as
        // it was.
        throw std::runtime_error("Unknown load type \"" + loadType + "\" (LoadType) in session file " +
                                 fileName +
                                 ": it must be 0 (Append), 1 (Replace), 2 (Update) or 3 (Upsert).");
    }
    // SchemaName is not read here; the owning group copies it from the schema group after loading.
    ImportMode = mode;
    TableName = ini.ReadString(section, "DestTable", "");
    if (TableName.empty()) {
        // Falls back to the older "Table" key when "DestTable" is missing or empty.
        TableName = ini.ReadString(section, "Table", "");
    }
    UpdateKey = ini.ReadString(section, "UpdateKey", "");
    SqlFileName = ini.ReadString(section, "SaveToSqlFile", "");
    SqlFileEncoding = ini.ReadString(section, "SqlToSqlEncoding", "");
}

std::string TDestTableOptions::EffectiveImportMode() const {
    return ImportMode.empty() ? std::string("Replace") : ImportMode;
}

bool TDestTableOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TDestTableOptions>(other);
    // Compared as the session file keeps them: an empty mode is saved as Replace, and the key is
    // saved only for the modes that use it, so a group compares equal to its saved copy.
    const std::string mode = EffectiveImportMode();
    // Example: modes "" and "Replace" compare equal, and two Append groups that differ only in
    // UpdateKey are equal; SchemaName is not compared, since it is a copy.
    return TableName == o.TableName && mode == o.EffectiveImportMode() &&
           (!UsesUpdateKey(mode) || UpdateKey == o.UpdateKey) && SqlFileName == o.SqlFileName &&
           SqlFileEncoding == o.SqlFileEncoding;
}

void TDestTableOptions::Describe(std::string& text) const {
    TDataConvertModel::Describe(text);
    // Shows ImportMode as stored, so an empty mode appears empty here even though it runs and
    // saves as Replace.
    text += "\r\nSchema: " + SchemaName + ", Table: " + TableName + ", ImportMode: " + ImportMode +
            ", UpdateKey: " + UpdateKey + ", SqlFile: " + SqlFileName +
            ", SqlFileEncoding: " + SqlFileEncoding;
}

// ---- TTableDestOptions

TTableDestOptions::TTableDestOptions() {
    // The writers come first; the schema group is built before the table group so its default
    // schema can be copied across. The structure must exist before the matcher, which is built
    // from a reference to it.
    CreateWriters();
    FSchemaOptions = std::make_unique<TDestSchemaOptions>();
    FTableOptions = std::make_unique<TDestTableOptions>();
    FTableOptions->SchemaName = FSchemaOptions->SchemaName;
    FTableStruct = std::make_unique<TDBTableStruct>();
    FTableStruct->SetObjectFactory(DestDBObjectFactory());
    FDateMatcher = std::make_unique<TTableDateFormatMatcher>(*FTableStruct);
    // DateMatcher points at the owned matcher and must not outlive FDateMatcher.
    DateMatcher = FDateMatcher.get();
}

TTableDestOptions::~TTableDestOptions() {
    // Cleared before the members go, so DataWriter and DateMatcher never point at destroyed
    // objects; the qualified call runs this class's FreeWriters.
    DateMatcher = nullptr;
    TTableDestOptions::FreeWriters();
}

std::string& TTableDestOptions::SchemaName() const {
    // Returns the schema group's name, not the table group's copy; an edit through it reaches the
    // copy only at the next LoadFromFile or Refresh.
    return FSchemaOptions->SchemaName;
}

std::string& TTableDestOptions::TableName() const {
    return FTableOptions->TableName;
}

std::string& TTableDestOptions::ImportMode() const {
    return FTableOptions->ImportMode;
}

std::string& TTableDestOptions::UpdateKey() const {
    return FTableOptions->UpdateKey;
}

void TTableDestOptions::CreateWriters() {
    if (TDBConvertObjectFactory* factory = DestConvertObjectFactory()) {
        // Without a destination convert factory FDBWriter stays null, and PrepareWriter then
        // refuses unless an SQL file is set.
        FDBWriter = factory->CreateWriter<TDBWriter, TUniDBWriter>();
    }
    FSqlWriter = std::make_unique<TSqlWriter>();
}

void TTableDestOptions::FreeWriters() {
    // DataWriter may point into either writer, so it is cleared before they are destroyed.
    DataWriter = nullptr;
    FDBWriter.reset();
    FSqlWriter.reset();
}

void TTableDestOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    FSchemaOptions->SaveToFile(fileName, section);
    FTableOptions->SaveToFile(fileName, section);
    TIniFile ini(fileName);
    // Written last, after the schema and table groups have written their own keys to the same file
    // and section.
    ini.WriteString(section, "DestFields", DestFieldsText());
}

std::string TTableDestOptions::DestFieldsText() const {
    std::string text;
    for (std::size_t i = 0; i < DestFieldNames.size(); ++i) {
        const std::string& name = DestFieldNames[i];
        const int index = static_cast<int>(i);
        if (i > 0) {
            text += "|";
        }
        // One entry per mapped field, "name#db type#format#NULLIF", joined with "|"; the database
        // type comes from the structure's FieldDBTypes.
        text += name + "#" + FTableStruct->FieldDBTypes.Value(name) + "#" + DestFieldFormat(index) + "#" +
                DestFieldNullIf(index);
    }
    return text;
}

std::string TTableDestOptions::FieldSeparatorOf(const std::string& text) {
    // One separator serves the whole text. "#" wins whenever present, so "id,int#x" uses "#".
    // "a,int,x" gives ",", "a*int*x" gives "*", and text with none of them gives "#".
    if (text.find('#') != std::string::npos) {
        return "#";
    }
    for (const char* separator : {",", "#", "*"}) {
        if (text.find(separator) != std::string::npos) {
            return separator;
        }
    }
    return "#";
}

void TTableDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    FSchemaOptions->LoadFromFile(fileName, section);
    // A bad LoadType throws here, before the field mapping below is touched.
    FTableOptions->LoadFromFile(fileName, section);
    // Keeps the table group's copy in step with the schema just read.
    FTableOptions->SchemaName = FSchemaOptions->SchemaName;

    TMyIniFile ini(ExpandFileName(fileName));
    std::string text = ini.ReadString(section, "DestFields", "");
    if (text.empty()) {
        // Falls back to the older "Fields" key when "DestFields" is missing or empty.
        text = ini.ReadString(section, "Fields", "");
    }
    if (text.empty()) {
        // With no field text the current mapping is kept, not cleared.
        return;
    }
    const std::string separator = FieldSeparatorOf(text);
    std::vector<std::string> entries;
    SplitText(text, "|", entries);
    // Parsed in full first: a broken entry leaves the mapping as it was.
    std::vector<TDestItemInfo> items;
    std::vector<std::string> parts;
    for (const auto& entry : entries) {
        SplitText(entry, separator, parts);
        // Part 1 (the database type) is not stored. "id#int4#N/A" has three parts and gives NullIf
        // "N/A" with no format; "id#int4#yyyy-mm-dd#N/A" gives the format and NullIf; parts past
        // the fourth are ignored.
        if (parts.size() < 3) {
            throw std::runtime_error("TTableDestOptions.LoadFromFile, Parse Fields Error.");
        }
        TDestItemInfo info;
        info.Name = parts[0];
        if (parts.size() == 3) {
            info.NullIf = parts[2];
        } else {
            info.DataFormat = parts[2];
            info.NullIf = parts[3];
        }
        items.push_back(std::move(info));
    }
    // Loading replaces the mapping; a second load must not append to the first.
    ClearDestItems();
    for (const auto& info : items) {
        AddDestItemRaw(info);
    }
}

bool TTableDestOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TTableDestOptions>(other);
    // The mapping alone does not tell two destinations apart: a session whose schema or table
    // changed must count as changed (and be saved) too.
    return TDestOptions::SameAs(other) && FSchemaOptions->SameAs(*o.FSchemaOptions) &&
           FTableOptions->SameAs(*o.FTableOptions);
}

void TTableDestOptions::Describe(std::string& text) const {
    TDestOptions::Describe(text);
    std::string schema;
    // Each group describes itself into its own string, and both are then appended after the base
    // description.
    FSchemaOptions->Describe(schema);
    std::string table;
    FTableOptions->Describe(table);
    text += "\r\n" + schema + "\r\n" + table;
    text += "\r\nDest Selected Field Type:\r\n";
    bool first = true;
    for (const auto& [name, type] : FTableStruct->FieldTypeNames()) {
        text += (first ? "" : ", ") + name + "=" + type;
        first = false;
    }
    text += "\r\nDest All Field DB Type:\r\n";
    first = true;
    for (const auto& [name, type] : FTableStruct->FieldDBTypes) {
        text += (first ? "" : ", ") + name + "=" + type;
        first = false;
    }
}

void TTableDestOptions::Refresh() {
    // Cleared first, so a blank table name leaves an empty structure rather than the previous
    // table's.
    FTableStruct->Clear();
    FTableOptions->SchemaName = FSchemaOptions->SchemaName;
    if (Trim(FTableOptions->TableName).empty()) {
        return;
    }
    FTableStruct->SchemaName = Trim(FSchemaOptions->SchemaName);
    FTableStruct->TableName = Trim(FTableOptions->TableName);
    // The structure gets the effective mode, so an empty ImportMode reaches it as "Replace"; the
    // schema and table names are trimmed first.
    FTableStruct->ImportMode = FTableOptions->EffectiveImportMode();
    FTableStruct->UpdateKey = FTableOptions->UpdateKey;
    FTableStruct->FillStruct();
    if (!DestFieldNames.empty()) {
        // Field names, date formats and NULLIF lists are handed over only when a mapping exists.
        FTableStruct->SetFieldNames(DestFieldNames);
        FTableStruct->DateFormats = ToNameValueList(DateFormats);
        FTableStruct->NullIfs = ToNameValueList(NullIfs);
    }
}

void TTableDestOptions::PrepareWriter() {
    // Any non-empty SqlFileName sends the run to the script writer, even when a database writer
    // exists.
    if (!FTableOptions->SqlFileName.empty()) {
        FSqlWriter->SetFileName(FTableOptions->SqlFileName);
        FSqlWriter->SetEncodingName(FTableOptions->SqlFileEncoding);
        FSqlWriter->SetTableStruct(*FTableStruct);
        DataWriter = FSqlWriter.get();
        return;
    }
    if (!FDBWriter) {
        // Reached only without an SQL file and without a destination convert factory.
        throw std::runtime_error("TTableDestOptions.PrepareWriter: there is no destination database writer.");
    }
    FDBWriter->SetTableStruct(*FTableStruct);
    DataWriter = FDBWriter.get();
}

bool TTableDestOptions::CanConvert() const {
    // "Struct Only" is not among the four LoadType modes, so it can only be set directly and is
    // never restored from a session file.
    return !SameTextAscii(FTableOptions->ImportMode, "Struct Only");
}

std::string TTableDestOptions::GetDestDescription() const {
    std::string connectionName;
    if (TDBObjectFactory* factory = DestDBObjectFactory(); factory && factory->GetConnection()) {
        connectionName = GetConnectionName(*factory->GetConnection());
    }
    const std::string schema = Trim(FSchemaOptions->SchemaName);
    // Example: connection "main", schema "public", table " orders " gives "DB: main, Table:
    // public.orders"; with no schema the dot is left out.
    return "DB: " + connectionName + ", Table: " + (schema.empty() ? std::string() : schema + ".") +
           Trim(FTableOptions->TableName);
}

std::string TTableDestOptions::GetDestName() const {
    return Trim(FTableOptions->TableName);
}

void TTableDestOptions::AddAutoDetectItems() {
    // Adds one auto-detect item for every field of the destination structure, so it depends on a
    // prior Refresh having filled AllFieldNames.
    for (const auto& name : FTableStruct->AllFieldNames) {
        AddDestItem({name, std::string(AutoDetectColumnFormat), "", false});
    }
}

} // namespace kestrin
