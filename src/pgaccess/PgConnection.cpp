/*
 * Wraps a libpq connection and its results. Connect opens the session with fixed options and
 * installs a receiver that sends server notices to the log. Each statement call passes its raw
 * result to Check, which hands back a TPgResult on success and otherwise throws EPgError with the
 * statement, the message and the SQLSTATE. Statement and quoting calls go through Checked, which
 * throws "not connected" while no connection is open. The extra notice logger is a process-wide
 * atomic pointer that can be set while notices arrive.
 */
#include "pgaccess/PgConnection.h"

#include "app/Log.h"
#include "platform/TextConv.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>

namespace kestrin {

namespace {

std::string WithStatement(const std::string& statement, const std::string& message) {
    // Example: statement "select 1" with message "x" gives what() "select 1\r\nx", while FMessage
    // keeps "x" alone.
    return statement.empty() ? message : statement + "\r\n" + message;
}

// libpq messages end in a line feed; the program's messages do not.
std::string CleanMessage(const char* message) {
    // A null message becomes empty text.
    return message ? Trim(message) : std::string();
}

// Literal quoting (QuoteLiteral, EscapeString) relies on standard strings and the reading of
// fetched dates and times on the ISO style, whatever the role or database sets by default.
constexpr const char* SessionOptions = "-c DateStyle=ISO -c standard_conforming_strings=on";

std::atomic<TLogger*>& NoticeLogger() {
    // A function-local static is created on first use; being atomic, it can be set and read from
    // different threads.
    static std::atomic<TLogger*> logger{nullptr};
    return logger;
}

// Replaces libpq's default, which prints every notice on standard error.
void LogNotice(void*, const PGresult* notice) {
    const std::string text = CleanMessage(PQresultErrorMessage(notice));
    if (text.empty()) {
        return;
    }
    try {
        Global().Info(text);
        // The extra logger is skipped when it is the global one, so a notice is not logged twice
        // there.
        if (TLogger* logger = NoticeLogger().load(); logger && logger != &Global()) {
            logger->Info(text);
        }
    } catch (...) {
        // A log that cannot be written must not break the statement the notice came with.
    }
}

} // namespace

void SetPgNoticeLogger(TLogger* logger) {
    NoticeLogger().store(logger);
}

TLogger* PgNoticeLogger() {
    return NoticeLogger().load();
}

EPgError::EPgError(const std::string& statement, std::string message, std::string sqlState)
    : std::runtime_error(WithStatement(statement, message)), FMessage(std::move(message)),
      FSqlState(std::move(sqlState)) {}

std::string TPgResult::Value(int row, int column) const {
    // The length comes from PQgetlength rather than from the first zero byte; a NULL value reads
    // as the empty text libpq returns for it.
    return std::string(PQgetvalue(FResult.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(FResult.get(), row, column)));
}

long long TPgResult::AffectedRows() const {
    const char* text = FResult ? PQcmdTuples(FResult.get()) : "";
    // PQcmdTuples gives "" for commands without a row count, which std::stoll would reject, so
    // that case becomes 0; "INSERT 0 3" gives 3.
    return *text ? std::stoll(text) : 0;
}

void TPgConnection::Connect(const TPgConnectParams& params) {
    // The timeout text must outlive the connect call, since `values` points into it.
    const std::string timeout = std::to_string(params.ConnectTimeout);
    const char* keys[] = {"host",
                          "port",
                          "user",
                          "password",
                          "dbname",
                          "connect_timeout",
                          "client_encoding",
                          "options",
                          "application_name",
                          nullptr};
    const char* values[] = {params.Host.c_str(),
                            params.Port.c_str(),
                            params.User.c_str(),
                            params.Password.c_str(),
                            params.Database.c_str(),
                            timeout.c_str(),
                            "UTF8",
                            SessionOptions,
                            params.ApplicationName.c_str(),
                            nullptr};
    // Empty values fall back to libpq's defaults; expand_dbname 0 keeps a database name that looks
    // like a connection string from being read as one.
    if (params.Abort) {
        ConnectAbortable(keys, values, params);
    } else {
        FConn.reset(PQconnectdbParams(keys, values, 0));
    }
    if (!FConn) {
        throw EPgError("", "out of memory", "");
    }
    // The failed connection is released before the throw so FConn never holds a broken one; a
    // failed abortable attempt also ends up here.
    if (PQstatus(FConn.get()) != CONNECTION_OK) {
        const std::string message = CleanMessage(PQerrorMessage(FConn.get()));
        FConn.reset();
        throw EPgError("", message, "");
    }
    // Notices are routed to the log only once the connection is open.
    PQsetNoticeReceiver(FConn.get(), &LogNotice, nullptr);
}

void TPgConnection::ConnectAbortable(const char* const* keys, const char* const* values,
                                     const TPgConnectParams& params) {
    // libpq's own loop, with the socket polled in short slices so that the flag is seen soon.
    FConn.reset(PQconnectStartParams(keys, values, 0));
    if (!FConn || PQstatus(FConn.get()) == CONNECTION_BAD) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    // A ConnectTimeout of 0 or less means no deadline; otherwise this loop enforces the timeout
    // itself.
    const auto deadline = params.ConnectTimeout > 0
                              ? Clock::now() + std::chrono::seconds(params.ConnectTimeout)
                              : Clock::time_point::max();
    // Polling starts by waiting for the socket to be writable, as libpq expects right after the
    // start call.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        // The socket is fetched again each round because libpq may switch sockets while it tries
        // other addresses.
        pollfd fd{PQsocket(FConn.get()),
                  static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        for (;;) {
            if (params.Abort->load()) {
                FConn.reset();
                throw EPgError("", "The connection attempt was cancelled.", "");
            }
            if (Clock::now() >= deadline) {
                FConn.reset();
                throw EPgError("", "timeout expired", "");
            }
            // The 100 ms slices bound how long a cancel or an expired deadline can go unnoticed.
            const int ready = ::poll(&fd, 1, 100);
            // An interrupted poll is retried; any other poll error falls through to PQconnectPoll,
            // which then reports the failure.
            if (ready > 0 || (ready < 0 && errno != EINTR)) {
                break;
            }
        }
        state = PQconnectPoll(FConn.get());
    }
}

PGconn* TPgConnection::Checked() const {
    if (!FConn) {
        throw EPgError("", "not connected", "");
    }
    return FConn.get();
}

TPgResult TPgConnection::Check(PGresult* raw, std::string_view sql) const {
    TPgResult result(raw);
    // A null result is treated as a fatal error, and its message is then taken from the
    // connection.
    const auto status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
        return result;
    }
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
        // COPY with the client as source or target has no data here; end it so that the
        // connection is ready for the next statement, and report it.
        EndCopy(status);
        throw EPgError(std::string(sql), "COPY to or from the client is not supported", "0A000");
    }
    const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    const std::string message = CleanMessage(raw ? PQresultErrorMessage(raw) : PQerrorMessage(FConn.get()));
    // When the result has no message text, the connection's message is used; a missing SQLSTATE
    // becomes empty.
    throw EPgError(std::string(sql), message.empty() ? CleanMessage(PQerrorMessage(FConn.get())) : message,
                   state ? state : "");
}

