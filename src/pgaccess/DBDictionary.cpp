/*
 * Answers dictionary questions from the connection's column and index listings, and builds plain
 * table statements through the dialect. SetConnection must come first, because DBHelper and
 * CheckedConnection throw without it. GetTableInfo lists the columns, then GetIndexes adds index
 * kinds and index columns, then AfterGetTableInfo lets a kind add its own details.
 */
#include "pgaccess/DBDictionary.h"

#include "app/Log.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBMetaData.h"
#include "pgaccess/DBObjectFactory.h"
#include "platform/TextConv.h"

namespace kestrin {

namespace {

// Matched on the lower-cased name: any type containing "char" or "binary", plus bit and bit
// varying.
bool HasLengthInType(const std::string& lowerType) {
    return lowerType.find("char") != std::string::npos || lowerType.find("binary") != std::string::npos ||
           lowerType == "bit" || lowerType == "bit varying";
}

// The declared type with its size. Example: numeric with precision 10 and scale 2 gives
// numeric(10,2), varchar with length 40 gives varchar(40), and text stays text.
std::string BaseTypeText(const TColumnMeta& column) {
    const std::string lower = AsciiLower(column.DataType);
    if (lower == "decimal" || lower == "numeric") {
        return column.DataType + "(" + column.DataPrecision + "," + column.DataScale + ")";
    }
    if (HasLengthInType(lower) && !column.DataLength.empty()) {
        // A length of -1 is written as MAX; an empty length leaves the bare type.
        return column.DataType + "(" + (column.DataLength == "-1" ? "MAX" : column.DataLength) + ")";
    }
    return column.DataType;
}

} // namespace

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TDBConnection* connection) {
    FConnection = connection;
    // The dialect follows the provider of each new connection; a null connection drops both.
    FDBHelper = connection ? TDBObjectFactory::CreateDBHelper(connection->ProviderName) : nullptr;
}

const TDBHelper& TDBDictionary::DBHelper() const {
    if (!FDBHelper) {
        throw std::logic_error("The data dictionary has no connection.");
    }
    return *FDBHelper;
}

TDBConnection& TDBDictionary::CheckedConnection() const {
    if (!FConnection || !FConnection->Connected()) {
        // A missing or closed connection fails as an EPgError with only its message set.
        throw EPgError("", "not connected", "");
    }
    return *FConnection;
}

std::string TDBDictionary::GetProviderName() const {
    return FConnection ? FConnection->ProviderName : "";
}

bool TDBDictionary::SupportsSchema() const {
    const std::string provider = AsciiLower(GetProviderName());
    // Every provider except these three, compared without letter case, counts as having schemas.
    return provider != "access" && provider != "sqlite" && provider != "dbf";
}

std::string TDBDictionary::GetFullTableName(const std::string& schema, const std::string& table) const {
    return DBHelper().GetFullTableName(schema, table);
}

std::string TDBDictionary::GetSelectAllSql(const std::string& schema, const std::string& table) const {
    return "select * from " + GetFullTableName(schema, table);
}

std::string TDBDictionary::GetCountSql(const std::string& schema, const std::string& table) const {
    return "select count(1) from " + GetFullTableName(schema, table);
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) const {
    return "drop table " + GetFullTableName(schema, table);
}

bool TDBDictionary::CanGetRecordCount(const std::string& sql) const {
    return DBHelper().CanGetRecordCount(FConnection, sql);
}

std::vector<std::string> TDBDictionary::GetFieldNames(const std::string& schema, const std::string& table) {
    std::vector<std::string> names;
    try {
        // "where 1=0" returns no rows but still returns the columns, so only the column names of
        // the result are read.
        const std::string sql = GetSelectAllSql(schema, table) + " where 1=0";
        Global().Info("TDBDictionary.GetFieldNames: " + sql);
        const auto result = CheckedConnection().Pg().Exec(sql);
        for (int column = 0; column < result.ColumnCount(); ++column) {
            names.push_back(result.ColumnName(column));
        }
    } catch (const std::exception&) {
        // Any failure, from a closed connection to a missing table, yields an empty list instead
        // of an error.
        names.clear();
    }
    return names;
}

