#pragma once
// The PostgreSQL dialect.

#include "pgaccess/DBHelper.h"

namespace kestrin {

/// The PostgreSQL dialect.
class TPostgresDBHelper : public TDBHelper {
public:
    /// The name as a quoted identifier. A name that is already made of quoted identifiers (joined
    /// by ".") is returned unchanged; any other double quote inside is doubled, so no name can end
    /// the quoting early.
    std::string QuoteName(const std::string& name) const override;
    bool UseTransaction() const override { return false; }
    /// WITH upsert AS (UPDATE ... RETURNING *) INSERT ... WHERE NOT EXISTS (SELECT * FROM upsert).
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& fields, const std::vector<std::string>& values,
                             const std::string& keyField) const override;
    bool HasStringToDateFunction() const override { return true; }
    std::string GetStringToDateFunction(int) const override { return "to_timestamp"; }
    std::string GetTestSql() const override { return "select now()"; }
    std::string AddLimit(const std::string& sql, int count) const override;
    std::string GetBlobTypeName() const override { return "BYTEA"; }
    std::string GetClobTypeName() const override { return "TEXT"; }
};

} // namespace kestrin
