#pragma once
// Write executors: carry out the statements of one write mode for the database writer. The
// values-array executor sends multi-row INSERT statements of up to 100 rows; the one-by-one
// executor runs one prepared statement per row. (Array binding, bulk loading and the
// update-then-insert executor serve other databases and are not built here.)

#include "values/FieldType.h"
#include "writing/DataWriter.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrin {

class TCommitTracker;
class TDBConnection;
class TDBHelper;
class TPgConnection;
class TSqlCreator;

/// Base of the executors. Each executor serves one writer run: `SetQuery`, `Prepare`, per row
/// `SetValue` for each column and `Execute`, then `Finish` once. Every statement commits on its
/// own, so rows written stay written whatever fails later. A statement whose connection is lost
/// is neither lost nor written twice: the connection is opened again and the statement's
/// transaction looked up (`TCommitTracker`); when that fails, `Execute`, `FlushPending` and
/// `Finish` raise EConnectionLost naming the rows of the group whose outcome is unknown and the
/// rows never sent.
class TDBWriteExecutor {
public:
    TDBWriteExecutor();
    virtual ~TDBWriteExecutor();
    TDBWriteExecutor(const TDBWriteExecutor&) = delete;
    TDBWriteExecutor& operator=(const TDBWriteExecutor&) = delete;

    virtual void Prepare() = 0;
    virtual void Finish() = 0;
    virtual void Execute(int rowIndex) = 0;
    virtual void SetValue(int rowIndex, int fieldIndex, const std::string& value) = 0;
    /// Starts a record: nothing of an earlier, possibly rejected, record may reach it.
    virtual void NewRecord() {}
    /// Sends the rows buffered so far; raises like `Execute` when rows are rejected.
    virtual void FlushPending() {}
    /// Rows executed but not sent yet.
    virtual int PendingRowCount() const { return 0; }
    /// Sends the complete groups of 100 among the rows buffered (see TDataWriter::SettleGroups).
    virtual void SettleGroups() {}
    /// Rows per statement of the route whose results the executor gives (see
    /// TDataWriter::StatementRows).
    virtual int StatementRows() const { return StatementGroupRows; }
    /// The connection the statements run on (not owned).
    virtual void SetQuery(TDBConnection& query) { FQuery = &query; }

    void SetSqlCreator(TSqlCreator& creator) { FSqlCreator = &creator; }
    void SetFieldNames(const std::vector<std::string>& names) { FFieldNames = &names; }

    /// Value lists of the rows that failed in the last group retry, each after a line break.
    std::string FailedRows;
    /// Rows the last failing statement or group rejected.
    int FailedRowCount = 0;
    /// The rows behind `FailedRows` by their position in the failed group, each with its message.
    std::vector<TFailedRowInfo> FailedRowDetails;
    /// Rejected rows the record loop takes before it stops (-1: no limit); see
    /// TDataWriter::SetRejectLimit.
    long long RejectLimit = -1;
    /// Rows of the last send left unsent because an earlier group passed `RejectLimit`.
    int WithheldRows = 0;

    /// Runs the single-row statement of `row` (an INSERT row text after `head`, ending in ",")
    /// under a savepoint of the open transaction. True when the database took the row; otherwise
    /// the row is added to the failure fields at position `index` and its message to `message`.
    bool SendOneRow(TPgConnection& pg, const std::string& head, const std::string& row, int index,
                    std::string& message);
    /// `SendOneRow` for rows the database is expected to refuse (`rows`: position and row text),
    /// whose statements travel together: each under a savepoint rolled back afterwards, so a row
    /// taken after all is sent again on its own, to stay.
    void SendRefusedRows(TPgConnection& pg, const std::string& head,
                         const std::vector<std::pair<int, std::string>>& rows, std::string& message);

protected:
    /// Forgets the rows an earlier send refused.
    void ClearFailures();
    /// Adds a refused row to the failure fields and its message (its statement `single`, then the
    /// server's `refusal`) to `message`.
    void AddRefusal(const std::string& row, const std::string& single, const std::string& refusal, int index,
                    std::string& message);
    TDBConnection& Query() const;
    /// Runs each statement in a transaction whose outcome survives a lost connection; made on
    /// first use for the connection of `SetQuery`.
    TCommitTracker& Tracker();
    /// Ends the tracker's open transaction; harmless without one.
    void CloseTracker() noexcept;
    /// `Finish` of the executors that buffer rows: sends what is buffered, then ends the tracker's
    /// transaction whether the sending failed or not.
    void FlushAndCloseTracker();
    /// Sends `rows` (INSERT row texts, each ending in ",") as one INSERT after `head`. When the
    /// database refuses it, the group is taken apart in one transaction (halves under savepoints,
    /// down to single rows): the rows it takes stay, the refused ones are added to the failure
    /// fields (positions counted from `indexOffset`) with the message of their own single-row
    /// statement. Returns the refused rows' messages, empty when every row was written. A lost
    /// connection raises EConnectionLost naming the group's rows from `indexOffset` on.
    std::string SendGroup(const std::string& head, const std::vector<std::string>& rows, int indexOffset);
    TSqlCreator& SqlCreator() const;
    const std::vector<std::string>& FieldNames() const;

