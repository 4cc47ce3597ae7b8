/*
 * Runs catalog queries on the connection's PostgreSQL session and copies each result row into
 * strings or small structs, keeping the order the query sets. Schema and table names go in as $1
 * and $2 parameters, and the table kind becomes a comma list that the query splits with
 * string_to_array. Each function returns an empty vector when nothing matches.
 */
#include "pgaccess/DBMetaData.h"

#include "pgaccess/DBConnection.h"

namespace kestrin {

std::vector<std::string> ListTables(TDBConnection& connection, const std::string& schema, TTableKind kind) {
    // Table maps to relkind codes "r,p" (ordinary, partitioned) and View to "v,m" (plain,
    // materialised); relkind is cast to text so it can be compared with the split array.
    const auto rows = connection.Pg().ExecParams(
        "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
        "c.relnamespace "
        "WHERE n.nspname = $1 AND c.relkind::text = ANY(string_to_array($2, ',')) ORDER BY c.relname",
        {schema, kind == TTableKind::Table ? "r,p" : "v,m"});
    std::vector<std::string> names;
    for (int row = 0; row < rows.RowCount(); ++row) {
        names.push_back(rows.Value(row, 0));
    }
    return names;
}

std::vector<TColumnMeta> ListColumns(TDBConnection& connection, const std::string& schema,
                                     const std::string& table) {
    const auto rows = connection.Pg().ExecParams(
        "SELECT column_name, data_type, character_maximum_length, numeric_precision, numeric_scale, "
        "is_nullable, column_default FROM information_schema.columns "
        "WHERE table_schema = $1 AND table_name = $2 ORDER BY ordinal_position",
        {schema, table});
    std::vector<TColumnMeta> columns;
    for (int row = 0; row < rows.RowCount(); ++row) {
        TColumnMeta column;
        column.Name = rows.Value(row, 0);
        column.DataType = rows.Value(row, 1);
        column.DataLength = rows.Value(row, 2);
        column.DataPrecision = rows.Value(row, 3);
        column.DataScale = rows.Value(row, 4);
        // is_nullable holds "YES" or "NO"; anything other than "NO" counts as nullable.
        column.Nullable = rows.Value(row, 5) != "NO";
        column.DefaultValue = rows.Value(row, 6);
        columns.push_back(std::move(column));
    }
    return columns;
}

std::vector<TIndexColumnMeta> ListIndexColumns(TDBConnection& connection, const std::string& schema,
                                               const std::string& table) {
    // indkey is unnested with its position k.ord. An expression column has attnum 0, so the LEFT
    // JOIN finds no attribute and attname comes back NULL. Positions beyond indnkeyatts are
    // INCLUDE columns.
    const auto rows = connection.Pg().ExecParams(
        "SELECT i.relname, ix.indisunique, ix.indisprimary, a.attname, ix.indpred IS NOT NULL, "
        "ix.indexprs IS NOT NULL, k.ord > ix.indnkeyatts "
        "FROM pg_catalog.pg_index ix "
        "JOIN pg_catalog.pg_class i ON i.oid = ix.indexrelid "
        "JOIN pg_catalog.pg_class t ON t.oid = ix.indrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
        "CROSS JOIN LATERAL unnest(ix.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
        "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum AND k.attnum > 0 "
        "WHERE n.nspname = $1 AND t.relname = $2 ORDER BY ix.indisprimary DESC, i.relname, k.ord",
        {schema, table});
    std::vector<TIndexColumnMeta> columns;
    for (int row = 0; row < rows.RowCount(); ++row) {
        // libpq returns booleans as the text "t" or "f", so each flag is a comparison with "t".
        columns.push_back({rows.Value(row, 0), rows.Value(row, 1) == "t", rows.Value(row, 2) == "t",
                           rows.Value(row, 3), rows.Value(row, 4) == "t", rows.Value(row, 5) == "t",
                           rows.Value(row, 6) == "t"});
    }
    return columns;
}

} // namespace kestrin
