#pragma once
// Runs a script of one or more SQL statements on a connection: the SQL files of the command line
// and the CREATE TABLE and CREATE INDEX scripts of table creation.

#include <string>

namespace kestrin {

/// Runs SQL scripts.
class TSqlExecutor {
public:
    virtual ~TSqlExecutor() = default;
    /// Runs every statement of `sql`; raises the first failure's message.
    virtual bool ExecuteSql(const std::string& sql) = 0;
};

} // namespace kestrin
