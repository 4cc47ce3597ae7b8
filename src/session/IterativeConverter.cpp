/*
 * Runs one convert item record by record and keeps its counts and messages in Status. Execute
 * calls Init, StartConvert, ConvertLoop and EndConvert in that order, and runs Finish after them
 * or after a failure. The grid converter reads each record's values from the item's reader and
 * sets them into its writer, which may buffer rows and send them in groups. While it buffers,
 * copies of the group's records are kept so the rows the writer refuses can be counted, logged and
 * filed in the bad-row file or the log. A writer's run can span the items of a set and stays open
 * between them. A lost connection ends the item with counts of the records written, left undecided
 * and never processed.
 */
#include "session/IterativeConverter.h"

#include "app/Log.h"
#include "pgaccess/CommitTracker.h"
#include "platform/TextConv.h"
#include "session/ConvertItem.h"
#include "session/ConvertOptions.h"
#include "session/DestOptions.h"
#include "textsource/DataReader.h"
#include "writing/BadFileCreator.h"
#include "writing/DataWriter.h"

#include <algorithm>
#include <stdexcept>

namespace kestrin {

// Shared by all converters. When set, it is called after each record's progress event.
std::function<void()> TIterativeConverter::ProcessMessagesHook;

TIterativeConverter::TIterativeConverter() = default;

TIterativeConverter::~TIterativeConverter() = default;

// Finish runs once on either path: after EndConvert on success, or before the original exception
// is rethrown. A std::exception raised inside that Finish is only logged, so it cannot replace the
// item's own error. True is returned only when nothing escapes.
bool TIterativeConverter::Execute() {
    try {
        Init();
        StartConvert();
        ConvertLoop();
        EndConvert();
    } catch (...) {
        try {
            Finish();
        } catch (const std::exception& e) {
            // The failure that ended the item is the one to report.
            Global().Error(std::string("Finish after a failed item: ") + e.what());
        }
        throw;
    }
    Finish();
    return true;
}

void TIterativeConverter::StartConvert() {
    Stopped = false;
    // Reset for each item, so the cap of five logged messages in HandleDataError applies per item.
    LoggedErrorCount = 0;
    CalcTotalRows();
    Status.Start();
}

void TIterativeConverter::ConvertLoop() {
    // RecordIndex counts passes of the loop, not the reader's position. StepName names the step
    // under way.
    RecordIndex = 0;
    StepName = "HasNext";
    while (HasNext() && !ShouldStop()) {
        StepName = "ConvertOneRecord";
        ConvertOneRecord();
        StepName = "DoAfterConvertOneRecord";
        DoAfterConvertOneRecord();
        StepName = "Next";
        Next();
        ++RecordIndex;
    }
}

// Checks three cases in this order: a stop request, then more error rows than a positive
// MaxErrors, then a known total passed. With MaxErrors 10, the 11th error row stops the loop and
// raises the message. MaxErrors of 0 or less means no limit.
bool TIterativeConverter::ShouldStop() {
    if (IsStopped()) {
        return true;
    }
    if (MaxErrors > 0 && Status.ErrorRows > MaxErrors) {
        Status.Message = "Maxinum error count (" + std::to_string(MaxErrors) + ") exceeded. ";
        Global().Info(Status.Message);
        Status.Fire(Status.OnMessage);
        return true;
    }
    // With a known total of 100, this is true only once CurrentRecNo reaches 101.
    return !IsTotalUncertain() && Status.TotalRows < CurrentRecNo();
}

void TIterativeConverter::DoAfterConvertOneRecord() {
    UpdateConvertedCount();
    Status.Fire(Status.OnProgress);
    if (ProcessMessagesHook) {
        ProcessMessagesHook();
    }
}

void TIterativeConverter::UpdateConvertedCount() {
    // Records so far minus error rows, floored at 0: at record 50 with 3 error rows this gives 47.
    Status.ConvertedRows = std::max<std::int64_t>(0, CurrentRecNo() - Status.ErrorRows);
}

void TIterativeConverter::HandleRecordError(const std::string& message) {
    // The log gets only the message, without the record-number prefix.
    Status.LastError = "On record index " + std::to_string(CurrentRecNo()) + ", " + message;
    Status.Fire(Status.OnError);
    Global().Error(message);
}

void TIterativeConverter::HandleDataError(const std::string& text, const std::string& message) {
    Status.LastError = text + "\r\n" + message;
    Status.Fire(Status.OnError);
    // OnError fires for every data error, but only five messages are logged per item (counts 0 to
    // 4).
    if (LoggedErrorCount <= 4) {
        Global().Error(message);
        ++LoggedErrorCount;
    }
}

// ---- TGridDataConverter

void TGridDataConverter::Init() {
    // Nothing of the previous item may be used once this one fails half-way.
    DataReader = nullptr;
    DataWriter = nullptr;
    BadFileCreator = nullptr;
    // Stays false until StartCreate succeeds. Until then, rejected group rows go to the log
    // instead of the bad-row file.
    FBadFileReady = false;
    FItemWriterDone = false;
    FGroupCount = 0;
    FGroupKnown = true;
    // FWithheld counts records held back past the error limit. CurrentRecNo subtracts them from
    // the reader's RecNo.
    FWithheld = 0;
    FCurrentWithheld = false;
    // Checked after the resets, so a Finish after this failure finds no pointers from the previous
    // item.
    if (!ConvertItem) {
        throw std::logic_error("TGridDataConverter: no convert item");
    }
    Global().Debug("TGridDataConverter.Init ConvertItem.Prepare");
    ConvertItem->Prepare();
    Global().Debug("TGridDataConverter.Init DataReader");
    DataReader = ConvertItem->DataReader;
    Global().Debug("TGridDataConverter.Init DataWriter");
    DataWriter = ConvertItem->DataWriter;
    if (!DataReader || !DataWriter) {
        throw std::logic_error("TGridDataConverter: the item has no reader or no writer");
    }
    Global().Debug("TGridDataConverter.Init BadFileCreator");
    // Points at the item's creator, which this converter does not own.
    BadFileCreator = &ConvertItem->BadFileCreator();
    MaxErrors = ConvertItem->MiscOptions ? ConvertItem->MiscOptions->ErrorsToAllow
                                         : TConvertMiscOptions::DefaultErrorsToAllow;
    Status.SourceDesc = DataReader->SourceDescription();
    Status.DestDesc = DataWriter->GetDescription();
    Global().Debug("TGridDataConverter.Init DataReader.Open");
    DataReader->Open();
    Global().Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
    ConvertItem->DoAfterDataReaderOpen();
    Global().Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
    BadFileCreator->StartCreate();
    FBadFileReady = true;
    // Read once the source is open and then used for every record.
    FieldCount = DataReader->ColumnCount();
}

namespace {

/// The destination flags of the item: a single item is its own whole set.
struct TSetPosition {
    bool InSet = false;
    bool First = true;
    bool Last = true;
};

// With no item, no destination options or InSet false, the defaults apply. A lone item then counts
// as both first and last, so it starts and ends its own writer run.
TSetPosition SetPositionOf(const TConvertItem* item) {
    if (!item || !item->DestOptions || !item->DestOptions->InSet) {
        return {};
    }
    return {true, item->DestOptions->FirstInSet, item->DestOptions->LastInSet};
}

/// "Write Data Error, at: " + position, then per column its trimmed value and that value's length.
template <class TValueOf>
std::string WriteErrorText(const std::string& position, int fieldCount, const TValueOf& valueOf) {
    std::string text = "Write Data Error, at: " + position + "\r\n";
    for (int i = 0; i < fieldCount; ++i) {
        const std::string value = Trim(valueOf(i));
        text += "Col: " + std::to_string(i) + "  Value: " + value +
                "  Length: " + std::to_string(Utf8Length(value)) + "\r\n";
    }
    return text;
}

/// The fields as one line of quoted, comma-separated values.
std::string CsvLine(const std::vector<std::string>& fields) {
    // Every field is quoted and inner quotes are doubled: {a, b"c} gives "a","b""c". No fields
    // give an empty line.
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        line += i > 0 ? ",\"" : "\"";
        for (char c : fields[i]) {
            line += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        line += '"';
    }
    return line;
}

} // namespace

void TGridDataConverter::StartConvert() {
    TIterativeConverter::StartConvert();
    FErrorCountNoted = false;
    try {
        const TSetPosition position = SetPositionOf(ConvertItem);
        // A set starts its writer with the first item that gets here; a writer still started
        // from an unfinished earlier run is finished before a new run begins.
        const bool begin = !position.InSet || position.First || FStartedWriter != DataWriter;
        // Example: writer W was started by item 1 of a set. Item 2 arrives with First false and
        // FStartedWriter equal to W, so begin is false and its rows continue W's run.
        if (begin) {
            if (FStartedWriter) {
                EndPendingWriter();
            }
            Global().Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
            DataWriter->BeforeWork();
            // Marks the open run. EndWriterUse and EndPendingWriter end it.
            FStartedWriter = DataWriter;
        }
        Global().Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
        // Moves to index 1 only when the reader knows a positive row count. An uncertain or empty
        // source is left where Open put it.
        if (!DataReader->RowCountUncertain() && DataReader->RowCount() > 0) {
            DataReader->GotoIndex(1);
        }
        Global().Debug("TGridDataConverter.StartConvert Done");
    } catch (const EConnectionLost& lost) {
        // EndByLostConnection always throws, so the loss leaves as a new EConnectionLost that
        // carries the counts.
        HandleRecordError(lost.what());
        EndByLostConnection(lost, TLossPoint::BeforeStart);
    } catch (const std::exception& e) {
        HandleRecordError(e.what());
        // Rethrown with the same text, so the original exception type does not reach the caller.
        throw std::runtime_error(e.what());
    }
}

// For the last or a lone item (finalWork), AfterWork ends the run; otherwise Flush sends buffered
// rows and the run goes on into the next item. FItemWriterDone is set first so Finish does not end
// it again. Returns false only when ending fails and the failure handling rejects no rows.
bool TGridDataConverter::EndWriterUse(bool finalWork) {
    FItemWriterDone = true;
    if (!FStartedWriter) {
        return true;
    }
    TDataWriter& writer = *FStartedWriter;
    // Sent before the last rows go out, so the writer knows how many more rejects fit.
    TellRejectLimit(writer);
    try {
        if (finalWork) {
            Global().Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
            // Cleared before AfterWork, so a throwing AfterWork leaves no run for Finish or
            // EndPendingWriter to end again.
            FStartedWriter = nullptr;
            writer.AfterWork();
        } else {
            Global().Debug("TGridDataConverter.EndConvert DataWriter.Flush");
            writer.Flush();
        }
    } catch (const EConnectionLost& lost) {
        EndByLostConnection(lost, TLossPoint::AtEnd);
    } catch (const std::exception& e) {
        return HandleWriterEndFailure(writer, e) > 0;
    }
    ForgetSentRecords(writer);
    return true;
}

// Only batching writers are asked which rows failed. If held-back records were added, they come
// off ConvertedRows. With no rejected rows the error itself is recorded and WriterFailed set;
// otherwise the rejected count comes off ConvertedRows and is returned. Example: 500 converted
// with 3 rejected gives 497.
std::int64_t TGridDataConverter::HandleWriterEndFailure(TDataWriter& writer, const std::exception& error) {
    const std::int64_t withheldBefore = FWithheld;
    const std::int64_t rejected = writer.IsBatchMode() ? RejectGroupRows(writer, error, false) : 0;
    if (FWithheld > withheldBefore) {
        // Groups of 100 would have passed the error limit while records were still coming: the
        // loop would have stopped there, with its message.
        Status.ConvertedRows = std::max<std::int64_t>(0, Status.ConvertedRows - (FWithheld - withheldBefore));
        ShouldStop();
    }
    ForgetSentRecords(writer);
    if (rejected <= 0) {
        // Recorded, not raised: the item still ends normally, but it did not fully succeed.
        HandleRecordError(error.what());
        Status.WriterFailed = true;
        return 0;
    }
    Status.ConvertedRows = std::max<std::int64_t>(0, Status.ConvertedRows - rejected);
    return rejected;
}

// Returns the number of rows counted as errors, 0 when the writer names none. When each failed
// index lies in the copied group, every row is reported with its own position and values. If not,
// only the writer's count and its text of the failed rows are used.
std::int64_t TGridDataConverter::RejectGroupRows(TDataWriter& writer, const std::exception& error,
                                                 bool atRecord) {
    const std::vector<TFailedRowInfo> rows = writer.GetFailedRowDetails();
    FWithheld += writer.WithheldRowCount();
    if (GroupRecordsKnown(rows)) {
        bool toFile = FBadFileReady && BadFileCreator;
        std::string unfiled;
        int group = -1;
        // At least 1 to keep the division defined. With 100 rows per statement, indexes 5, 42 and
        // 130 fall in groups 0, 0 and 1, so the first two are logged together.
        const int statementRows = std::max(1, writer.StatementRows());
        for (const TFailedRowInfo& row : rows) {
            // Rows no bad-row file takes are logged per statement group, as groups sent one by one
            // would log them.
            if (row.Index / statementRows != group) {
                if (!unfiled.empty()) {
                    Global().Error("Rejected rows:" + unfiled);
                    unfiled.clear();
                }
                group = row.Index / statementRows;
            }
            const TGroupRecord& record = FGroupRecords[static_cast<std::size_t>(row.Index)];
            // The writer's own message for the row when it gave one, else the exception's text.
            const std::string message = row.Message.empty() ? std::string(error.what()) : row.Message;
            if (!row.Note.empty()) {
                Global().Error(row.Note);
            }
            LogWriteFailure(record.Position, message);
            ++Status.ErrorRows;
            if (toFile) {
                try {
                    BadFileCreator->AddRecord(record.Fields);
                } catch (const std::exception& e) {
                    Global().Error(std::string("Write bad file error: ") + e.what());
                    // After the first failure to file, the remaining rows are collected for the
                    // log only.
                    toFile = false;
                }
            }
            if (!toFile) {
                unfiled += "\r\n" + Trim(record.Position) + ": " + CsvLine(record.Fields);
            }
            HandleDataError(
                WriteErrorText(record.Position, static_cast<int>(record.Fields.size()),
                               [&record](int i) { return record.Fields[static_cast<std::size_t>(i)]; }),
                message);
        }
        if (!unfiled.empty()) {
            // No bad-row file can take them: the rows go to the log so they are not lost.
            Global().Error("Rejected rows:" + unfiled);
        }
        return static_cast<std::int64_t>(rows.size());
    }
    // The writer cannot say which of the group's rows failed: its value lists are kept instead.
    const int count = writer.GetFailedRowCount();
    if (count <= 0) {
        return 0;
    }
    // atRecord means the Write of the reader's current record failed, so its position and values
    // are reported. Otherwise the end-of-data text with the count is used.
    if (atRecord) {
        LogWriteFailure(DataReader->PositionText(), error.what());
    }
    Status.ErrorRows += count;
    FileRejectedText(writer.GetFailedRows());
    if (atRecord) {
        HandleDataError(WriteErrorText(DataReader->PositionText(), FieldCount,
                                       [this](int i) { return DataReader->ColumnValue(i); }),
                        error.what());
    } else {
        HandleDataError("Write Data Error, at: end of data, Rows rejected: " + std::to_string(count),
                        error.what());
    }
    return count;
}

// True only when the writer named at least one row and each index lies inside the tracked group.
// With FGroupCount 3, any index of 3 or more gives false.
bool TGridDataConverter::GroupRecordsKnown(const std::vector<TFailedRowInfo>& rows) const {
    if (rows.empty() || !FGroupKnown) {
        return false;
    }
    return std::all_of(rows.begin(), rows.end(), [this](const TFailedRowInfo& row) {
        return row.Index >= 0 && static_cast<std::size_t>(row.Index) < FGroupCount;
    });
}

// Called before each batched Write, while PendingRowCount still excludes this record. Zero starts
// a new group at slot 0. A count that differs from the copies kept means the group holds rows
// never copied, so tracking stops until the writer empties. Slots are overwritten, and the vector
// grows only for a group larger than any before.
void TGridDataConverter::RememberRecord() {
    const int pending = DataWriter->PendingRowCount();
    if (pending == 0) {
        FGroupCount = 0;
        FGroupKnown = true;
    } else if (static_cast<std::size_t>(pending) != FGroupCount) {
        // Rows the loop did not see are in the group: its rows cannot be told apart any more.
        FGroupKnown = false;
    }
    if (!FGroupKnown) {
        return;
    }
    if (FGroupRecords.size() <= FGroupCount) {
        FGroupRecords.emplace_back();
    }
    TGroupRecord& record = FGroupRecords[FGroupCount++];
    record.Position = DataReader->PositionText();
    record.Fields.resize(static_cast<std::size_t>(FieldCount));
    for (int i = 0; i < FieldCount; ++i) {
        record.Fields[static_cast<std::size_t>(i)].assign(DataReader->ColumnValue(i));
    }
}

// Drops the first count copies, which the writer has sent. With FGroupCount 5 and count 2, slots 2
// to 4 move to 0 to 2 and FGroupCount becomes 3. A count of 5 or more empties the group.
void TGridDataConverter::DropSentRecords(int count) {
    if (count <= 0) {
        return;
    }
    if (static_cast<std::size_t>(count) >= FGroupCount) {
        FGroupCount = 0;
        return;
    }
    std::rotate(FGroupRecords.begin(), FGroupRecords.begin() + count,
                FGroupRecords.begin() + static_cast<std::ptrdiff_t>(FGroupCount));
    FGroupCount -= static_cast<std::size_t>(count);
}

void TGridDataConverter::TellRejectLimit(TDataWriter& writer) {
    // -1 when there is no limit. Otherwise the errors still allowed: MaxErrors 10 with 7 error
    // rows gives 3, never below 0.
    writer.SetRejectLimit(MaxErrors > 0 ? std::max<long long>(0, MaxErrors - Status.ErrorRows) : -1);
}

// Before a record's own read or set error is counted, a batching writer holding at least one full
// statement of rows sends them. Rows it refuses are filed; any other failure is rethrown. Returns
// true when this pushed the errors past the limit. The failing record is then counted as withheld,
// not as an error, and the caller skips its report.
bool TGridDataConverter::SettleBeforeRecordError() {
    if (!DataWriter || !DataWriter->IsBatchMode() || DataWriter->PendingRowCount() == 0 ||
        DataWriter->PendingRowCount() < DataWriter->StatementRows()) {
        return false;
    }
    const int before = DataWriter->PendingRowCount();
    TellRejectLimit(*DataWriter);
    try {
        DataWriter->SettleGroups();
    } catch (const std::exception& e) {
        if (RejectGroupRows(*DataWriter, e, false) <= 0) {
            throw;
        }
    }
    // Rows sent during settling are those pending before minus those still pending: 100 before and
    // 0 after drops all 100 copies.
    DropSentRecords(before - DataWriter->PendingRowCount());
    ForgetSentRecords(*DataWriter);
    if (MaxErrors > 0 && Status.ErrorRows > MaxErrors) {
        ++FWithheld;
        return true;
    }
    return false;
}

// Once the writer holds nothing, the copies are stale, so the group is emptied and tracking
// resumes.
void TGridDataConverter::ForgetSentRecords(const TDataWriter& writer) {
    if (writer.PendingRowCount() == 0) {
        FGroupCount = 0;
        FGroupKnown = true;
    }
}

// Empty text does nothing. If the bad-row file fails, the error is logged and the text goes to the
// log.
void TGridDataConverter::FileRejectedText(const std::string& rows) {
    if (rows.empty()) {
        return;
    }
    if (FBadFileReady && BadFileCreator) {
        try {
            BadFileCreator->AddText(rows);
            return;
        } catch (const std::exception& e) {
            Global().Error(std::string("Write bad file error: ") + e.what());
        }
    }
    // No bad-row file can take them: the rows go to the log so they are not lost.
    Global().Error("Rejected rows:" + rows);
}

void TGridDataConverter::LogWriteFailure(const std::string& position, const std::string& message) {
    // Every failure is debug-logged while fewer than 20 error rows are counted (the count rises
    // after this call), then one note follows. FErrorCountNoted resets in StartConvert.
    if (Status.ErrorRows < 20) {
        Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + position + ": " + message);
    } else if (!FErrorCountNoted) {
        FErrorCountNoted = true;
        Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    }
}

