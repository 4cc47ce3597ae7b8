#include "writing/DBWriteExecutor.h"

#include "pgaccess/CommitTracker.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/PgConnection.h"
#include "writing/SqlCreator.h"
#include "writing/SqlText.h"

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
    FailedRows.clear();
    FailedRowCount = 0;
    FailedRowDetails.clear();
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
    try {
        FlushPending();
    } catch (...) {
        CloseTracker();
        throw;
    }
    CloseTracker();
}

void TValuesArrayExecutor::FlushPending() {
    if (!FPending.empty()) {
        Flush();
    }
}

namespace {

/// Names the rows of a group that a lost connection left undecided: the row at `at` was in flight
/// (unless nothing reached the server) and the rows after it were never sent.
[[noreturn]] void RethrowLost(EConnectionLost& lost, int at, int count) {
    lost.FirstUnknownRow = at;
    lost.UnknownRowCount = lost.TransactionId() != 0 ? 1 : 0;
    lost.UnsentRowCount = count - at - lost.UnknownRowCount;
    throw;
}

} // namespace

void TValuesArrayExecutor::Flush() {
    // A failure before any row is tried must not report the rows of an earlier group.
    FailedRows.clear();
    FailedRowCount = 0;
    FailedRowDetails.clear();
    std::string statement = FHead;
    for (const std::string& row : FPending) {
        statement += row;
    }
    statement.pop_back();
    // Whatever happens below, each row of the group is answered for by this flush.
    std::vector<std::string> rows = std::move(FPending);
    FPending.clear();
    const int count = static_cast<int>(rows.size());
    // Sent without parameters through the extended protocol, which runs exactly one statement.
    try {
        Tracker().Run([&statement](TPgConnection& pg) { pg.ExecParams(statement, {}); });
        return;
    } catch (EConnectionLost& lost) {
        // The whole group travelled as one statement: it is undecided as a whole.
        lost.FirstUnknownRow = 0;
        lost.UnknownRowCount = lost.TransactionId() != 0 ? count : 0;
        lost.UnsentRowCount = count - lost.UnknownRowCount;
        throw;
    } catch (const EPgError&) {
        // Each row is tried alone below to find the ones the database refuses.
    }
    std::string message;
    int index = -1;
    for (std::string& row : rows) {
        ++index;
        row.pop_back();
        const std::string single = FHead + row;
        try {
            Tracker().Run([&single](TPgConnection& pg) { pg.ExecParams(single, {}); });
        } catch (EConnectionLost& lost) {
            RethrowLost(lost, index, count);
        } catch (const EPgError& error) {
            const auto open = row.find('(');
            const auto close = row.rfind(')');
            FailedRows += "\r\n";
            ++FailedRowCount;
            if (open != std::string::npos && close != std::string::npos && close > open) {
                FailedRows += row.substr(open + 1, close - open - 1);
            }
            std::string rowMessage = single + "\r\n" + error.Message();
            message += rowMessage + "\r\n";
            FailedRowDetails.push_back({index, std::move(rowMessage)});
        }
    }
    if (!message.empty()) {
        throw std::runtime_error(message);
    }
}

} // namespace kestrin
