#pragma once
// Runs statements on a libpq connection one row at a time, so that a result of any size arrives in
// chunks and can be stopped: by the caller at any moment (from another thread) or by a row limit.

#include "pgaccess/PgConnection.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrin {

struct TPgResultColumn {
    std::string Name;
    Oid Type = 0;
};

/// One fetched row: a value per column, nullopt for NULL.
using TPgRow = std::vector<std::optional<std::string>>;

class TPgStatementRunner {
public:
    /// What the text run last produced.
    struct TOutcome {
        /// The last statement returned rows (a query), as opposed to a command.
        bool HasResult = false;
        /// Rows the last command touched; 0 for a query.
        long long Affected = 0;
        /// The row limit stopped the fetch; the rows kept are the first RowLimit rows.
        bool LimitReached = false;
    };

    explicit TPgStatementRunner(TPgConnection& connection) : FConnection(connection) {}
    TPgStatementRunner(const TPgStatementRunner&) = delete;
    TPgStatementRunner& operator=(const TPgStatementRunner&) = delete;
    ~TPgStatementRunner();

    /// A result set begins (called on the running thread, only when rows are kept).
    std::function<void(std::vector<TPgResultColumn>)> OnResultStart;
    /// The next rows of the current result set (called on the running thread).
    std::function<void(std::vector<TPgRow>)> OnRows;

    /// Rows kept of one result set; reaching it stops the statement on the server.
    std::size_t RowLimit = 100000;
    /// Rows handed over at a time.
    std::size_t ChunkSize = 500;

    /// Refreshes the cancel handle after the connection was (re)opened; call on the running thread.
    void ConnectionOpened();
    /// False when the connection is closed or was ended by the server while idle; what the server
    /// sent meanwhile is read without waiting. Call on the running thread, between statements.
    bool ConnectionUsable();
    /// Sends the text (one statement, or several as one string) and reads every result. With
    /// keepRows the rows of each result set go to OnResultStart / OnRows, otherwise they are
    /// skipped. Throws EPgError on the first failure (a connection lost included).
    TOutcome Run(const std::string& sql, bool keepRows);

    /// Asks the server to stop the running statement, and keeps asking until Run returns; any thread.
    void Cancel();
    /// True from Cancel until ResetCancel.
    bool CancelRequested() const { return FCancelRequested; }
    /// Makes the runner ready for a new run after a Cancel.
    void ResetCancel() { FCancelRequested = false; }

private:
    void SendCancel();

    TPgConnection& FConnection;
    std::mutex FCancelLock;
    PGcancel* FCancel = nullptr;
    std::atomic<bool> FCancelRequested{false};
};

} // namespace kestrin