void TGridDataConverter::EndConvert() {
    const TSetPosition position = SetPositionOf(ConvertItem);
    // A writer failing here is already recorded; the item still ends with its counts, because
    // the rows sent before the failure stay in the destination.
    const bool writerEnded = EndWriterUse(!position.InSet || position.Last);
    Global().Debug("TGridDataConverter.EndConvert Done");
    TellRecordsNotProcessed();
    if (BadFileCreator && BadFileCreator->HasBadRows()) {
        HandleRecordError("Please see the Bad File: " + BadFileCreator->FileName() + ".");
    }
    // With the writer ended, no stop and no error rows, the total is set to the converted count: a
    // reader count of 1000 with 998 converted becomes 998.
    if (writerEnded && !IsStopped() && Status.ErrorRows == 0 && Status.ConvertedRows != Status.TotalRows) {
        Status.TotalRows = Status.ConvertedRows;
    }
    Status.Finish();
}

void TGridDataConverter::Finish() {
    if (FStartedWriter && !FItemWriterDone) {
        // The item ended by an exception: its buffered rows are sent (and the writer's run ended
        // when nothing else of it follows) before the bad-row file closes.
        const TSetPosition position = SetPositionOf(ConvertItem);
        try {
            EndWriterUse(!position.InSet || position.Last);
        } catch (const std::exception& e) {
            Global().Error(std::string("TGridDataConverter.Finish: ") + e.what());
        }
    }
    // Set after the run has ended, so no later rejects are filed into the bad-row file that closes
    // next.
    FItemWriterDone = true;
    FBadFileReady = false;
    // Null when Init failed before reaching them.
    if (BadFileCreator) {
        BadFileCreator->Finish();
    }
    if (DataReader) {
        DataReader->Close();
    }
}

