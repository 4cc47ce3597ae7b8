#pragma once
// The record loop: moves the records of one item from the reader to the writer, counts and records
// failures, sends rejected records to the bad-row file, stops on request or at the error limit,
// and reports through the events of its status.

#include "session/ConvertStatus.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace kestrin {

class TBadFileCreator;
class TConvertItem;
class TDataReader;
class TDataWriter;
class EConnectionLost;
struct TFailedRowInfo;

/// A loop over the records of one item. One converter serves every item of a session; its status
/// is reused for every item.
class TIterativeConverter {
public:
    /// Called once per record so that a window can process its pending events (repainting, the
    /// Stop button). Installed by the user interface; empty on the command line.
    static std::function<void()> ProcessMessagesHook;

    TIterativeConverter();
    virtual ~TIterativeConverter();
    TIterativeConverter(const TIterativeConverter&) = delete;
    TIterativeConverter& operator=(const TIterativeConverter&) = delete;

    /// Set by Stop, which may come from another thread than the one running the loop.
    std::atomic<bool> Stopped = false;
    /// The stop request of the run that drives this loop over several items (borrowed; null for
    /// none). `Stopped` is cleared when an item starts; a request made while the item was still
    /// being prepared is kept here and ends the loop before its first record.
    const std::atomic<bool>* RunStopRequest = nullptr;
    /// Failed records after which the loop ends; 0 or less means no limit.
    int MaxErrors = 0;
    TConvertStatus Status;
    /// Per-record failures written to the error log in this item (at most five are).
    int LoggedErrorCount = 0;
    /// Records completed in this run.
    std::int64_t RecordIndex = 0;
    /// The loop step under way; kept after a failure for the executor's report.
    std::string StepName;
    /// The session's item, set by the executor (borrowed).
    TConvertItem* ConvertItem = nullptr;

    virtual void Init() = 0;
    virtual void StartConvert();
    virtual void EndConvert() {}
    virtual void Finish() {}
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual void ConvertOneRecord() = 0;
    virtual bool IsTotalUncertain() { return Status.TotalRows == -1; }
    virtual void CalcTotalRows() {}
    virtual std::int64_t CurrentRecNo() = 0;

    /// Runs one item: Init, StartConvert, ConvertLoop, EndConvert, and Finish whatever happens.
    /// Returns true or raises.
    bool Execute();
    /// The loop ends before the next record.
    void Stop() { Stopped = true; }
    /// Stopped, or stopped by the run this loop belongs to.
    bool IsStopped() const { return Stopped || (RunStopRequest && *RunStopRequest); }
    void ConvertLoop();
    /// True when the loop must end: stopped, past the error limit, or past a certain total.
    bool ShouldStop();
    void DoAfterConvertOneRecord();
    /// ConvertedRows := records read - failed records, never below 0.
    void UpdateConvertedCount();
    /// A failure outside one record: "On record index " + record number + ", " + message.
    void HandleRecordError(const std::string& message);
    /// A failure of one record: the text, a line break and the message become the last error.
    void HandleDataError(const std::string& text, const std::string& message);
};

/// The record loop over a record source and a record sink taken from the convert item.
///
/// A writer buffers rows (multi-row statements), so the rows it rejects may surface at `Write`,
/// at the end of an item or in `AfterWork`; wherever they surface they are counted as records,
/// written to the item's bad-row file and reported. The loop keeps a copy of the records of the
/// group the writer is building (at most one group), so a row the group rejects reaches the
/// bad-row file and the error text as the source record it came from, with its own position.
/// When no bad-row file can take rejected rows they go to the error log ("Rejected rows:").
/// A writer failure at the end of an item that names no rejected rows sets
/// `Status.WriterFailed`. Whenever `BeforeWork` ran, `AfterWork` runs
/// exactly once: at the end of an item outside a set or of the last item of a set, when the item
/// ends by an exception, or in `FinishSet`.
///
/// Folder sessions (items in a set): the writer is prepared and started for the first item that
/// actually runs; every later item's rows are flushed at its end (counted to that item), without
/// `BeforeWork`/`AfterWork`. The executor calls `FinishSet` once after its item loop (also
/// after a stop, and when the loop ends by an exception) so a writer still started runs its
/// `AfterWork`.
class TGridDataConverter : public TIterativeConverter {
public:
    int FieldCount = 0;
    /// Borrowed from the item by `Init`.
    TDataReader* DataReader = nullptr;
    TDataWriter* DataWriter = nullptr;
    TBadFileCreator* BadFileCreator = nullptr;

    void Init() override;
    void StartConvert() override;
    void EndConvert() override;
    void Finish() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    bool IsTotalUncertain() override;
    void CalcTotalRows() override;
    std::int64_t CurrentRecNo() override;

    void ReadError(const std::exception& error);
    void SetValueError(int index, const std::string& value, const std::exception& error);
    void WriteError(const std::exception& error);

