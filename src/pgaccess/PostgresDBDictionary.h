#pragma once
// The PostgreSQL dictionary: schemas, the default schema, column types and table descriptions
// from the catalog.

#include "pgaccess/UniDBDictionary.h"

namespace kestrin {

class TPostgresDBDictionary : public TUniDBDictionary {
public:
    /// The dialect's quoted name when the name is not entirely lower case, else the name.
    std::string QuoteIfNeeded(const std::string& name) const override;
    std::vector<std::string> GetSchemas() override;
    /// The session's current schema; "public" when it cannot be read.
    std::string GetDefaultSchema() override;
    /// Column name -> type text in column order: numeric(p,s), character varying(n), or the type.
    TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
    /// Columns with types, not-null flags, defaults; primary-key columns; the other indexes with
    /// their columns and kinds.
    TTableInfo GetTableInfo(const std::string& schema, const std::string& table) override;
};

} // namespace kestrin