// Clears WriterFailed, ends any open run and resets the item's set. Returns the rows rejected at
// that end.
std::int64_t TGridDataConverter::FinishSet() {
    Status.WriterFailed = false;
    const std::int64_t rejected = EndPendingWriter();
    if (ConvertItem) {
        ConvertItem->ResetSet();
    }
    return rejected;
}

std::int64_t TGridDataConverter::EndPendingWriter() {
    if (!FStartedWriter) {
        return 0;
    }
    TDataWriter& writer = *FStartedWriter;
    // Cleared before AfterWork so the run is never ended twice. A failure in handling the end is
    // logged and sets WriterFailed, and the result is 0.
    FStartedWriter = nullptr;
    Global().Debug("TGridDataConverter.FinishSet DataWriter.AfterWork");
    try {
        writer.AfterWork();
        ForgetSentRecords(writer);
        return 0;
    } catch (const std::exception& e) {
        try {
            return HandleWriterEndFailure(writer, e);
        } catch (const std::exception& inner) {
            Global().Error(std::string("TGridDataConverter.FinishSet: ") + inner.what());
            Status.WriterFailed = true;
        }
    }
    return 0;
}

// With a known count, the result is TotalRows minus the reader's RecNo (or all of TotalRows when
// fromCurrent is false), floored at 0: 1000 at record 400 gives 600. Otherwise the reader is moved
// forward to the end, which leaves it unusable for converting. A read failure stops the count,
// sets exact false and returns what was counted.
std::int64_t TGridDataConverter::CountRecordsLeft(bool fromCurrent, bool& exact) {
    exact = true;
    std::int64_t count = 0;
    try {
        if (!DataReader->RowCountUncertain() && Status.TotalRows >= 0) {
            const std::int64_t done = fromCurrent ? DataReader->RecNo() : 0;
            return std::max<std::int64_t>(0, Status.TotalRows - done);
        }
        // The source cannot say: the rest is read (not written) to count it.
        if (fromCurrent) {
            DataReader->Next();
        }
        while (DataReader->HasNext()) {
            ++count;
            DataReader->Next();
        }
    } catch (const std::exception& e) {
        exact = false;
        Global().Error("Counting the records not processed stopped: " + std::string(e.what()));
    }
    return count;
}

