#include "writing/DBWriteExecutor.h"

#include "pgaccess/CommitTracker.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/PgConnection.h"
#include "platform/TextConv.h"
#include "writing/SqlCreator.h"
#include "writing/SqlText.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace kestrin {

TDBWriteExecutor::TDBWriteExecutor() = default;

TDBWriteExecutor::~TDBWriteExecutor() = default;

TCommitTracker& TDBWriteExecutor::Tracker() {
    if (!FTracker) {
        FTracker = std::make_unique<TCommitTracker>(Query());
    }
    return *FTracker;
}

void TDBWriteExecutor::CloseTracker() noexcept {
    if (FTracker) {
        FTracker->Close();
    }
}

void TDBWriteExecutor::ClearFailures() {
    FailedRows.clear();
    FailedRowCount = 0;
    FailedRowDetails.clear();
}

TDBConnection& TDBWriteExecutor::Query() const {
    if (FQuery == nullptr) {
        throw std::logic_error("Write executor: no connection");
    }
    return *FQuery;
}

TSqlCreator& TDBWriteExecutor::SqlCreator() const {
    if (FSqlCreator == nullptr) {
        throw std::logic_error("Write executor: no statement builder");
    }
    return *FSqlCreator;
}

const std::vector<std::string>& TDBWriteExecutor::FieldNames() const {
    if (FFieldNames == nullptr) {
        throw std::logic_error("Write executor: no field names");
    }
    return *FFieldNames;
}

void TValuesArrayExecutor::Prepare() {
    FGroupSize = GroupSize;
    ClearFailures();
    const std::string sql = SqlCreator().GetWriteSql();
    const std::size_t keyword = FindKeyword(sql, "values");
    if (keyword == std::string::npos) {
        throw std::runtime_error(sql + "\r\nThe statement has no values list");
    }
    const std::size_t split = keyword + 6;
    FHead = sql.substr(0, split);
    FRowTemplate = "\r\n" + sql.substr(split) + ",";
    FPending.clear();
    NewRecord();
}

void TValuesArrayExecutor::NewRecord() {
    FCurrentRow = FRowTemplate;
    FRowStarted = false;
    FValueSet.assign(FieldNames().size(), false);
}

void TValuesArrayExecutor::SetValue(int, int fieldIndex, const std::string& value) {
    // A record whose first column comes again starts afresh, so a record abandoned half-way
    // never lends its values to the next one.
    if (fieldIndex == 0 && FRowStarted) {
        NewRecord();
    }
    try {
        FCurrentRow = SqlCreator().RenderValue(FCurrentRow, static_cast<std::size_t>(fieldIndex), value);
        FRowStarted = true;
        if (static_cast<std::size_t>(fieldIndex) < FValueSet.size()) {
            FValueSet[static_cast<std::size_t>(fieldIndex)] = true;
        }
    } catch (...) {
        NewRecord();
        throw;
    }
}

void TValuesArrayExecutor::Execute(int rowIndex) {
    FRowIndex = rowIndex;
    // A record with fewer values than mapped columns leaves the rest null.
    for (std::size_t i = 0; i < FValueSet.size(); ++i) {
        if (!FValueSet[i]) {
            FCurrentRow = SqlCreator().RenderNull(FCurrentRow, i);
        }
    }
    FPending.push_back(std::move(FCurrentRow));
    NewRecord();
    // Counted by the rows buffered, not by the row index: the writer's index stands still after
    // a refused group, and a flush between items starts the next group afresh.
    if (static_cast<int>(FPending.size()) >= FGroupSize) {
        Flush();
    }
}

void TValuesArrayExecutor::Finish() {
    FlushAndCloseTracker();
}

void TValuesArrayExecutor::FlushPending() {
    if (!FPending.empty()) {
        Flush();
    }
}

void TValuesArrayExecutor::Flush() {
    // A failure before any row is tried must not report the rows of an earlier group.
    ClearFailures();
    // Whatever happens below, each row of the group is answered for by this flush.
    std::vector<std::string> rows = std::move(FPending);
    FPending.clear();
    const std::string message = SendGroup(FHead, rows, 0);
    if (!message.empty()) {
        throw std::runtime_error(message);
    }
}

