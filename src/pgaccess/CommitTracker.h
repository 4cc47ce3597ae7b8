#pragma once
// Writing that survives a lost connection: each unit of work runs in a transaction whose id is
// known before the work is sent, so that after the connection is lost and opened again the
// server can say whether the unit committed. A unit is therefore applied exactly once or
// reported as not applied; it is never both written and reported as failed.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrin {

class TDBConnection;
class TPgConnection;
class EPgError;

/// The connection was lost and could not be opened again (or kept failing). The work in flight
/// when it was lost may have committed or not: `TransactionId` names its transaction (0 when no
/// work was in flight, so nothing of it reached the server).
class EConnectionLost : public std::runtime_error {
public:
    EConnectionLost(const std::string& message, std::string reason, long long transactionId)
        : std::runtime_error(message), FReason(std::move(reason)), FTransactionId(transactionId) {}
    /// Why the connection went: the server's or libpq's message.
    const std::string& Reason() const { return FReason; }
    long long TransactionId() const { return FTransactionId; }

    /// Set by the writer that ran the work: positions, in the group of rows it was sending, of
    /// the rows whose outcome is unknown (the work in flight) and of the rows after them that
    /// were never sent. A row before `FirstUnknownRow` was answered (written or refused).
    int FirstUnknownRow = 0;
    int UnknownRowCount = 0;
    int UnsentRowCount = 0;

private:
    std::string FReason;
    long long FTransactionId;
};

/// How often and how patiently a lost connection is opened again: config.ini section "DBWrite",
/// keys "ReconnectTries" (default 6; 0 gives up at once) and "ReconnectDelay" (seconds before the
/// second try, default 1; each further try waits twice as long, at most 30 seconds).
struct TReconnectPolicy {
    int Tries = 6;
    int FirstDelayMs = 1000;
    int MaxDelayMs = 30000;
    /// The policy of config.ini.
    static TReconnectPolicy Current();
};

/// True when the failure means the connection is gone rather than the statement refused.
bool IsConnectionLoss(const TPgConnection& pg, const EPgError& error);

/// Runs `work` under a savepoint of the open transaction: true when it went through (it stays),
/// false when the server refused it (nothing of it stays; the error in `refusal`). A lost
/// connection is raised.
bool TrySaved(TPgConnection& pg, const std::function<void()>& work,
              std::optional<EPgError>* refusal = nullptr);

/// Opens the connection again after it was lost, trying as the policy says and logging each
/// try. Throws EConnectionLost (with `transactionId`) when every try failed.
void Reconnect(TDBConnection& connection, const std::string& reason, long long transactionId,
               const TReconnectPolicy& policy);

/// Runs `work`, which only reads (the catalog, say), and when the connection is lost on the way
/// opens it again as the policy says and runs `work` anew, at most as often as the policy tries.
/// A statement the server refuses, or a connection that was closed rather than lost, is raised at
/// once; EConnectionLost when reconnecting failed.
void RunReconnecting(TDBConnection& connection, const std::function<void()>& work,
                     const TReconnectPolicy& policy = TReconnectPolicy::Current());

/// Runs units of work, each in its own transaction, on one connection. Between units a fresh
/// transaction stays open with its id already known (the commit of one unit and the start of the
/// next travel together), so a unit costs one round trip more than the work itself. `Close`
/// (or the destructor) ends that transaction; nothing else may run on the connection in between.
class TCommitTracker {
public:
    explicit TCommitTracker(TDBConnection& connection, TReconnectPolicy policy = TReconnectPolicy::Current());
    ~TCommitTracker();
    TCommitTracker(const TCommitTracker&) = delete;
    TCommitTracker& operator=(const TCommitTracker&) = delete;

    /// Called on the new connection after a reconnect, before any work is sent again (for
    /// example to prepare statements again).
    std::function<void(TPgConnection&)> OnReconnected;

    /// Runs `work` and commits it. A statement the server refuses rolls the unit back and its
    /// EPgError is raised (the connection stays usable). When the connection is lost the unit is
    /// not lost with it: after a reconnect the unit's transaction is looked up; a committed unit
    /// counts as done, any other is run again. Raises EConnectionLost when reconnecting fails.
    void Run(const std::function<void(TPgConnection&)>& work);
    /// Ends the open transaction, if any; never raises.
    void Close() noexcept;
    /// A transaction is open for the next unit (its id known), so statements sent now belong to
    /// that unit's work.
    bool HasOpenTransaction() const { return FOpenId != 0 && !FSetupPending; }

private:
    /// BEGIN and the id of the new transaction, in one round trip.
    void Open(TPgConnection& pg);
    /// "committed", "aborted" or "unknown" for a transaction of a lost connection.
    std::string OutcomeOf(TPgConnection& pg, long long transactionId);
    /// Reconnects after a loss and looks up the unit in flight; `losses` counts the losses of
    /// this unit, which are bounded like the tries.
    std::string Recover(const std::string& reason, long long inFlight, int& losses);

    TDBConnection& FConnection;
    TReconnectPolicy FPolicy;
    /// The open transaction's id; 0 when none is open.
    long long FOpenId = 0;
    /// `OnReconnected` is owed to the new connection before the next unit.
    bool FSetupPending = false;
};

} // namespace kestrin
