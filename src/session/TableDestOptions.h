#pragma once
// The destination option groups of a table destination: the schema, the table with its import
// mode, update key and optional SQL script file, and the group that ties them to the destination
// table's structure and the writer of the run.

#include "session/DestOptions.h"

#include <memory>
#include <string>

namespace kestrin {

class TDBTableStruct;
class TDBWriter;
class TSqlWriter;
class TTableDateFormatMatcher;

/// The destination schema ("DestSchema", older "Schema").
class TDestSchemaOptions : public TDataConvertModel {
public:
    /// Starts with the destination database's default schema (empty without a connection).
    TDestSchemaOptions();

    std::string SchemaName;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    void Describe(std::string& text) const override;
};

/// The destination table, how rows are loaded into it, and the optional SQL script file.
class TDestTableOptions : public TDataConvertModel {
public:
    /// A copy of the schema group's name; not saved by this group.
    std::string SchemaName;
    std::string TableName;
    /// "Append", "Replace", "Update" or "Upsert".
    std::string ImportMode;
    /// Key column for "Update" and "Upsert".
    std::string UpdateKey;
    /// When set, the statements go into this file instead of the database.
    std::string SqlFileName;
    std::string SqlFileEncoding;

    /// "DestTable", "LoadType" (0..3; an empty mode saves as "Replace"), "UpdateKey" (for
    /// "Update" and "Upsert", and for the other modes when one is set; never removed),
    /// "SaveToSqlFile" and "SqlToSqlEncoding".
    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    /// "DestTable" (older "Table"); a "LoadType" other than 0..3 raises std::runtime_error and
    /// changes nothing (a missing or empty one reads as 0, "Append").
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    /// Equal as saved: an empty mode equals "Replace"; the update key counts only for "Update"
    /// and "Upsert".
    bool SameAs(const TDataConvertModel& other) const override;
    void Describe(std::string& text) const override;
    /// The mode a run uses and a save writes: `ImportMode`, or "Replace" when it is empty.
    std::string EffectiveImportMode() const;

    /// The "LoadType" number of a mode; -1 for a mode that has none.
    static int LoadTypeOf(const std::string& mode);
    /// The mode of a "LoadType" number; empty for an unknown number.
    static std::string ModeOfLoadType(long long loadType);
};

/// The destination group of a table import: the field mapping of the base, the schema and table
/// groups, the destination structure read from the database, and the two writers it chooses from
/// (the database writer of the destination connection, or the SQL script writer).
class TTableDestOptions : public TDestOptions {
public:
    /// Builds the writers and the structure for the destination factories of the application
    /// (without them there is no database writer and no database to read the structure from).
    TTableDestOptions();
    ~TTableDestOptions() override;

    TDestSchemaOptions& SchemaOptions() const { return *FSchemaOptions; }
    TDestTableOptions& TableOptions() const { return *FTableOptions; }
    TDBTableStruct& TableStruct() const { return *FTableStruct; }
    /// The database writer; null without a destination convert object factory.
    TDBWriter* DBWriter() const { return FDBWriter.get(); }
    TSqlWriter& SqlWriter() const { return *FSqlWriter; }

    // Shortcuts to the table group's fields, for the pages and the tests.
    std::string& SchemaName() const;
    std::string& TableName() const;
    std::string& ImportMode() const;
    std::string& UpdateKey() const;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    /// Raises "TTableDestOptions.LoadFromFile, Parse Fields Error." for a field entry of fewer
    /// than three parts.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    void Describe(std::string& text) const override;
    /// Reads the destination table's structure from the database (when a table is named) and
    /// hands it the mapping; the database's error passes on.
    void Refresh() override;

    void CreateWriters() override;
    void FreeWriters() override;
    void PrepareWriter() override;
    bool CanConvert() const override;
    std::string GetDestDescription() const override;
    std::string GetDestName() const override;
    void AddAutoDetectItems() override;

    /// "#" when `text` holds one; else the first of ",", "#", "*" found; else "#".
    static std::string FieldSeparatorOf(const std::string& text);
    /// The "DestFields" text: name#db type#format#NULLIF per field, joined with "|".
    std::string DestFieldsText() const;

private:
    std::unique_ptr<TDestSchemaOptions> FSchemaOptions;
    std::unique_ptr<TDestTableOptions> FTableOptions;
    std::unique_ptr<TDBTableStruct> FTableStruct;
    std::unique_ptr<TTableDateFormatMatcher> FDateMatcher;
    std::unique_ptr<TDBWriter> FDBWriter;
    std::unique_ptr<TSqlWriter> FSqlWriter;
};

} // namespace kestrin