void TDBDictionary::GetIndexes(const std::string& schema, const std::string& table, TTableInfo& tableInfo) {
    // The name is written as the kind would quote it and then unquoted again, so the listing
    // receives the bare name.
    for (const auto& column : ListIndexColumns(CheckedConnection(), UnquoteName(QuoteIfNeeded(schema)),
                                               UnquoteName(QuoteIfNeeded(table)))) {
        // Set once per listed column, with the same value each time; index names share Kinds with
        // column names.
        tableInfo.Kinds.SetValue(column.IndexName, column.Unique ? "UNIQUE" : "NON_UNIQUE");
        // A column without a name, as an index expression gives, still records the index kind but
        // adds no column.
        if (column.ColumnName.empty()) {
            continue;
        }
        const std::string columns = tableInfo.IndexColumns.Value(column.IndexName);
        // Example: columns a then b of index ix give "a,b".
        tableInfo.IndexColumns.SetValue(
            column.IndexName, columns.empty() ? column.ColumnName : columns + "," + column.ColumnName);
    }
}

void TDBDictionary::AfterGetTableInfo(const std::string&, const std::string&, TTableInfo&) {}

TNameValueList TDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
    TNameValueList types;
    for (const auto& column : ListColumns(CheckedConnection(), UnquoteName(QuoteIfNeeded(schema)),
                                          UnquoteName(QuoteIfNeeded(table)))) {
        types.SetValue(column.Name, BaseTypeText(column));
    }
    return types;
}

TTableInfo TDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
    Global().Info("TDBDictionary.GetTableInfo: " + QuoteIfNeeded(schema) + "." + QuoteIfNeeded(table));
    TTableInfo info;
    info.SchemaName = schema;
    info.TableName = table;
    for (const auto& column : ListColumns(CheckedConnection(), UnquoteName(QuoteIfNeeded(schema)),
                                          UnquoteName(QuoteIfNeeded(table)))) {
        info.FieldNames.push_back(column.Name);
        info.FieldTypes.SetValue(column.Name, BaseTypeText(column));
        info.NotNulls.SetValue(column.Name, column.Nullable ? "0" : "-1");
        info.Kinds.SetValue(column.Name, "No");
        info.Defaults.SetValue(column.Name, column.DefaultValue);
    }
    // Indexes are read after the columns, so an index named like a column overwrites that column's
    // "No" in Kinds.
    GetIndexes(schema, table, info);
    AfterGetTableInfo(schema, table, info);
    return info;
}

std::vector<std::string> TDBDictionary::GetUniqueKeys(const std::string& schema, const std::string& table) {
    // Only an index whose key is one plain column makes that column unique for every row: an
    // expression (lower(c)) or a WHERE clause narrows what is unique, and INCLUDE columns are
    // carried along without being part of the key.
    struct TKey {
        std::string Columns;
        bool Usable = true;
    };
    std::vector<std::pair<std::string, TKey>> indexes;
    for (const auto& column : ListIndexColumns(CheckedConnection(), UnquoteName(QuoteIfNeeded(schema)),
                                               UnquoteName(QuoteIfNeeded(table)))) {
        if (!column.Unique || column.Included) {
            continue;
        }
        // A new entry starts whenever the index name differs from the previous row's, so an
        // index's columns are gathered together only when the listing yields them one after
        // another.
        if (indexes.empty() || indexes.back().first != column.IndexName) {
            indexes.emplace_back(column.IndexName, TKey());
        }
        TKey& key = indexes.back().second;
        // One unusable column spoils the whole index, though its remaining columns are still
        // joined.
        if (column.Partial || column.HasExpression || column.ColumnName.empty()) {
            key.Usable = false;
        }
        key.Columns = key.Columns.empty() ? column.ColumnName : key.Columns + "," + column.ColumnName;
    }
    std::vector<std::string> keys;
    for (const auto& [index, key] : indexes) {
        // Example: unique(id) yields id; unique(a,b) gives "a,b" and is dropped for its comma; a
        // partial unique(id) is dropped as unusable.
        if (key.Usable && !key.Columns.empty() && key.Columns.find(',') == std::string::npos) {
            keys.push_back(key.Columns);
        }
    }
    return keys;
}

} // namespace kestrin