void TGridDataConverter::EndByLostConnection(const EConnectionLost& lost, TLossPoint point) {
    // Always ends by throwing a new EConnectionLost with the summary message. handed is the
    // current record number at a record, the converted plus error rows at the end, and 0 before
    // the start.
    const bool atRecord = point == TLossPoint::AtRecord;
    FItemWriterDone = true;
    // Records handed to the writer so far (the current one included), each written, refused,
    // undecided or never sent.
    const std::int64_t handed = atRecord                     ? CurrentRecNo()
                                : point == TLossPoint::AtEnd ? Status.ConvertedRows + Status.ErrorRows
                                                             : 0;
    // The rows the writer answered before the loss are filed as usual.
    if (DataWriter && DataWriter->IsBatchMode()) {
        RejectGroupRows(*DataWriter, lost, false);
    }
    // The group that was being sent: the loop's copy of its records when it has one, else the
    // current record (a writer that sends each record alone).
    std::vector<TGroupRecord> group;
    if (DataWriter && DataWriter->IsBatchMode() && FGroupKnown) {
        group.assign(FGroupRecords.begin(), FGroupRecords.begin() + static_cast<std::ptrdiff_t>(FGroupCount));
    } else if (atRecord) {
        group.push_back({DataReader->PositionText(), {}});
    }
    FGroupCount = 0;
    FGroupKnown = true;
    const std::int64_t unknown = lost.UnknownRowCount;
    std::int64_t notProcessed = lost.UnsentRowCount;
    if (unknown > 0) {
        // FirstUnknownRow places the undecided rows in the group. With 2 and 3 unknown, copies 2
        // to 4 are named, but only if copy 4 exists.
        const auto at = static_cast<std::size_t>(std::max(0, lost.FirstUnknownRow));
        const auto last = at + static_cast<std::size_t>(unknown) - 1;
        std::string where;
        if (last < group.size()) {
            where = " (" + Trim(group[at].Position) + (last > at ? " to " + Trim(group[last].Position) : "") +
                    ")";
        }
        const std::string text = std::to_string(unknown) + " records with an unknown outcome" + where +
                                 ": the connection was lost before the server confirmed their transaction " +
                                 std::to_string(lost.TransactionId()) + "; select txid_status(" +
                                 std::to_string(lost.TransactionId()) + ") tells whether they were written.";
        Status.LastError = text;
        Status.Fire(Status.OnError);
        Global().Error(text);
    }
    bool exact = true;
    // At the end, no source records remain to count.
    if (point != TLossPoint::AtEnd) {
        notProcessed += CountRecordsLeft(atRecord, exact);
    }
    // Example: 500 handed, 4 error rows, 10 unknown and 6 unsent give 480.
    Status.ConvertedRows =
        std::max<std::int64_t>(0, handed - Status.ErrorRows - unknown - lost.UnsentRowCount);
    Status.Message =
        (exact ? "" : "At least ") + std::to_string(notProcessed) + " records not processed: " + lost.what();
    Global().Error(Status.Message);
    Status.Fire(Status.OnMessage);
    Stopped = true;
    throw EConnectionLost(Status.Message, lost.Reason(), lost.TransactionId());
}

