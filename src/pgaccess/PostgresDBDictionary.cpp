/*
 * Reads the catalog of a PostgreSQL database through the connection that CheckedConnection
 * returns: schema names, the current schema, the column types of one table and a fuller table
 * description. Schema and table names are bound as $1 and $2, never pasted into the SQL. Column
 * types come back as lower-case text, with precision and scale added to numeric types and a length
 * added to character types. Query failures propagate as EPgError; only GetDefaultSchema swallows
 * them.
 */
#include "pgaccess/PostgresDBDictionary.h"

#include "app/Log.h"
#include "pgaccess/DBConnection.h"
#include "platform/TextConv.h"

namespace kestrin {

namespace {

// Matches exactly these three spellings; any other type, such as text, keeps its bare name.
bool IsCharacterType(const std::string& lowerType) {
    return lowerType == "char" || lowerType == "varchar" || lowerType == "character varying";
}

// The length is pasted as given, so ("character varying", "40") gives "character varying(40)", and
// an empty length (a NULL in the catalog) gives empty parentheses.
std::string WithLength(const std::string& lowerType, const std::string& length) {
    return lowerType + "(" + length + ")";
}

} // namespace

// Only letter case decides: "orders" comes back as it is, while "Orders" goes to the dialect's
// QuoteName. A lower-case name containing a space is also returned unquoted.
std::string TPostgresDBDictionary::QuoteIfNeeded(const std::string& name) const {
    return AsciiLower(name) == name ? name : DBHelper().QuoteName(name);
}

// One name per row of INFORMATION_SCHEMA.SCHEMATA, in the order the server sends them; a failed
// query throws.
std::vector<std::string> TPostgresDBDictionary::GetSchemas() {
    const auto rows = CheckedConnection().Pg().Exec("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA");
    std::vector<std::string> names;
    for (int row = 0; row < rows.RowCount(); ++row) {
        names.push_back(rows.Value(row, 0));
    }
    return names;
}

// A NULL from current_schema() becomes empty text, because Value gives empty text for NULL. Only
// zero rows or an exception keeps "public".
std::string TPostgresDBDictionary::GetDefaultSchema() {
    std::string schema = "public";
    try {
        const auto rows = CheckedConnection().Pg().Exec("select current_schema()");
        if (rows.RowCount() > 0) {
            schema = Trim(rows.Value(0, 0));
        }
    } catch (const std::exception&) {
        // No connection or no answer: the default stays.
    }
    return schema;
}

// Columns 3 and 4 are NUMERIC_PRECISION and NUMERIC_SCALE. For example, numeric with precision 10
// and scale 2 gives "numeric(10,2)".
TNameValueList TPostgresDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
    const auto rows = CheckedConnection().Pg().ExecParams(
        "SELECT COLUMN_NAME, DATA_TYPE,CHARACTER_MAXIMUM_LENGTH,NUMERIC_PRECISION, NUMERIC_SCALE FROM "
        "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=$1 and TABLE_NAME =$2 ORDER BY ORDINAL_POSITION",
        {schema, table});
    TNameValueList types;
    for (int row = 0; row < rows.RowCount(); ++row) {
        // Lower-cased, so the comparisons below and the returned text are case-independent.
        const std::string type = AsciiLower(rows.Value(row, 1));
        std::string text = type;
        // An exact match here, unlike GetTableInfo, which tests for a substring.
        if (type == "decimal" || type == "numeric") {
            text = type + "(" + rows.Value(row, 3) + "," + rows.Value(row, 4) + ")";
        } else if (IsCharacterType(type)) {
            text = WithLength(type, rows.Value(row, 2));
        }
        types.SetValue(rows.Value(row, 0), text);
    }
    return types;
}

// Runs two queries: the columns in ordinal order, then every index column of the table. Columns
// and indexes both land in the same Kinds list, keyed by name.
TTableInfo TPostgresDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
    Global().Info("TPostgresDBDictionary.GetTableInfo: " + schema + "." + table);
    TTableInfo info;
    info.SchemaName = schema;
    info.TableName = table;
    auto& connection = CheckedConnection();

    const auto columns = connection.Pg().ExecParams(
        "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
        "NUMERIC_PRECISION, "
        "NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=$1 and TABLE_NAME =$2 "
        "ORDER BY ORDINAL_POSITION",
        {schema, table});
    for (int row = 0; row < columns.RowCount(); ++row) {
        const std::string name = columns.Value(row, 0);
        const std::string type = AsciiLower(columns.Value(row, 1));
        std::string text = type;
        // A substring test, so any type name containing "decimal" or "numeric" gets
        // (precision,scale) from columns 5 and 6.
        if (type.find("decimal") != std::string::npos || type.find("numeric") != std::string::npos) {
            text = type + "(" + columns.Value(row, 5) + "," + columns.Value(row, 6) + ")";
        } else if (IsCharacterType(type)) {
            text = WithLength(type, columns.Value(row, 4));
        }
        info.FieldNames.push_back(name);
        info.FieldTypes.SetValue(name, text);
        // IS_NULLABLE is "YES" or "NO"; a NOT NULL column is stored as "-1", any other as "0".
        info.NotNulls.SetValue(name, columns.Value(row, 3) == "NO" ? "-1" : "0");
        // Every column starts as kind "No"; an index whose name equals a column name would
        // overwrite that entry below.
        info.Kinds.SetValue(name, "No");
        // The default expression as text, empty when the column has none.
        info.Defaults.SetValue(name, columns.Value(row, 2));
    }

    // Index columns in their order inside the index, so that a composite index lists its columns
    // as it was declared.
    const auto indexes = connection.Pg().ExecParams(
        "select i.relname as index_name, a.attname as column_name,  ix.indisunique, ix.indisprimary  "
        "from pg_class t, pg_class i, pg_index ix, pg_attribute a, pg_namespace n  "
        "where t.oid = ix.indrelid and i.oid = ix.indexrelid and a.attrelid = t.oid  "
        "and a.attnum = ANY(ix.indkey) and n.oid=t.relnamespace and t.relkind = 'r'  "
        "and t.relname=$1 and n.nspname=$2 "
        "order by i.relname, array_position(ix.indkey::int2[], a.attnum)",
        {table, schema});
    // The parameters are {table, schema}, matching $1 = relname and $2 = nspname. Rows arrive
    // grouped by index name, each group in key order.
    for (int row = 0; row < indexes.RowCount(); ++row) {
        const std::string index = indexes.Value(row, 0);
        const std::string column = indexes.Value(row, 1);
        // Boolean columns arrive as the text "t" or "f". Every column of a primary key is marked
        // "-1" and is kept out of IndexColumns and Kinds.
        if (indexes.Value(row, 3) == "t") {
            info.PrimaryKeys.SetValue(column, "-1");
            continue;
        }
        // Builds the comma list step by step: for an index on (a, b), the first row stores "a" and
        // the second "a,b".
        const std::string list = info.IndexColumns.Value(index);
        info.IndexColumns.SetValue(index, list.empty() ? column : list + "," + column);
        // Written again for each column of the index, always with the same value.
        info.Kinds.SetValue(index, indexes.Value(row, 2) == "t" ? "UNIQUE" : "NON_UNIQUE");
    }
    return info;
}

} // namespace kestrin