    /// Ends the writer of a set when it is still started: runs its `AfterWork` (rejected rows are
    /// counted into `Status`, no bad-row file is open any more, so they are logged), and lets the
    /// item prepare the destination afresh for the next run. Never raises; returns the number of
    /// records the final flush rejected (already added to `Status.ErrorRows` and taken off
    /// `Status.ConvertedRows`). Afterwards `Status.WriterFailed` tells whether ending the writer
    /// failed otherwise (the last item that ran did not fully succeed then). Harmless when
    /// nothing is pending.
    std::int64_t FinishSet();
    /// True while a writer has run `BeforeWork` and still owes its `AfterWork`.
    bool WriterStarted() const { return FStartedWriter != nullptr; }

private:
    /// A record handed to a batching writer whose group is not sent yet: where it was read and its
    /// field texts.
    struct TGroupRecord {
        std::string Position;
        std::vector<std::string> Fields;
    };

    /// Where the writer's connection was lost for good: sending the current record's group,
    /// preparing the run (nothing read yet) or flushing at the end of the item.
    enum class TLossPoint { AtRecord, BeforeStart, AtEnd };
    /// The writer lost its connection for good: the rows it answered are filed, those it left
    /// undecided are named in the log, the records never sent and the rest of the source are
    /// counted as not processed ("n records not processed: " + the reason, the status message),
    /// and the item ends by raising EConnectionLost. No record after the loss is tried.
    [[noreturn]] void EndByLostConnection(const EConnectionLost& lost, TLossPoint point);
    /// The records of the source not read yet, after the current one when `fromCurrent` (read
    /// through when the reader cannot tell); `exact` is false when reading them failed half-way.
    std::int64_t CountRecordsLeft(bool fromCurrent, bool& exact);
    /// After the loop ended at the error limit or on a stop request: the records never tried
    /// (held back by the writer, or not read) are counted and told as not processed, with the
    /// reason.
    void TellRecordsNotProcessed();
    /// Ends the current item's use of the writer: `AfterWork` when this is the end of the writer's
    /// run, else a flush of its buffered rows. Rejected rows are handled like those of `Write`.
    /// Returns false when the writer failed for another reason (see HandleWriterEndFailure).
    bool EndWriterUse(bool finalWork);
    /// Runs the pending `AfterWork` of a started writer; never raises. Returns the records its
    /// final flush rejected.
    std::int64_t EndPendingWriter();
    /// After a failing `Flush` or `AfterWork`: rejected rows are counted (and taken off
    /// `ConvertedRows`), filed and reported; a failure without rejected rows is recorded with
    /// HandleRecordError and sets `Status.WriterFailed`. Returns the records rejected.
    std::int64_t HandleWriterEndFailure(TDataWriter& writer, const std::exception& error);
    /// Counts, files and reports the rows a failing group of a batching writer rejected.
    /// `atRecord`: the failure came from `Write` of the current record. Returns the records
    /// counted (0 when the writer names no rejected row).
    std::int64_t RejectGroupRows(TDataWriter& writer, const std::exception& error, bool atRecord);
    /// Before a record's own failure is counted: the writer sends the rows that groups of 100
    /// would have sent by now, so their rejects are counted first, as with groups of 100. True
    /// when those rejects passed the error limit: the loop would have stopped before this record,
    /// which then counts as never read.
    bool SettleBeforeRecordError();
    /// Tells the writer how many rejected rows the error limit still allows.
    void TellRejectLimit(TDataWriter& writer);
    /// Drops the first `count` remembered records (their rows have been sent).
    void DropSentRecords(int count);
    /// True when every failed row names a remembered record of the group.
    bool GroupRecordsKnown(const std::vector<TFailedRowInfo>& rows) const;
    /// Copies the current record into the next slot of the group (slots are reused).
    void RememberRecord();
    /// Drops the remembered records once the writer holds no unsent rows.
    void ForgetSentRecords(const TDataWriter& writer);
    /// Sends the value lists of rejected rows to the bad-row file, or to the error log when no
    /// bad-row file can take them.
    void FileRejectedText(const std::string& rows);
    /// Sends the current record to the bad-row file, or to the error log when no bad-row file
    /// can take it.
    void FileCurrentRecord();
    /// The debug line of a failed write: the first twenty failures each, then one note.
    void LogWriteFailure(const std::string& position, const std::string& message);

    /// The writer whose `BeforeWork` ran and whose `AfterWork` is pending; null otherwise.
    TDataWriter* FStartedWriter = nullptr;
    /// The current item's buffered rows have been flushed (or the writer finished).
    bool FItemWriterDone = false;
    /// The bad-row file is bound to this item's reader.
    bool FBadFileReady = false;
    /// "Error Count>20" has been logged for this item.
    bool FErrorCountNoted = false;
    /// Slots for the records of the writer's current group; the first `FGroupCount` are in use.
    std::vector<TGroupRecord> FGroupRecords;
    std::size_t FGroupCount = 0;
    /// The slots in use match the writer's unsent rows one for one.
    bool FGroupKnown = true;
    /// Records read but left unsent because the error limit was passed in a group before them;
    /// they count as never read.
    std::int64_t FWithheld = 0;
    /// The record the reader stands on is among the withheld ones (its read failed after the limit
    /// was passed).
    bool FCurrentWithheld = false;
};

} // namespace kestrin
