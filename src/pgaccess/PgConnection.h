#pragma once
// A thin RAII layer over libpq: one connection, results owned by value, every failure an
// EPgError carrying the statement, the server's message and its SQLSTATE. Every statement runs in
// auto-commit; the layer opens no transactions of its own.

#include <atomic>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class TLogger;

/// Where the server's notices and warnings ("table ... does not exist, skipping") go besides the
/// global log, where they are written at info level; null for nowhere else. They never reach
/// standard error. The command-line job points this at its own logger so that they land in its
/// log file.
void SetPgNoticeLogger(TLogger* logger);
/// The logger set by SetPgNoticeLogger; null when none. Other news of the connection that the
/// run's log must show (a lost connection, its reconnection) go there too.
TLogger* PgNoticeLogger();

/// A database failure. what() is the failing statement, CR LF and the server's message (just the
/// message when no statement was involved, as for a failed connect).
class EPgError : public std::runtime_error {
public:
    EPgError(const std::string& statement, std::string message, std::string sqlState);
    /// The server's (or libpq's) message without the statement.
    const std::string& Message() const { return FMessage; }
    /// The five-character SQLSTATE, empty when the failure did not come from the server.
    const std::string& SqlState() const { return FSqlState; }

private:
    std::string FMessage;
    std::string FSqlState;
};

/// One result set, owned.
class TPgResult {
public:
    TPgResult() = default;
    explicit TPgResult(PGresult* result) : FResult(result, &PQclear) {}

    int RowCount() const { return FResult ? PQntuples(FResult.get()) : 0; }
    int ColumnCount() const { return FResult ? PQnfields(FResult.get()) : 0; }
    std::string ColumnName(int column) const { return PQfname(FResult.get(), column); }
    /// Type OID of a result column.
    Oid ColumnType(int column) const { return PQftype(FResult.get(), column); }
    /// Type modifier of a result column (length or precision and scale), -1 when none.
    int ColumnTypeModifier(int column) const { return PQfmod(FResult.get(), column); }
    bool IsNull(int row, int column) const { return PQgetisnull(FResult.get(), row, column) != 0; }
    /// The value as text; empty for NULL.
    std::string Value(int row, int column) const;
    /// Rows touched by an INSERT, UPDATE, DELETE and the like.
    long long AffectedRows() const;
    PGresult* Handle() const { return FResult.get(); }

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> FResult{nullptr, &PQclear};
};

/// Connection settings, passed to libpq as keywords (nothing is put into a connection string).
struct TPgConnectParams {
    std::string Host;
    std::string Port;
    std::string User;
    std::string Password;
    std::string Database;
    /// Seconds to wait for the connection; 0 waits for ever.
    int ConnectTimeout = 15;
    std::string ApplicationName = "Kestrin";
    /// When set, the attempt is given up (EPgError "The connection attempt was cancelled.") as
    /// soon as the flag turns true; another thread sets it.
    const std::atomic<bool>* Abort = nullptr;
};

/// A parameter value of a statement: text, or NULL when empty.
using TPgParam = std::optional<std::string>;

class TPgConnection {
public:
    TPgConnection() = default;
    TPgConnection(const TPgConnection&) = delete;
    TPgConnection& operator=(const TPgConnection&) = delete;

    /// Opens the connection with client encoding UTF8; throws EPgError on failure.
    void Connect(const TPgConnectParams& params);
    void Disconnect() { FConn.reset(); }
    bool Connected() const { return FConn && PQstatus(FConn.get()) == CONNECTION_OK; }

    /// Runs one statement (or several separated by semicolons, as one string).
    TPgResult Exec(std::string_view sql);
    /// Runs one statement with $1, $2, ... bound to the values as text.
    TPgResult ExecParams(std::string_view sql, const std::vector<TPgParam>& params);
    /// Prepares a named statement with `paramCount` parameters of unspecified type.
    void Prepare(const std::string& name, std::string_view sql, int paramCount);
    TPgResult ExecPrepared(const std::string& name, const std::vector<TPgParam>& params);

    /// The name quoted as an identifier ("a""b"), safe for any text.
    std::string QuoteIdentifier(std::string_view name) const;
    /// The text as a string literal ('it''s', E'...' where needed), safe for any text.
    std::string QuoteLiteral(std::string_view text) const;

    /// Server version as libpq reports it, for example 150018.
    int ServerVersionNumber() const;
    /// Server version text, for example "15.18".
    std::string ServerVersion() const;
    /// A run-time parameter the server reported, such as "TimeZone"; empty when unknown.
    std::string ParameterStatus(const char* name) const;

    PGconn* Handle() const { return FConn.get(); }

private:
    void ConnectAbortable(const char* const* keys, const char* const* values, const TPgConnectParams& params);
    PGconn* Checked() const;
    TPgResult Check(PGresult* result, std::string_view sql) const;
    /// Ends a COPY that expects data from or for the client and discards its results.
    void EndCopy(ExecStatusType status) const;

    std::unique_ptr<PGconn, decltype(&PQfinish)> FConn{nullptr, &PQfinish};
};

} // namespace kestrin
