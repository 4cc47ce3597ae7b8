/*
 * Turns field-type names into PostgreSQL column types. SetDBType picks a table from FTables, and
 * GetDBFieldType reduces each name to a key with TypeKey, then looks the key up. The configured
 * default text type replaces the "string" row; it is read on every call, so a change takes effect
 * at once. A key with no row of its own takes the "unknown" row.
 */
#include "ddl/DelphiFieldTypeMap.h"

#include "app/Settings.h"
#include "pgaccess/DBUtil.h"
#include "platform/TextConv.h"

namespace kestrin {
namespace {

const TDelphiFieldTypeMap::TTypeTable PostgresTypes = {
    {"integer", "integer"},
    {"largeint", "bigint"},
    {"bytes", "bit(127)"},
    {"boolean", "boolean"},
    {"string", "varchar(255)"},
    {"datetime", "timestamp"},
    {"date", "date"},
    {"time", "time"},
    {"float", "numeric"},
    {"blob", "bytea"},
    {"widestring", "varchar(255)"},
    {"memo", "text"},
    {"unknown", "varchar(255)"},
    {"timestamp", "timestamp"},
};

// A linear scan where the first match wins. An empty view means no row, and no row in the tables
// maps to an empty type.
std::string_view Lookup(const TDelphiFieldTypeMap::TTypeTable& table, std::string_view key) {
    for (const auto& [name, type] : table) {
        if (name == key) {
            return type;
        }
    }
    return {};
}

/// The name in lower case with every "ft" taken out, in one pass from the left.
std::string TypeKey(std::string_view fieldTypeName) {
    const std::string lower = AsciiLower(fieldTypeName);
    std::string key;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        // "ftString" becomes "ftstring"; at i = 0 the pair "ft" matches, i skips both letters, and
        // the key is "string". "ftLargeInt" gives "largeint".
        if (lower.compare(i, 2, "ft") == 0) {
            ++i;
            continue;
        }
        key += lower[i];
    }
    return key;
}

} // namespace

TDelphiFieldTypeMap::TDelphiFieldTypeMap() {
    FTables.emplace_back("postgres", &PostgresTypes);
}

void TDelphiFieldTypeMap::SetDBType(const std::string& dbType) {
    FDBType = dbType;
    // The kind is compared in lower case, so every name in FTables must be lower case too. FDBType
    // keeps the text exactly as it was given.
    const std::string kind = AsciiLower(NormalizeDBType(dbType));
    for (const auto& [name, table] : FTables) {
        if (name == kind) {
            FTable = table;
            return;
        }
    }
}

std::string TDelphiFieldTypeMap::GetDBFieldType(std::string_view fieldTypeName) const {
    if (!FTable) {
        return {};
    }
    const std::string key = TypeKey(fieldTypeName);
    // Only the key "string" takes the configured type; "widestring" and "memo" keep their own
    // rows.
    if (key == "string" && !TDBImportSettings::DefaultFieldType.empty()) {
        return TDBImportSettings::DefaultFieldType;
    }
    std::string_view type = Lookup(*FTable, key);
    if (type.empty()) {
        type = Lookup(*FTable, "unknown");
    }
    return std::string(type);
}

} // namespace kestrin
