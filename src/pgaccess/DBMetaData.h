#pragma once
// The metadata listings the dictionary reads: tables and views of a schema, columns of a table,
// indexes and their columns. Every name is passed to the catalog as a bound parameter.

#include <string>
#include <vector>

namespace kestrin {

class TDBConnection;

enum class TTableKind { Table, View };

/// One column of a table, in column order.
struct TColumnMeta {
    std::string Name;
    std::string DataType;
    /// Character or binary length; empty when none, "-1" for unlimited.
    std::string DataLength;
    std::string DataPrecision;
    std::string DataScale;
    bool Nullable = true;
    std::string DefaultValue;
};

/// One column of an index, in index order; `ColumnName` is empty for an expression of an
/// expression index.
struct TIndexColumnMeta {
    std::string IndexName;
    bool Unique = false;
    bool Primary = false;
    std::string ColumnName;
    /// The index has a WHERE clause: its uniqueness holds only for some rows.
    bool Partial = false;
    /// The index has at least one expression among its columns.
    bool HasExpression = false;
    /// The column is carried by the index (INCLUDE) and is not part of its key.
    bool Included = false;
};

/// Names of the tables (ordinary and partitioned) or views (plain and materialised) of a schema
/// in the connection's database, in name order.
std::vector<std::string> ListTables(TDBConnection& connection, const std::string& schema, TTableKind kind);
std::vector<TColumnMeta> ListColumns(TDBConnection& connection, const std::string& schema,
                                     const std::string& table);
/// Every index of a table with its columns: the primary key first (the key a table is known by heads
/// the lists of keys), then by index name, each index's columns in their position in it.
std::vector<TIndexColumnMeta> ListIndexColumns(TDBConnection& connection, const std::string& schema,
                                               const std::string& table);

} // namespace kestrin
