#pragma once
// The script runner over the program's PostgreSQL connection.

#include "pgaccess/SqlExecutor.h"

namespace kestrin {

class TDBConnection;

/// Runs a script statement by statement on one connection, each statement in auto-commit, and
/// stops at the first statement that fails: the statements before it stay applied.
class TUniSqlExecutor : public TSqlExecutor {
public:
    explicit TUniSqlExecutor(TDBConnection* connection = nullptr) : FConnection(connection) {}

    void SetConnection(TDBConnection* connection) { FConnection = connection; }
    TDBConnection* Connection() const { return FConnection; }
    /// Whether the last run got through without failure.
    bool Success() const { return FSuccess; }

    /// Raises an EPgError whose message is the failing statement's database message.
    bool ExecuteSql(const std::string& sql) override;

private:
    TDBConnection* FConnection; // borrowed
    bool FSuccess = false;
};

} // namespace kestrin
