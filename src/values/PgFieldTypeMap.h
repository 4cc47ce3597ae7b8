#pragma once
// The field-type code of a PostgreSQL column type: one table, read by type OID (as a result
// column reports it) or by type name (as the catalog spells it). Every writer decision about how a
// value is rendered starts from the code this table gives.

#include "values/FieldType.h"

#include <string_view>
#include <vector>

namespace kestrin {

/// One row of the table: a built-in type's OID, its catalog name and the code it maps to.
struct TPgFieldTypeEntry {
    unsigned int Oid;
    std::string_view TypeName;
    TFieldType FieldType;
};

/// The rows of the table; types not listed map to ftString.
const std::vector<TPgFieldTypeEntry>& PgFieldTypeTable();

/// The code of a result column's type OID; ftString for a type the table does not list (arrays,
/// enums, ranges, geometric and network types, user types).
TFieldType FieldTypeOfPgOid(unsigned int oid);

/// The code of a catalog type name ("int4", "timestamptz"; letter case ignored); ftString for a
/// name the table does not list.
TFieldType FieldTypeOfPgTypeName(std::string_view typeName);

} // namespace kestrin