namespace {

/// The statement of one row text (which ends in ",").
std::string SingleRowStatement(const std::string& head, const std::string& row) {
    std::string statement = head + row;
    statement.pop_back();
    return statement;
}

std::string JoinRows(const std::string& head, const std::vector<std::string>& rows, std::size_t begin,
                     std::size_t end) {
    std::size_t size = head.size();
    for (std::size_t k = begin; k < end; ++k) {
        size += rows[k].size();
    }
    std::string statement;
    statement.reserve(size);
    statement += head;
    for (std::size_t k = begin; k < end; ++k) {
        statement += rows[k];
    }
    statement.pop_back();
    return statement;
}

/// Runs `statement` under a savepoint inside the open transaction; true when the database took
/// it (it stays), false when it refused it (nothing of it stays). A lost connection is raised.
bool TryStatement(TPgConnection& pg, const std::string& statement, std::string* refusal = nullptr) {
    std::optional<EPgError> error;
    if (TrySaved(
            pg, [&] { pg.ExecParams(statement, {}); }, &error)) {
        return true;
    }
    if (refusal) {
        *refusal = error->Message();
    }
    return false;
}

/// Finds the refused rows of rows[begin, end), a part the database refuses as one statement,
/// inside the open transaction: a part it takes under a savepoint stays, a refused part is halved
/// until single rows are left. Rows are tried in their order, so each row meets the rows before it
/// exactly as if the rows had been sent one by one; a single row's message is that of its own
/// statement.
void IsolateRows(TPgConnection& pg, const std::string& head, const std::vector<std::string>& rows,
                 std::size_t begin, std::size_t end, int indexOffset, TDBWriteExecutor& report,
                 std::string& message) {
    const std::size_t count = end - begin;
    if (count > 1) {
        const std::size_t middle = begin + count / 2;
        if (middle - begin > 1 && TryStatement(pg, JoinRows(head, rows, begin, middle))) {
            // The first half stays, so the second one is what the database refuses.
            IsolateRows(pg, head, rows, middle, end, indexOffset, report, message);
            return;
        }
        IsolateRows(pg, head, rows, begin, middle, indexOffset, report, message);
        if (end - middle == 1 || !TryStatement(pg, JoinRows(head, rows, middle, end))) {
            IsolateRows(pg, head, rows, middle, end, indexOffset, report, message);
        }
        return;
    }
    report.SendOneRow(pg, head, rows[begin], indexOffset + static_cast<int>(begin), message);
}

} // namespace

bool TDBWriteExecutor::SendOneRow(TPgConnection& pg, const std::string& head, const std::string& row,
                                  int index, std::string& message) {
    const std::string single = SingleRowStatement(head, row);
    std::string refusal;
    if (TryStatement(pg, single, &refusal)) {
        return true;
    }
    AddRefusal(row, single, refusal, index, message);
    return false;
}

void TDBWriteExecutor::AddRefusal(const std::string& row, const std::string& single,
                                  const std::string& refusal, int index, std::string& message) {
    const auto open = row.find('(');
    const auto close = row.rfind(')');
    FailedRows += "\r\n";
    ++FailedRowCount;
    if (open != std::string::npos && close != std::string::npos && close > open) {
        FailedRows += row.substr(open + 1, close - open - 1);
    }
    std::string rowMessage = single + "\r\n" + refusal;
    message += rowMessage + "\r\n";
    FailedRowDetails.push_back({index, std::move(rowMessage), {}});
}

namespace {

/// Leaves pipeline mode whatever happened (libpq refuses while results are unread).
struct TPipeline {
    PGconn* Conn;
    explicit TPipeline(PGconn* conn) : Conn(conn) {}
    ~TPipeline() {
        if (PQpipelineStatus(Conn) != PQ_PIPELINE_OFF) {
            PQexitPipelineMode(Conn);
        }
    }
    TPipeline(const TPipeline&) = delete;
    TPipeline& operator=(const TPipeline&) = delete;
};

/// Runs each statement under a savepoint that is rolled back afterwards, all in one pipeline, so
/// nothing of them stays. Per statement: the server's refusal, or nothing when it took the
/// statement. Raises EPgError when anything else fails (the savepoint, the connection).
std::vector<std::optional<std::string>> Probe(TPgConnection& pg, const std::vector<std::string>& statements) {
    PGconn* conn = pg.Handle();
    const auto fail = [&](const std::string& what) {
        const std::string reason = Trim(PQerrorMessage(conn));
        return EPgError(what, reason.empty() ? "the statements could not be sent together" : reason, "");
    };
    if (conn == nullptr || PQenterPipelineMode(conn) != 1) {
        throw fail("pipeline");
    }
    const TPipeline pipeline(conn);
    const auto send = [&](const std::string& sql) {
        if (PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) {
            throw fail(sql);
        }
    };
    const auto sync = [&](const std::string& what) {
        if (PQpipelineSync(conn) != 1) {
            throw fail(what);
        }
    };
    // One savepoint for them all: rolling back to it keeps it. A refused statement spoils what
    // follows up to the next sync, so a sync follows each.
    send("savepoint kestrin_probe");
    for (const std::string& statement : statements) {
        send(statement);
        sync(statement);
        send("rollback to savepoint kestrin_probe");
    }
    send("release savepoint kestrin_probe");
    sync("release savepoint kestrin_probe");
    // Every result in order; a command's result is followed by a null, a sync's is not.
    struct TOutcome {
        ExecStatusType Status;
        std::string Message;
    };
    std::vector<TOutcome> outcomes;
    const std::size_t syncsSent = statements.size() + 1;
    std::size_t syncs = 0;
    int nulls = 0;
    while (syncs < syncsSent && nulls < 2) {
        PGresult* raw = PQgetResult(conn);
        if (raw == nullptr) {
            ++nulls;
            continue;
        }
        nulls = 0;
        const TPgResult result(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_PIPELINE_SYNC) {
            ++syncs;
            continue;
        }
        outcomes.push_back({status, status == PGRES_FATAL_ERROR ? Trim(PQresultErrorMessage(raw)) : ""});
    }
    // The savepoint, each statement and its rollback, the release.
    if (syncs < syncsSent || outcomes.size() != 2 * statements.size() + 2) {
        throw fail("pipeline");
    }
    const auto ok = [](const TOutcome& outcome) { return outcome.Status == PGRES_COMMAND_OK; };
    std::vector<std::optional<std::string>> refusals;
    for (std::size_t k = 0; k < statements.size(); ++k) {
        const TOutcome& tried = outcomes[1 + 2 * k];
        if (!ok(outcomes[0]) || !ok(outcomes[2 + 2 * k]) || !ok(outcomes.back()) ||
            (tried.Status != PGRES_COMMAND_OK && tried.Status != PGRES_FATAL_ERROR)) {
            throw EPgError(statements[k], "the statement could not be tried under a savepoint", "");
        }
        if (tried.Status == PGRES_FATAL_ERROR) {
            refusals.emplace_back(tried.Message.empty() ? std::string("the statement was refused")
                                                        : tried.Message);
        } else {
            refusals.emplace_back();
        }
    }
    return refusals;
}

} // namespace

