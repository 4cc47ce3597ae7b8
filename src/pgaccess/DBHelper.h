#pragma once
// The SQL dialect of a database kind: quoting of names and strings, the upsert statement, the
// text-to-timestamp function, the row limit, the large-object type names and the test statement.

#include "pgaccess/RttiUtil.h"
#include "values/TableInfo.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class TDBConnection;

/// The dialect every database kind starts from; created by name for a database type, each user
/// owns its own.
class TDBHelper : public TObject {
public:
    virtual std::string QuoteName(const std::string& name) const { return name; }
    /// Every single quote doubled; no enclosing quotes added.
    virtual std::string EscapeString(std::string_view text) const;
    /// Whether writes are grouped into explicit transactions.
    virtual bool UseTransaction() const { return true; }
    /// Rows written per transaction when transactions are used.
    virtual int GetCommitCount() const { return 1000; }
    /// One statement that updates the row whose `keyField` matches, or inserts it. `values` are
    /// the value expressions in the order of `fields`; `keyField` must be one of `fields`.
    virtual std::string GetUpsertSql(const std::string& schema, const std::string& table,
                                     const std::vector<std::string>& fields,
                                     const std::vector<std::string>& values,
                                     const std::string& keyField) const = 0;
    virtual std::string GetParamExpr(const std::string& paramName, const std::string& dbTypeName) const;
    virtual std::string GetLobParamExpr(const std::string& paramName, const std::string& dbTypeName) const;
    /// Keyword written before a date literal; empty when none.
    virtual std::string GetDateKeyword() const { return {}; }
    virtual bool HasStringToDateFunction() const = 0;
    /// The function that turns a text into a value of the field type (a field-type code).
    virtual std::string GetStringToDateFunction(int fieldType) const;
    /// The statement that tests a connection; empty when the kind has none.
    virtual std::string GetTestSql() const { return {}; }
    /// The statement limited to `count` rows.
    virtual std::string AddLimit(const std::string& sql, int /*count*/) const { return sql; }
    virtual std::string QuoteTableName(const std::string& name) const { return QuoteName(name); }
    virtual std::string QuoteFieldName(const std::string& name) const { return QuoteName(name); }
    virtual std::string GetBlobTypeName() const { return "BLOB"; }
    virtual std::string GetClobTypeName() const { return "CLOB"; }
    /// Dialect switch without use for the databases of this program.
    virtual bool DialectSwitch16() const { return false; }
    virtual bool CanGetRecordCount(TDBConnection* connection, const std::string& sql) const;
    /// Dialect switches without use for the databases of this program.
    virtual bool DialectSwitch18() const { return false; }
    virtual bool DialectSwitch19() const { return false; }
    virtual bool DialectSwitch20() const { return false; }
    /// Adjusts proposed column types (name=type pairs) to the kind; the base leaves them.
    virtual void AdjustFieldTypes(TNameValueList& fieldTypes) const;

    /// The quoted table name, preceded by the quoted schema and "." when the schema is not blank.
    std::string GetFullTableName(const std::string& schema, const std::string& table) const;
    /// The names quoted and joined by ",".
    std::string GetQuotedNameList(const std::vector<std::string>& names) const;
};

/// True when `name` consists only of double-quoted identifiers (inner quotes doubled) joined by ".".
bool IsQuotedIdentifier(std::string_view name);
/// The name inside the quotes of one quoted identifier ("a""b" gives a"b); any other text unchanged.
std::string UnquoteName(std::string_view name);

} // namespace kestrin