// Runs only when the error limit was passed or the item was stopped. Example: 2 withheld and the
// reader on record 70 of a known 100 give 2 + 1 + 30 = 33 records.
void TGridDataConverter::TellRecordsNotProcessed() {
    const bool overLimit = MaxErrors > 0 && Status.ErrorRows > MaxErrors;
    if (!overLimit && !Stopped) {
        return;
    }
    // Records the writer held back after the group that passed the limit, the record the loop
    // stood on (unless it is one of those) and the rest of the source.
    std::int64_t left = FWithheld;
    bool exact = true;
    if (DataReader->HasNext()) {
        left += (FCurrentWithheld ? 0 : 1) + CountRecordsLeft(true, exact);
    }
    if (left <= 0) {
        return;
    }
    std::string reason = overLimit ? Trim(Status.Message) : std::string("Stopped");
    const std::string text =
        (exact ? "" : "At least ") + std::to_string(left) + " records not processed: " + reason;
    Status.LastError = text;
    Status.Fire(Status.OnError);
    Global().Error(text);
}

bool TGridDataConverter::HasNext() {
    return DataReader->HasNext();
}

// A source-stop error ends the item after reporting the records never reached: 1000 known rows
// stopped at RecNo 600 tell 400. Any other read error first settles a full group, else counts as a
// read error, and the loop goes on.
void TGridDataConverter::Next() {
    try {
        DataReader->Next();
    } catch (const ESourceStopError& e) {
        // Nothing further can be read: the item ends here, with this message. The records the
        // source counted at the start and the loop never got are told as not processed.
        HandleRecordError(e.what());
        if (!DataReader->RowCountUncertain() && Status.TotalRows > DataReader->RecNo()) {
            const std::string text = std::to_string(Status.TotalRows - DataReader->RecNo()) +
                                     " records not processed: " + e.what();
            Status.LastError = text;
            Status.Fire(Status.OnError);
            Global().Error(text);
        }
        throw;
    } catch (const std::exception& e) {
        if (SettleBeforeRecordError()) {
            // The record that failed to be read is the one the reader now stands on.
            FCurrentWithheld = true;
        } else {
            ReadError(e);
        }
    }
}