void TDBWriteExecutor::SendRefusedRows(TPgConnection& pg, const std::string& head,
                                       const std::vector<std::pair<int, std::string>>& rows,
                                       std::string& message) {
    // A few dozen statements at a time: their answers fit the connection's buffers.
    constexpr std::size_t together = 50;
    for (std::size_t from = 0; from < rows.size(); from += together) {
        const std::size_t to = std::min(rows.size(), from + together);
        std::vector<std::string> statements;
        for (std::size_t k = from; k < to; ++k) {
            statements.push_back(SingleRowStatement(head, rows[k].second));
        }
        const std::vector<std::optional<std::string>> refusals = Probe(pg, statements);
        for (std::size_t k = from; k < to; ++k) {
            if (const auto& refusal = refusals[k - from]) {
                AddRefusal(rows[k].second, statements[k - from], *refusal, rows[k].first, message);
            } else {
                // Taken after all (the probe rolled it back): it is sent on its own, to stay.
                SendOneRow(pg, head, rows[k].second, rows[k].first, message);
            }
        }
    }
}

void TDBWriteExecutor::FlushAndCloseTracker() {
    try {
        FlushPending();
    } catch (...) {
        CloseTracker();
        throw;
    }
    CloseTracker();
}

std::string TDBWriteExecutor::SendGroup(const std::string& head, const std::vector<std::string>& rows,
                                        int indexOffset) {
    if (rows.empty()) {
        return {};
    }
    const int count = static_cast<int>(rows.size());
    const auto undecided = [&](EConnectionLost& lost) {
        // The group travelled as one unit: it is undecided as a whole.
        lost.FirstUnknownRow = indexOffset;
        lost.UnknownRowCount = lost.TransactionId() != 0 ? count : 0;
        lost.UnsentRowCount = count - lost.UnknownRowCount;
    };
    // Sent without parameters through the extended protocol, which runs exactly one statement.
    const std::string statement = JoinRows(head, rows, 0, rows.size());
    try {
        Tracker().Run([&statement](TPgConnection& pg) { pg.ExecParams(statement, {}); });
        return {};
    } catch (EConnectionLost& lost) {
        undecided(lost);
        throw;
    } catch (const EPgError&) {
        // The refused rows are found below, all in one transaction.
    }
    const std::string failedRows = FailedRows;
    const int failedCount = FailedRowCount;
    const std::size_t failedDetails = FailedRowDetails.size();
    std::string message;
    try {
        Tracker().Run([&](TPgConnection& pg) {
            // Run again after a reconnect: only the last run's findings count.
            FailedRows = failedRows;
            FailedRowCount = failedCount;
            FailedRowDetails.resize(failedDetails);
            message.clear();
            IsolateRows(pg, head, rows, 0, rows.size(), indexOffset, *this, message);
        });
    } catch (EConnectionLost& lost) {
        FailedRows = failedRows;
        FailedRowCount = failedCount;
        FailedRowDetails.resize(failedDetails);
        undecided(lost);
        throw;
    }
    return message;
}

} // namespace kestrin
