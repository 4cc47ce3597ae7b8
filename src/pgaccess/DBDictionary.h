#pragma once
// The data dictionary: which schemas, tables and views a database has, and the columns, keys and
// indexes of a table. Names reach the catalog as bound parameters, never inside the SQL text.

#include "pgaccess/DBHelper.h"
#include "pgaccess/RttiUtil.h"
#include "values/TableInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrin {

class TDBConnection;

/// The dictionary every database kind starts from. The base answers from the connection's
/// metadata listings; a kind overrides what its own catalog answers better.
class TDBDictionary : public TObject {
public:
    TDBDictionary();
    ~TDBDictionary() override;

    /// Index kinds ("UNIQUE"/"NON_UNIQUE") and index columns (joined by ",") of a table.
    virtual void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& tableInfo);
    /// Called at the end of the base GetTableInfo; does nothing in the base.
    virtual void AfterGetTableInfo(const std::string& schema, const std::string& table,
                                   TTableInfo& tableInfo);
    /// The name as it must be written in SQL; the base leaves it unchanged.
    virtual std::string QuoteIfNeeded(const std::string& name) const { return name; }
    /// The logon name of the connection: user@server:port:database.
    virtual std::string GetConnectionName() const = 0;
    virtual std::vector<std::string> GetSchemas() = 0;
    virtual std::string GetDefaultSchema() = 0;
    virtual std::vector<std::string> GetTables(const std::string& schema) = 0;
    virtual std::vector<std::string> GetViews(const std::string& schema) = 0;
    /// Column name -> type text, in column order.
    virtual TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table);
    virtual TTableInfo GetTableInfo(const std::string& schema, const std::string& table);
    /// The columns of the single-column unique indexes.
    virtual std::vector<std::string> GetUniqueKeys(const std::string& schema, const std::string& table);
    virtual std::string GetDropTableSql(const std::string& schema, const std::string& table) const;

    /// Attaches the connection (borrowed) and builds the dialect for its provider.
    void SetConnection(TDBConnection* connection);
    TDBConnection* Connection() const { return FConnection; }
    /// The dialect of the attached connection; throws when none is attached.
    const TDBHelper& DBHelper() const;
    std::string GetProviderName() const;
    bool SupportsSchema() const;
    std::string GetFullTableName(const std::string& schema, const std::string& table) const;
    std::string GetSelectAllSql(const std::string& schema, const std::string& table) const;
    std::string GetCountSql(const std::string& schema, const std::string& table) const;
    /// The column names of a table in order; empty when the table cannot be read.
    std::vector<std::string> GetFieldNames(const std::string& schema, const std::string& table);
    bool CanGetRecordCount(const std::string& sql) const;

protected:
    /// The attached connection; throws when none is attached or it is closed.
    TDBConnection& CheckedConnection() const;

private:
    TDBConnection* FConnection = nullptr;
    std::unique_ptr<TDBHelper> FDBHelper;
};

} // namespace kestrin
