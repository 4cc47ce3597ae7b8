#include "pgaccess/CommitTracker.h"

#include "app/Log.h"
#include "app/Settings.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/PgConnection.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kestrin {

namespace {

/// The commit of one unit and the start of the next, one round trip.
constexpr const char* CommitAndOpen = "COMMIT; BEGIN; SELECT txid_current()";

/// News of the connection, for the program's log and the run's own log.
void Tell(TLogLevel level, const std::string& text) {
    Global().Log(level, text);
    if (TLogger* logger = PgNoticeLogger(); logger && logger != &Global()) {
        logger->Log(level, text);
    }
}

long long ReadId(const TPgResult& result) {
    return result.RowCount() > 0 ? std::stoll(result.Value(0, 0)) : 0;
}

} // namespace

TReconnectPolicy TReconnectPolicy::Current() {
    TReconnectPolicy policy;
    policy.Tries = static_cast<int>(std::clamp<long long>(TDBWriteSettings::ReconnectTries, 0, 1000));
    policy.FirstDelayMs =
        static_cast<int>(std::clamp<long long>(TDBWriteSettings::ReconnectDelay, 0, 3600)) * 1000;
    return policy;
}

bool IsConnectionLoss(const TPgConnection& pg, const EPgError& error) {
    if (!pg.Connected()) {
        return true;
    }
    // Connection exceptions, and the server shutting down or ending this session.
    const std::string& state = error.SqlState();
    return state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

bool TrySaved(TPgConnection& pg, const std::function<void()>& work, std::optional<EPgError>* refusal) {
    pg.Exec("savepoint kestrin_saved");
    try {
        work();
        pg.Exec("release savepoint kestrin_saved");
        return true;
    } catch (const EPgError& error) {
        if (IsConnectionLoss(pg, error)) {
            throw;
        }
        // One round trip: the savepoint is rolled back to and let go together.
        pg.Exec("rollback to savepoint kestrin_saved; release savepoint kestrin_saved");
        if (refusal) {
            refusal->emplace(error);
        }
        return false;
    }
}

void Reconnect(TDBConnection& connection, const std::string& reason, long long transactionId,
               const TReconnectPolicy& policy) {
    Tell(TLogLevel::Error, "Connection to the server lost: " + reason);
    std::string last = reason;
    int delay = 0;
    for (int attempt = 1; attempt <= policy.Tries; ++attempt) {
        Tell(TLogLevel::Warn, "Reconnecting, try " + std::to_string(attempt) + " of " +
                                  std::to_string(policy.Tries) +
                                  (delay > 0 ? " after " + std::to_string(delay) + " ms" : std::string()));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        try {
            connection.Reopen();
            Tell(TLogLevel::Warn, "Reconnected to the server.");
            return;
        } catch (const std::exception& e) {
            last = e.what();
            Tell(TLogLevel::Warn, "Reconnecting failed: " + last);
        }
        delay = delay == 0 ? policy.FirstDelayMs : std::min(delay * 2, policy.MaxDelayMs);
    }
    throw EConnectionLost("Connection to the server lost: " + reason + " Reconnecting failed " +
                              std::to_string(policy.Tries) + " times: " + last,
                          reason, transactionId);
}

void RunReconnecting(TDBConnection& connection, const std::function<void()>& work,
                     const TReconnectPolicy& policy) {
    for (int losses = 0;; ++losses) {
        try {
            work();
            return;
        } catch (const EPgError& e) {
            // A connection closed on purpose (no handle left) is not opened behind its owner's back.
            TPgConnection& pg = connection.Pg();
            if (losses >= policy.Tries || pg.Handle() == nullptr || !IsConnectionLoss(pg, e)) {
                throw;
            }
            Reconnect(connection, e.Message(), 0, policy);
        }
    }
}

TCommitTracker::TCommitTracker(TDBConnection& connection, TReconnectPolicy policy)
    : FConnection(connection), FPolicy(policy) {}

TCommitTracker::~TCommitTracker() {
    Close();
}

void TCommitTracker::Open(TPgConnection& pg) {
    FOpenId = 0;
    FOpenId = ReadId(pg.Exec("BEGIN; SELECT txid_current()"));
}

void TCommitTracker::Close() noexcept {
    if (FOpenId == 0) {
        return;
    }
    FOpenId = 0;
    try {
        TPgConnection& pg = FConnection.Pg();
        if (pg.Connected() && PQtransactionStatus(pg.Handle()) != PQTRANS_IDLE) {
            pg.Exec("ROLLBACK");
        }
    } catch (...) {
        // A connection gone takes its transaction with it.
    }
}

std::string TCommitTracker::OutcomeOf(TPgConnection& pg, long long transactionId) {
    // The backend of a terminated session may still be rolling back: its transaction is in
    // progress for a moment.
    for (int wait = 0; wait < 200; ++wait) {
        try {
            const TPgResult result =
                pg.ExecParams("select txid_status($1::bigint)", {std::to_string(transactionId)});
            const std::string status = result.RowCount() > 0 ? result.Value(0, 0) : std::string();
            if (status == "committed" || status == "aborted") {
                return status;
            }
            if (status != "in progress") {
                return "unknown";
            }
        } catch (const EPgError& error) {
            if (IsConnectionLoss(pg, error)) {
                throw;
            }
            // An id the restarted server has not reached again was never written down: that
            // transaction cannot have committed.
            if (error.Message().find("in the future") != std::string::npos) {
                return "aborted";
            }
            return "unknown";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "unknown";
}

std::string TCommitTracker::Recover(const std::string& reason, long long inFlight, int& losses) {
    TPgConnection& pg = FConnection.Pg();
    std::string why = reason;
    for (;;) {
        if (++losses > std::max(1, FPolicy.Tries)) {
            throw EConnectionLost("Connection to the server lost again and again: " + why, why, inFlight);
        }
        Reconnect(FConnection, why, inFlight, FPolicy);
        FSetupPending = true;
        try {
            return inFlight != 0 ? OutcomeOf(pg, inFlight) : std::string("aborted");
        } catch (const EPgError& again) {
            if (!IsConnectionLoss(pg, again)) {
                throw;
            }
            why = again.Message();
        }
    }
}

void TCommitTracker::Run(const std::function<void(TPgConnection&)>& work) {
    TPgConnection& pg = FConnection.Pg();
    int losses = 0;
    for (;;) {
        long long inFlight = 0;
        try {
            // A transaction something else on the connection ended or spoilt is not the one
            // whose id is known: a fresh one is opened.
            if (FOpenId != 0 && pg.Connected() && PQtransactionStatus(pg.Handle()) != PQTRANS_INTRANS) {
                if (PQtransactionStatus(pg.Handle()) == PQTRANS_INERROR) {
                    pg.Exec("ROLLBACK");
                }
                FOpenId = 0;
            }
            if (FOpenId == 0) {
                Open(pg);
            }
            if (FSetupPending && OnReconnected) {
                OnReconnected(pg);
            }
            FSetupPending = false;
            inFlight = FOpenId;
            work(pg);
            FOpenId = 0;
            FOpenId = ReadId(pg.Exec(CommitAndOpen));
            return;
        } catch (const EPgError& error) {
            FOpenId = 0;
            if (!IsConnectionLoss(pg, error)) {
                // Refused: the unit is rolled back and the connection made ready for the next.
                try {
                    if (PQtransactionStatus(pg.Handle()) != PQTRANS_IDLE) {
                        pg.Exec("ROLLBACK");
                    }
                } catch (const EPgError&) {
                    // A connection lost now is found by the next unit.
                }
                throw;
            }
            // The server went away while the unit was on its way or being committed.
            const std::string outcome = Recover(error.Message(), inFlight, losses);
            if (outcome == "committed") {
                Tell(TLogLevel::Warn, "The transaction " + std::to_string(inFlight) +
                                          " sent before the connection was lost had committed.");
                return;
            }
            if (outcome == "unknown") {
                throw EConnectionLost("Connection to the server lost: " + error.Message() +
                                          " The outcome of the transaction " + std::to_string(inFlight) +
                                          " cannot be learned.",
                                      error.Message(), inFlight);
            }
            if (inFlight != 0) {
                Tell(TLogLevel::Warn,
                     "The transaction " + std::to_string(inFlight) +
                         " sent before the connection was lost did not commit; it is sent again.");
            }
        }
    }
}

} // namespace kestrin
