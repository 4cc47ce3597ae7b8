#include "writing/UniDBWriter.h"

#include "app/Settings.h"
#include "pgaccess/CommitTracker.h"
#include "pgaccess/DBConnection.h"
#include "platform/TextConv.h"
#include "writing/CopyExecutor.h"
#include "writing/CopyUpdateExecutor.h"
#include "writing/DBWriteExecutor.h"
#include "writing/SqlCreator.h"

namespace kestrin {

TUniDBWriter::TUniDBWriter() = default;

TUniDBWriter::~TUniDBWriter() = default;

TDBConnection& TUniDBWriter::Query() const {
    if (!FQuery) {
        throw EDBWriterError("The writer has no connection.");
    }
    return *FQuery;
}

void TUniDBWriter::BeforeWork() {
    RowCount = 0;
    FSkip = false;
    FFinishedFailedRows.clear();
    FFinishedFailedRowCount = 0;
    FFinishedFailedRowDetails.clear();
    FFinishedWithheld = 0;
    if (GetFieldNames().empty()) {
        throw EDBWriterError("FieldNames is not init.");
    }
    BeforePrepare();
    if (FSkip) {
        return;
    }
    // A connection an earlier run lost is opened again before this run starts.
    if (!Query().Connected()) {
        Reconnect(Query(), "the connection was closed before this run", 0, TReconnectPolicy::Current());
    }
    ClearTable();
    AfterClear();
    try {
        CreateExecutor();
    } catch (...) {
        FExecutor.reset();
        throw;
    }
}

namespace {

/// SQLSTATE of a lock that could not be had within lock_timeout.
constexpr const char* LockNotAvailable = "55P03";

} // namespace

void TUniDBWriter::ClearTable() {
    if (AsciiLower(GetImportMode()) != "replace") {
        return;
    }
    // Another session holding the table must not keep the run waiting for ever: the clearing
    // statement waits at most LockTimeout seconds for its lock.
    const long long seconds = TDBWriteSettings::LockTimeout;
    const std::string setTimeout = "set local lock_timeout = " + std::to_string(seconds * 1000);
    TCommitTracker tracker(Query());
    const auto clear = [&](const std::string& sql) {
        tracker.Run([&](TPgConnection& pg) {
            pg.Exec(setTimeout);
            pg.Exec(sql);
        });
    };
    try {
        clear(FSqlCreator->GetTruncateSql());
    } catch (const EPgError&) {
        // A table that cannot be truncated (one referenced by a foreign key, without the
        // privilege, or read by another session) can still be emptied row by row; a failing
        // delete carries its own statement and message.
        const std::string deleteSql = FSqlCreator->GetDeleteSql();
        try {
            clear(deleteSql);
        } catch (const EPgError& error) {
            if (error.SqlState() != LockNotAvailable) {
                throw;
            }
            throw EPgError(deleteSql,
                           "The table " + FSqlCreator->GetFullTableName() +
                               " is locked by another session and could not be emptied within " +
                               std::to_string(seconds) +
                               " seconds (LockTimeout in the section DBWrite of config.ini). " +
                               error.Message(),
                           error.SqlState());
        }
    }
}

void TUniDBWriter::CreateExecutor() {
    ChooseWriteMode();
    // Only the two executors PostgreSQL uses are built; the other modes belong to other databases.
    if (WriteMode == "copy") {
        FExecutor = std::make_unique<TCopyExecutor>();
    } else if (WriteMode == "copy_update") {
        FExecutor = std::make_unique<TCopyUpdateExecutor>();
    } else if (WriteMode == "values_array") {
        FExecutor = std::make_unique<TValuesArrayExecutor>();
    } else {
        FExecutor = std::make_unique<TOneByOneExecutor>();
    }
    FExecutorFieldNames = GetFieldNames();
    FExecutor->SetSqlCreator(*FSqlCreator);
    FExecutor->SetFieldNames(FExecutorFieldNames);
    FExecutor->SetQuery(Query());
    FExecutor->Prepare();
}

void TUniDBWriter::AfterWork() {
    std::exception_ptr failure;
    if (FExecutor) {
        try {
            FExecutor->Finish();
        } catch (...) {
            failure = std::current_exception();
            // The record loop asks for the rows of the failed group after this call.
            FFinishedFailedRows = FExecutor->FailedRows;
            FFinishedFailedRowCount = FExecutor->FailedRowCount;
            FFinishedFailedRowDetails = FExecutor->FailedRowDetails;
            FFinishedWithheld = FExecutor->WithheldRows;
        }
        FExecutor.reset();
    }
    AfterFinish();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

TDBWriteExecutor& TUniDBWriter::RunningExecutor() const {
    if (!FExecutor) {
        throw EDBWriterError("The writer is not prepared.");
    }
    return *FExecutor;
}

void TUniDBWriter::NewRecord() {
    if (FExecutor) {
        FExecutor->NewRecord();
    }
}

void TUniDBWriter::SetValue(int fieldIndex, std::string_view value) {
    FValue.assign(value);
    RunningExecutor().SetValue(RowCount, fieldIndex, FValue);
}

void TUniDBWriter::Write() {
    RunningExecutor().Execute(RowCount);
    ++RowCount;
}

std::string TUniDBWriter::GetFailedRows() const {
    return FExecutor ? FExecutor->FailedRows : FFinishedFailedRows;
}

int TUniDBWriter::GetFailedRowCount() const {
    if (!IsBatchMode()) {
        return 1;
    }
    return FExecutor ? FExecutor->FailedRowCount : FFinishedFailedRowCount;
}

std::vector<TFailedRowInfo> TUniDBWriter::GetFailedRowDetails() const {
    if (!IsBatchMode()) {
        return {};
    }
    return FExecutor ? FExecutor->FailedRowDetails : FFinishedFailedRowDetails;
}

int TUniDBWriter::PendingRowCount() const {
    return FExecutor ? FExecutor->PendingRowCount() : 0;
}

void TUniDBWriter::Flush() {
    if (FExecutor) {
        FExecutor->FlushPending();
    }
}

void TUniDBWriter::SettleGroups() {
    if (FExecutor) {
        FExecutor->SettleGroups();
    }
}

int TUniDBWriter::StatementRows() const {
    return FExecutor ? FExecutor->StatementRows() : StatementGroupRows;
}

void TUniDBWriter::SetRejectLimit(long long limit) {
    if (FExecutor) {
        FExecutor->RejectLimit = limit;
    }
}

int TUniDBWriter::WithheldRowCount() const {
    return FExecutor ? FExecutor->WithheldRows : FFinishedWithheld;
}

std::string TUniDBWriter::GetDescription() const {
    return "To Table: " + FSqlCreator->GetFullTableName();
}

} // namespace kestrin