// NewRecord comes first. A failed read or set returns without Write, so that record is never sent.
void TGridDataConverter::ConvertOneRecord() {
    DataWriter->NewRecord();
    for (int i = 0; i < FieldCount; ++i) {
        // A view of the reader's record, which stays put until the next record is read.
        std::string_view value;
        try {
            value = DataReader->FilteredValue(i);
        } catch (const std::exception& e) {
            Global().Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" +
                           std::to_string(i) + ")");
            if (!SettleBeforeRecordError()) {
                ReadError(e);
            }
            return;
        }
        try {
            DataWriter->SetValue(i, value);
        } catch (const std::exception& e) {
            const std::string text(value);
            Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) +
                           ")");
            if (!SettleBeforeRecordError()) {
                SetValueError(i, text, e);
            }
            return;
        }
    }
    const bool batch = DataWriter->IsBatchMode();
    if (batch) {
        // Copied before Write, because Write may send the group, and a reject index can then point
        // at this record.
        RememberRecord();
        TellRejectLimit(*DataWriter);
    }
    try {
        DataWriter->Write();
    } catch (const EConnectionLost& lost) {
        EndByLostConnection(lost, TLossPoint::AtRecord);
    } catch (const std::exception& e) {
        WriteError(e);
    }
    if (batch) {
        // Once Write has sent everything, the copies are reset.
        ForgetSentRecords(*DataWriter);
    }
}

