/*
 * Answers dictionary queries over the program's connection. Table and view lists go through
 * ListTables with the schema passed through QuoteIfNeeded and then UnquoteName. The database list
 * is read straight from pg_database.
 */
#include "pgaccess/UniDBDictionary.h"

#include "pgaccess/DBConnection.h"
#include "pgaccess/DBMetaData.h"
#include "pgaccess/DBUtil.h"

namespace kestrin {

std::string TUniDBDictionary::GetConnectionName() const {
    // Without a connection, the name is empty rather than an error.
    return Connection() ? kestrin::GetConnectionName(*Connection()) : std::string();
}

std::vector<std::string> TUniDBDictionary::GetTables(const std::string& schema) {
    return ListTables(CheckedConnection(), UnquoteName(QuoteIfNeeded(schema)), TTableKind::Table);
}

std::vector<std::string> TUniDBDictionary::GetViews(const std::string& schema) {
    return ListTables(CheckedConnection(), UnquoteName(QuoteIfNeeded(schema)), TTableKind::View);
}

std::vector<std::string> TUniDBDictionary::GetDatabases() {
    const auto rows =
        CheckedConnection().Pg().Exec("SELECT datname FROM pg_database WHERE datistemplate = false");
    std::vector<std::string> names;
    for (int row = 0; row < rows.RowCount(); ++row) {
        names.push_back(rows.Value(row, 0));
    }
    return names;
}

} // namespace kestrin