    /// Rows per group, set by `Prepare`.
    int FGroupSize = 0;
    int FRowIndex = 0;

private:
    TDBConnection* FQuery = nullptr;
    std::unique_ptr<TCommitTracker> FTracker;
    TSqlCreator* FSqlCreator = nullptr;
    const std::vector<std::string>* FFieldNames = nullptr;
};

/// Multi-row INSERT statements of up to 100 rows whose values are literals in the statement text.
/// A failing group is taken apart in one transaction (halves under savepoints, down to single
/// rows): rows the database takes stay written, the refused ones are collected in `FailedRows`
/// with the message of their own single-row statement, and their errors raised together.
class TValuesArrayExecutor : public TDBWriteExecutor {
public:
    static constexpr int GroupSize = StatementGroupRows;

    void Prepare() override;
    void Finish() override;
    void Execute(int rowIndex) override;
    void SetValue(int rowIndex, int fieldIndex, const std::string& value) override;
    void NewRecord() override;
    void FlushPending() override;
    int PendingRowCount() const override { return static_cast<int>(FPending.size()); }

    /// The statement head, up to and including the keyword values.
    const std::string& Head() const { return FHead; }
    /// The row text every row starts from: line break, the value expressions, ",".
    const std::string& RowTemplate() const { return FRowTemplate; }

private:
    void Flush();

    std::string FHead;
    std::string FRowTemplate;
    std::string FCurrentRow;
    /// A value of the current row has been rendered since the row was last started.
    bool FRowStarted = false;
    /// The columns of the current row that got a value; the others are null.
    std::vector<bool> FValueSet;
    /// Rows buffered for the next statement, each as its row text.
    std::vector<std::string> FPending;
};

/// One prepared statement per row, its named parameters (:p_name) bound as text parameters of
/// libpq ($n). Binding follows the column's field-type group.
class TOneByOneExecutor : public TDBWriteExecutor {
public:
    TOneByOneExecutor();
    ~TOneByOneExecutor() override;

    void Prepare() override;
    void Finish() override;
    void Execute(int rowIndex) override;
    void SetValue(int rowIndex, int fieldIndex, const std::string& value) override;
    void NewRecord() override;
    void SetQuery(TDBConnection& query) override;

    /// The statement as sent to libpq, with $n in place of the named parameters.
    const std::string& ServerSql() const { return FServerSql; }
    /// The date values of the current row, logged when an early row fails.
    const std::string& DateLog() const { return FDateLog; }
    /// The value bound to column i for the current row; nothing for null.
    const std::optional<std::string>& BoundValue(std::size_t i) const { return FValues.at(i); }

protected:
    std::unique_ptr<TDBHelper> FDialect;
    std::string FProviderName;
    bool FUnicode = false;
    std::string FSql;
    std::string FServerSql;
    std::string FStatementName;
    bool FPrepared = false;
    /// The statement is an upsert: a unique violation may be a race with another import.
    bool FUpsert = false;
    /// Position of each column's parameter in the $n list.
    std::vector<int> FParamIndexes;
    std::vector<TFieldType> FFieldTypes;
    std::vector<std::optional<std::string>> FValues;
    std::size_t FParamCount = 0;
    std::string FDateLog;
};

} // namespace kestrin
