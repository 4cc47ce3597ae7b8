#include "pgaccess/PgStatementRunner.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>

namespace kestrin {
namespace {

std::string Cleaned(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The SQLSTATE of a statement stopped by a cancel request.
constexpr const char* QueryCanceled = "57014";

} // namespace

TPgStatementRunner::~TPgStatementRunner() {
    std::lock_guard lock(FCancelLock);
    if (FCancel)
        PQfreeCancel(FCancel);
}

void TPgStatementRunner::ConnectionOpened() {
    std::lock_guard lock(FCancelLock);
    if (FCancel)
        PQfreeCancel(FCancel);
    FCancel = FConnection.Handle() ? PQgetCancel(FConnection.Handle()) : nullptr;
}

void TPgStatementRunner::SendCancel() {
    std::lock_guard lock(FCancelLock);
    if (!FCancel)
        return;
    char error[256];
    PQcancel(FCancel, error, sizeof error);
}

void TPgStatementRunner::Cancel() {
    FCancelRequested = true;
    SendCancel();
}

bool TPgStatementRunner::ConnectionUsable() {
    PGconn* conn = FConnection.Handle();
    // An idle connection has nothing to read unless the server sent a notice or a notification,
    // or ended the session: then its last message comes first and the end of the stream right
    // after it, and libpq learns of the end only when it reads it. So once something arrived,
    // the end is waited for a moment.
    int wait = 0;
    for (int reads = 0; conn && PQstatus(conn) == CONNECTION_OK && reads < 8; ++reads) {
        pollfd socket{PQsocket(conn), POLLIN, 0};
        if (poll(&socket, 1, wait) <= 0)
            break;
        if (!PQconsumeInput(conn))
            return false;
        PQisBusy(conn); // hands what arrived to the notice receiver
        wait = 250;
    }
    return conn && PQstatus(conn) == CONNECTION_OK;
}

TPgStatementRunner::TOutcome TPgStatementRunner::Run(const std::string& sql, bool keepRows) {
    PGconn* conn = FConnection.Handle();
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        throw EPgError("", conn ? Cleaned(PQerrorMessage(conn)) : "not connected", "");
    }
    if (!PQsendQuery(conn, sql.c_str()))
        throw EPgError(sql, Cleaned(PQerrorMessage(conn)), "");
    PQsetSingleRowMode(conn);

    TOutcome outcome;
    std::optional<EPgError> failure;
    std::vector<TPgRow> chunk;
    std::size_t kept = 0;
    bool inResult = false;
    bool limitCancel = false;
    auto lastCancel = std::chrono::steady_clock::now();
    bool cancelSent = false;
    const auto flush = [&] {
        if (!chunk.empty() && OnRows)
            OnRows(std::move(chunk));
        chunk.clear();
    };
    const auto startResult = [&](PGresult* result) {
        flush();
        inResult = true;
        kept = 0;
        outcome.HasResult = true;
        outcome.Affected = 0;
        if (keepRows && OnResultStart) {
            std::vector<TPgResultColumn> columns;
            for (int i = 0; i < PQnfields(result); ++i)
                columns.push_back({PQfname(result, i), PQftype(result, i)});
            OnResultStart(std::move(columns));
        }
    };

    for (;;) {
        // Wait for the server without blocking a cancel request: a request that reached the
        // server before the statement started is lost, so it is repeated until the run ends.
        while (PQisBusy(conn)) {
            if (FCancelRequested) {
                const auto now = std::chrono::steady_clock::now();
                if (!cancelSent || now - lastCancel > std::chrono::milliseconds(500)) {
                    SendCancel();
                    cancelSent = true;
                    lastCancel = now;
                }
            }
            pollfd socket{PQsocket(conn), POLLIN, 0};
            if (poll(&socket, 1, 100) < 0 && errno != EINTR)
                break;
            if (!PQconsumeInput(conn))
                break;
        }
        TPgResult result(PQgetResult(conn));
        PGresult* raw = result.Handle();
        if (!raw)
            break;
        switch (PQresultStatus(raw)) {
        case PGRES_SINGLE_TUPLE:
            if (!inResult)
                startResult(raw);
            if (keepRows && !limitCancel) {
                TPgRow row;
                row.reserve(PQnfields(raw));
                for (int i = 0; i < PQnfields(raw); ++i) {
                    row.push_back(PQgetisnull(raw, 0, i) ? std::nullopt
                                                         : std::optional<std::string>(PQgetvalue(raw, 0, i)));
                }
                chunk.push_back(std::move(row));
                if (chunk.size() >= ChunkSize)
                    flush();
                if (++kept >= RowLimit) {
                    limitCancel = true;
                    outcome.LimitReached = true;
                    SendCancel();
                }
            }
            break;
        case PGRES_TUPLES_OK:
            if (!inResult)
                startResult(raw);
            flush();
            inResult = false;
            break;
        case PGRES_COMMAND_OK:
            inResult = false;
            outcome.HasResult = false;
            outcome.Affected = std::atoll(PQcmdTuples(raw));
            break;
        case PGRES_EMPTY_QUERY:
            break;
        case PGRES_COPY_IN:
            PQputCopyEnd(conn, "COPY from the client is not supported");
            break;
        case PGRES_COPY_OUT: {
            char* buffer = nullptr;
            while (PQgetCopyData(conn, &buffer, 0) > 0)
                PQfreemem(buffer);
            if (!failure)
                failure.emplace(sql, "COPY to or from the client is not supported", "0A000");
            break;
        }
        default: {
            const char* state = PQresultErrorField(raw, PG_DIAG_SQLSTATE);
            const std::string sqlState = state ? state : "";
            flush();
            inResult = false;
            // The cancel sent for the row limit ends the statement; that is no failure.
            if (limitCancel && sqlState == QueryCanceled)
                break;
            std::string message = Cleaned(PQresultErrorMessage(raw));
            if (message.empty())
                message = Cleaned(PQerrorMessage(conn));
            if (!failure)
                failure.emplace(sql, message, sqlState);
            break;
        }
        }
        if (PQstatus(conn) == CONNECTION_BAD && !failure) {
            failure.emplace(sql, Cleaned(PQerrorMessage(conn)), "");
        }
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    flush();
    if (failure)
        throw *failure;
    return outcome;
}

} // namespace kestrin
