#pragma once
// The database writer that runs its statements on a connection: clears the table for Replace,
// picks a write mode and hands the rows to the write executor of that mode.

#include "writing/DBWriter.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrin {

class TDBConnection;
class TDBWriteExecutor;

/// Failures of the writer's own checks, with the texts the user sees.
class EDBWriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Writes the records of one run into the destination table through a write executor. Every
/// statement commits on its own. While a run is in progress the session's TimeZone is UTC, so that
/// date expressions store the source's clock times unchanged; the previous zone is restored by
/// `AfterWork` (and by a failing `BeforeWork`).
class TUniDBWriter : public TDBWriter {
public:
    TUniDBWriter();
    ~TUniDBWriter() override;

    void BeforeWork() override;
    void AfterWork() override;
    void NewRecord() override;
    void SetValue(int fieldIndex, std::string_view value) override;
    void Write() override;
    bool IsBatchMode() const override { return WriteMode != "one_by_one"; }
    std::string GetFailedRows() const override;
    int GetFailedRowCount() const override;
    std::vector<TFailedRowInfo> GetFailedRowDetails() const override;
    int PendingRowCount() const override;
    /// Sends the rows the executor buffers; nothing happens outside a run.
    void Flush() override;
    void SettleGroups() override;
    int StatementRows() const override;
    void SetRejectLimit(long long limit) override;
    int WithheldRowCount() const override;
    std::string GetDescription() const override;

    /// Sets `WriteMode`; here always "one_by_one".
    virtual void ChooseWriteMode() { WriteMode = "one_by_one"; }
    virtual void BeforePrepare() {}
    virtual void AfterClear() {}
    virtual void AfterFinish() {}

    /// The connection the statements run on (borrowed).
    void SetConnection(TDBConnection* connection) { FQuery = connection; }
    TDBConnection* Connection() const { return FQuery; }
    /// The executor of the current run; null outside a run.
    TDBWriteExecutor* Executor() const { return FExecutor.get(); }

    /// Rows written since `BeforeWork`: the 0-based index of the next row.
    int RowCount = 0;
    /// "one_by_one", "values_array", "batch_operate", "loader" or "simple_upsert".
    std::string WriteMode;

protected:
    /// Set by `BeforePrepare` to stop the preparation after it.
    bool FSkip = false;

private:
    /// Empties the table for "replace": truncate, or delete when truncate fails.
    void ClearTable();
    void CreateExecutor();
    TDBConnection& Query() const;
    /// The executor of the current run; raises when `BeforeWork` did not prepare one.
    TDBWriteExecutor& RunningExecutor() const;

    TDBConnection* FQuery = nullptr;
    std::unique_ptr<TDBWriteExecutor> FExecutor;
    /// The field names handed to the executor, kept for its lifetime.
    std::vector<std::string> FExecutorFieldNames;
    /// The failed rows of a group that failed in `AfterWork`, after the executor is gone.
    std::string FFinishedFailedRows;
    int FFinishedFailedRowCount = 0;
    std::vector<TFailedRowInfo> FFinishedFailedRowDetails;
    int FFinishedWithheld = 0;
    /// The value handed to the executor; its storage serves every value.
    std::string FValue;
};

} // namespace kestrin
