#pragma once
// Helpers shared by the writing tests: a destination structure built by hand and a connection to
// the test PostgreSQL with a schema of the test's own.

#include "pgaccess/DBConnection.h"
#include "values/DBTableStruct.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrin {
class TDataWriter;
}

namespace kestrin::test {

/// One destination column: name, database type, field type, date format.
struct TTestColumn {
    TTestColumn(std::string name, std::string dbType, TFieldType type = TFieldType::ftString,
                std::string dateFormat = {})
        : Name(std::move(name)), DBType(std::move(dbType)), Type(type), DateFormat(std::move(dateFormat)) {}
    std::string Name;
    std::string DBType;
    TFieldType Type = TFieldType::ftString;
    std::string DateFormat;
};

/// Runs the writer from `BeforeWork` to `AfterWork` over the rows, each value handed by column.
void WriteRows(TDataWriter& writer, const std::vector<std::vector<std::string>>& rows);

/// As WriteRows, but as the record loop does it: a record whose values cannot be set or written
/// fails alone. Returns the error texts of the failed records, in order; `AfterWork` is left to
/// the caller.
std::vector<std::string> WriteRowsKeepingErrors(TDataWriter& writer,
                                                const std::vector<std::vector<std::string>>& rows);

/// A "Postgres" structure for schema.table with the given columns.
std::unique_ptr<TDBTableStruct> MakeStruct(const std::string& schema, const std::string& table,
                                           const std::vector<TTestColumn>& columns,
                                           const std::string& importMode = "Append");

/// A connection to the test server ("Postgres" classes registered) and a fresh schema named after
/// the running test, dropped by the destructor.
class TTestDatabase {
public:
    TTestDatabase();
    ~TTestDatabase();
    TTestDatabase(const TTestDatabase&) = delete;
    TTestDatabase& operator=(const TTestDatabase&) = delete;

    TDBConnection& Connection() { return *FConnection; }
    TPgConnection& Pg() { return FConnection->Pg(); }
    const std::string& Schema() const { return FSchema; }
    /// schema.table, quoted.
    std::string Table(const std::string& table) {
        return Pg().QuoteIdentifier(FSchema) + "." + Pg().QuoteIdentifier(table);
    }
    /// Every row of the query, the values of each row joined by "|" (NULL as "<null>").
    std::vector<std::string> Rows(const std::string& sql);

private:
    std::unique_ptr<TDBConnection> FConnection;
    std::string FSchema;
};

} // namespace kestrin::test
