#pragma once
// Column types for a table made from a source: the source's field types through the type map.

#include "ddl/DelphiFieldTypeMap.h"
#include "values/TableInfo.h"

#include <string>
#include <vector>

namespace kestrin {

/// The proposed schema, table name and columns of a table to create from a source.
class TTableCreateHelper {
public:
    std::string Schema;
    std::string TableName;
    /// Column name -> column type, in source order (built by SetColumns).
    TNameValueList ColumnTypes;
    /// Column names without types, for callers that know no types.
    std::vector<std::string> ColumnNames;

    /// Fills ColumnTypes from name=field-type-name pairs (such as Price=ftFloat) for the database
    /// type. Every source column gets its own entry, even when two names differ only in case; the
    /// create-table dialog makes the names unique.
    void SetColumns(const TNameValueList& fieldTypes, const std::string& dbType);

    const TDelphiFieldTypeMap& TypeMap() const { return FTypeMap; }

private:
    TDelphiFieldTypeMap FTypeMap;
};

} // namespace kestrin