void TPgConnection::EndCopy(ExecStatusType status) const {
    PGconn* conn = FConn.get();
    if (status == PGRES_COPY_IN) {
        // Ending the COPY with an error message makes the server abort it instead of loading
        // anything.
        PQputCopyEnd(conn, "COPY from the client is not supported");
    } else {
        char* buffer = nullptr;
        // PQgetCopyData waits for each row and returns -1 at the end or -2 on error, and either
        // one stops the loop.
        while (PQgetCopyData(conn, &buffer, 0) > 0) {
            PQfreemem(buffer);
            buffer = nullptr;
        }
    }
    // Remaining results are cleared until libpq returns null, which leaves the connection ready
    // for the next command.
    while (PGresult* rest = PQgetResult(conn)) {
        PQclear(rest);
    }
}

TPgResult TPgConnection::Exec(std::string_view sql) {
    // The view is copied so that libpq receives a zero-terminated text.
    const std::string text(sql);
    return Check(PQexec(Checked(), text.c_str()), sql);
}

namespace {

// The pointers point into the caller's parameter strings and stay valid only while `params` lives
// unchanged.
struct TParamArrays {
    std::vector<const char*> Values;
    explicit TParamArrays(const std::vector<TPgParam>& params) {
        Values.reserve(params.size());
        for (const auto& p : params) {
            // An empty parameter becomes a null pointer, which libpq sends as SQL NULL.
            Values.push_back(p ? p->c_str() : nullptr);
        }
    }
};

} // namespace

TPgResult TPgConnection::ExecParams(std::string_view sql, const std::vector<TPgParam>& params) {
    const std::string text(sql);
    const TParamArrays arrays(params);
    // Null type arrays let the server infer the parameter types; parameters and results are in
    // text format.
    return Check(PQexecParams(Checked(), text.c_str(), static_cast<int>(params.size()), nullptr,
                              arrays.Values.data(), nullptr, nullptr, 0),
                 sql);
}

void TPgConnection::Prepare(const std::string& name, std::string_view sql, int paramCount) {
    const std::string text(sql);
    Check(PQprepare(Checked(), name.c_str(), text.c_str(), paramCount, nullptr), sql);
}

TPgResult TPgConnection::ExecPrepared(const std::string& name, const std::vector<TPgParam>& params) {
    const TParamArrays arrays(params);
    // Errors name the prepared statement, since its SQL text is not at hand here.
    return Check(PQexecPrepared(Checked(), name.c_str(), static_cast<int>(params.size()),
                                arrays.Values.data(), nullptr, nullptr, 0),
                 name);
}

std::string TPgConnection::QuoteIdentifier(std::string_view name) const {
    // libpq allocates the quoted text, and it must be freed with PQfreemem; it is copied into the
    // returned string before the unique_ptr frees it.
    std::unique_ptr<char, decltype(&PQfreemem)> quoted(
        PQescapeIdentifier(Checked(), name.data(), name.size()), &PQfreemem);
    // A null result means libpq refused the text, for example for invalid encoding; the reason is
    // in the connection's message.
    if (!quoted) {
        throw EPgError("", CleanMessage(PQerrorMessage(FConn.get())), "");
    }
    return quoted.get();
}

std::string TPgConnection::QuoteLiteral(std::string_view text) const {
    std::unique_ptr<char, decltype(&PQfreemem)> quoted(PQescapeLiteral(Checked(), text.data(), text.size()),
                                                       &PQfreemem);
    if (!quoted) {
        throw EPgError("", CleanMessage(PQerrorMessage(FConn.get())), "");
    }
    return quoted.get();
}

int TPgConnection::ServerVersionNumber() const {
    // Gives 0 when there is no connection, instead of throwing.
    return FConn ? PQserverVersion(FConn.get()) : 0;
}

std::string TPgConnection::ServerVersion() const {
    return ParameterStatus("server_version");
}

std::string TPgConnection::ParameterStatus(const char* name) const {
    const char* value = FConn ? PQparameterStatus(FConn.get(), name) : nullptr;
    // Unknown names and a missing connection both give empty text.
    return value ? value : "";
}

} // namespace kestrin