bool TGridDataConverter::IsTotalUncertain() {
    return DataReader->RowCountUncertain();
}

void TGridDataConverter::CalcTotalRows() {
    Status.TotalRows = DataReader->RowCount();
    Global().Debug("CalcTotalRows: " + std::to_string(Status.TotalRows));
}

std::int64_t TGridDataConverter::CurrentRecNo() {
    // The reader's RecNo less held-back records: 120 with 20 withheld gives 100. Without a reader
    // it is 0.
    return DataReader ? DataReader->RecNo() - FWithheld : 0;
}

void TGridDataConverter::ReadError(const std::exception& error) {
    // Counted and reported with the reader's position; the record is not filed.
    ++Status.ErrorRows;
    HandleDataError("Read Data Error, at: " + DataReader->PositionText(), error.what());
}

// Counts the error, files the current record and reports the column's index, name and value.
void TGridDataConverter::SetValueError(int index, const std::string& value, const std::exception& error) {
    ++Status.ErrorRows;
    FileCurrentRecord();
    HandleDataError("Set Value Error, at " + DataReader->PositionText() + ", Col: " + std::to_string(index) +
                        " [" + DataReader->ColumnName(index) + "]" + ", Value: " + value,
                    error.what());
}

void TGridDataConverter::FileCurrentRecord() {
    // When the bad-row file does not take the record, its values go to the log as one quoted line.
    if (BadFileCreator->AddCurrentRecord()) {
        return;
    }
    // No bad-row file can take it: the record goes to the log so it is not lost.
    std::vector<std::string> fields;
    for (int i = 0; i < FieldCount; ++i) {
        fields.emplace_back(DataReader->ColumnValue(i));
    }
    Global().Error("Rejected rows:\r\n" + Trim(DataReader->PositionText()) + ": " + CsvLine(fields));
}

// When a batching writer names rejected rows, those rows stand for the failure. Otherwise the
// current record alone is counted, filed and reported.
void TGridDataConverter::WriteError(const std::exception& error) {
    // A batching writer may reject several buffered records with one failing Write.
    if (DataWriter->IsBatchMode() && RejectGroupRows(*DataWriter, error, true) > 0) {
        return;
    }
    const std::string position = DataReader->PositionText();
    LogWriteFailure(position, error.what());
    ++Status.ErrorRows;
    FileCurrentRecord();
    HandleDataError(
        WriteErrorText(position, FieldCount, [this](int i) { return DataReader->ColumnValue(i); }),
        error.what());
}

} // namespace kestrin
