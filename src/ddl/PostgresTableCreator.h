#pragma once
// Table creation for PostgreSQL.

#include "ddl/TableCreator.h"

namespace kestrin {

/// PostgreSQL's column types, non-key types and default clause; column, index and constraint
/// names of at most 63 characters, in lower case; index names carry their table's name, because
/// PostgreSQL index names are unique within a schema.
class TPostgresTableCreator : public TTableCreator {
public:
    TPostgresTableCreator();

    /// " DEFAULT now() " for timestamp and date columns, whatever default was typed; otherwise the
    /// default as a string literal.
    std::string GetDefaultClause() const override;
    std::string GetAutoIncrementClause() const override { return {}; }
    bool IndexNamesPerTable() const override { return false; }
    int GetMaxFieldNameLength() const override { return 63; }
    std::string AdjustNameCase(const std::string& name) const override;

protected:
    std::unique_ptr<TDBHelper> CreateDialect() const override;
    void FillDataTypes() override;
    void FillNonKeyTypes() override;
};

} // namespace kestrin
