#pragma once
// The record sink contract: the record loop drives every writer through these operations,
// whether the records go to a database table or to a file.

#include "pgaccess/RttiUtil.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class TTableStruct;

/// Sample records of the source: each record holds all field texts in source column order (the
/// same alias as the date parser's).
using TSampleRows = std::vector<std::vector<std::string>>;

/// Rows per INSERT statement of a batching writer: a writer that sends more at once behaves as
/// groups of this many counted from the start of each send.
inline constexpr int StatementGroupRows = 100;

/// One row that a failing group of buffered rows rejected: its 0-based position among the rows
/// the group held, and the database's message for that row alone.
struct TFailedRowInfo {
    int Index = 0;
    std::string Message;
    /// A line for the error log that goes before the row's own report; usually empty.
    std::string Note;
};

/// Base of every record sink. Calling order: the source-structure and sample hooks, `BeforeWork`
/// once, then per record `NewRecord`, `SetValue` for every column and `Write` (with `Flush` at any
/// point between records), `AfterWork` once.
class TDataWriter : public TObject {
public:
    TDataWriter() = default;
    TDataWriter(const TDataWriter&) = delete;
    TDataWriter& operator=(const TDataWriter&) = delete;

    /// Destination column names, in the order of the values.
    virtual std::vector<std::string> GetFieldNames() const = 0;
    virtual void BeforeWork() {}
    virtual void AfterWork() {}
    virtual void NewRecord() {}
    virtual void SetValue(int fieldIndex, std::string_view value) {
        (void)fieldIndex;
        (void)value;
    }
    virtual void Write() {}
    /// True when a failing `Write` may stand for several rows (see `GetFailedRows`).
    virtual bool IsBatchMode() const { return false; }
    /// The value lists of the rows a failing batch rejected, each preceded by a line break.
    virtual std::string GetFailedRows() const { return {}; }
    /// Records rejected by the last failing `Write`, `Flush` or `AfterWork`: the rows behind
    /// `GetFailedRows` for a batching writer (0 when the failure rejected no row), else 1.
    virtual int GetFailedRowCount() const { return IsBatchMode() ? 0 : 1; }
    /// The rows behind `GetFailedRowCount` by their position in the group that was sent; empty
    /// when the writer cannot say (callers then keep to `GetFailedRows`). A writer that answers
    /// here also answers `PendingRowCount`.
    virtual std::vector<TFailedRowInfo> GetFailedRowDetails() const { return {}; }
    /// Rows handed to `Write` that are buffered and not sent yet; the next group to be sent holds
    /// exactly these rows in the order they were written.
    virtual int PendingRowCount() const { return 0; }
    /// Sends the rows buffered so far, so their rejects are known now; the run goes on. Raises
    /// like `Write` when rows are rejected.
    virtual void Flush() {}
    /// Sends the buffered rows that groups of 100 would have sent by now (every complete group);
    /// raises like `Flush`. Writers that send each group when it is complete have nothing to do.
    virtual void SettleGroups() {}
    /// Rows per statement of the route whose results a batching writer gives: 100 for the INSERT
    /// groups, 1 for a writer that stands for one statement per row (every buffered row is then
    /// sent before a record's own failure is counted).
    virtual int StatementRows() const { return StatementGroupRows; }
    /// Rejected rows the record loop takes before it stops for its error limit (-1: no limit). A
    /// writer sending several groups at once stops after the group that passes it: the loop would
    /// have stopped there and never read the rows after it.
    virtual void SetRejectLimit(long long limit) { (void)limit; }
    /// Rows of the last send left unsent because an earlier group passed the reject limit.
    virtual int WithheldRowCount() const { return 0; }
    virtual std::string GetDescription() const { return {}; }
    virtual bool NeedInitBySourceTableStruct() const { return true; }
    virtual void InitBySourceTableStruct(TTableStruct& sourceStruct) { (void)sourceStruct; }
    virtual bool NeedReadSourceSample() const { return false; }
    virtual void ReadSourceSample(const TSampleRows& rows) { (void)rows; }

    /// Number of destination columns.
    int WriteColumnCount() const { return static_cast<int>(GetFieldNames().size()); }
    /// "DataWriter class " + class name + CR LF + " Desc: " + description, for the debug log.
    std::string GetClassDescription() const;
};

} // namespace kestrin
