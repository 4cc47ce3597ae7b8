/*
 * Runs a conversion session's items one after another through one reused converter. Each item is
 * reported to the outputer, the debug log and an optional batch outputer. SetSession must come
 * first, because it ties the converter to the session's convert item and Session throws without
 * it. Execute resets the stop flag and counters, dumps the session in window mode, drops a folder
 * session's own log file, refuses a log file that is a source, then calls Convert. Convert sorts
 * every item into succeeded or failed, ends the set's writer, charges rows the writer rejected to
 * the last converting item, prints totals and hands the succeeded names back to the session.
 */
#include "session/ConvertSessionExecutor.h"

#include "app/App.h"
#include "app/Log.h"
#include "app/UserFolders.h"
#include "platform/Folders.h"
#include "platform/TextConv.h"
#include "session/BatchOutputer.h"
#include "session/ConvertOptions.h"
#include "session/ConvertSession.h"
#include "session/Outputer.h"
#include "session/SourceSetOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kestrin {

TConvertSessionExecutor::TConvertSessionExecutor() {
    // The converter holds a pointer to the same atomic flag that Stop and Execute set.
    FConverter.RunStopRequest = &FStopping;
}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TTaskSession& session) {
    // The type is checked before anything is stored, so a wrong session leaves the executor
    // unchanged.
    auto* convertSession = dynamic_cast<TConvertSession*>(&session);
    if (!convertSession) {
        throw std::invalid_argument("TConvertSessionExecutor: the session is not a conversion session");
    }
    TSessionExecutor::SetSession(session);
    FConvertSession = convertSession;
    // The convert item is borrowed, so the session has to outlive any run with this executor.
    FConverter.ConvertItem = &convertSession->ConvertItem();
}

TConvertSession& TConvertSessionExecutor::Session() const {
    if (!FConvertSession) {
        throw std::logic_error("TConvertSessionExecutor: no session");
    }
    return *FConvertSession;
}

// The outputer is optional, and every line always reaches the debug log. The two methods below do
// the same for error and summary lines.
void TConvertSessionExecutor::Output(const std::string& line) {
    if (FOutputer) {
        FOutputer->Output(line);
    }
    Global().Debug(line);
}

void TConvertSessionExecutor::OutputError(const std::string& line) {
    if (FOutputer) {
        FOutputer->OutputError(line);
    }
    Global().Debug(line);
}

void TConvertSessionExecutor::OutputSummary(const std::string& line) {
    if (FOutputer) {
        FOutputer->OutputSummary(line);
    }
    Global().Debug(line);
}

bool TConvertSessionExecutor::Execute() {
    // A stop requested while no run was under way is not meant for this run.
    FStopping = false;
    // Cleared before anything can fail, so a run that throws early reports zero failed items.
    FailedItemCount = 0;
    DumpRecentSession();
    bool result = false;
    // This is null both without an outputer and with one of another type. Status binding is then
    // skipped.
    auto* convertOutputer = dynamic_cast<TConvertOutputer*>(FOutputer);
    try {
        // A folder session's log file among its data is no item of it.
        if (FOutputer && !FOutputer->FileName.empty()) {
            // This runs before ItemCount is read, so the count already excludes the log file.
            Session().SkipOwnFile(FOutputer->FileName);
        }
        ItemCount = Session().ItemCount();
        if (FBatchOutputer) {
            FBatchOutputer->StartBatch();
            FBatchOutputer->SetItemTotal(ItemCount);
        }
        // Checked before the first line goes to the log file.
        if (!LogFileIsASource()) {
            if (convertOutputer) {
                convertOutputer->Status = &FConverter.Status;
                convertOutputer->BindStatus();
            }
            Convert();
            result = true;
        }
    } catch (const std::exception& e) {
        // Writing the error can itself throw. That second error is only logged, and the first is
        // still logged below.
        try {
            if (FOutputer) {
                FOutputer->OutputError(e.what());
            }
        } catch (const std::exception& outputError) {
            Global().Error(std::string("In TConvertSessionExecutor.Execute, ") + outputError.what());
        }
        Global().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
    }
    // The status must not call into an outputer that may go before the converter does.
    FConverter.Status.ClearEvents();
    if (TApp::IsGUIMode()) {
        TApp::Instance().ReportConvertErrors();
    }
    return result;
}

bool TConvertSessionExecutor::LogFileIsASource() {
    if (!FOutputer || FOutputer->FileName.empty() || !Session().IsItemSourceFile(FOutputer->FileName)) {
        return false;
    }
    const std::string message = "Log File can not set to Source Data File.";
    // Told everywhere but in that file, which is left as it is.
    const std::string fileName = FOutputer->FileName;
    // With the file name cleared the message goes to the outputer's other targets. The name is
    // restored on both the normal and the throwing path.
    FOutputer->FileName.clear();
    try {
        FOutputer->Output(message);
    } catch (...) {
        FOutputer->FileName = fileName;
        throw;
    }
    FOutputer->FileName = fileName;
    if (FBatchOutputer) {
        FBatchOutputer->ShowBatchMessage(message);
    }
    Global().Error("In TConvertSessionExecutor.Execute, " + message + " " + fileName);
    AppendToUserErrorLog("[error]\t" + message + " " + fileName);
    return true;
}

void TConvertSessionExecutor::Convert() {
    TConvertSession& session = Session();
    TConvertStatus& status = FConverter.Status;
    const std::string noun = TConvertTypeOptions::GetItemNoun(session.ConvertTypeOptions().SourceType);
    TotalRecords = 0;
    std::vector<std::string> failed;
    std::vector<std::string> succeeded;
    // The item that ran the record loop last: rows its writer still held are its rows.
    TItemReport last;
    Output("Start Convert");

    // The index lives outside the loop, so after a stop it still counts the items visited.
    int i = 0;
    try {
        // The stop flag is checked before each item, so a stop ends the run between items.
        for (; i < ItemCount && !FStopping; ++i) {
            std::string name;
            try {
                session.ConfigOne(i);
                name = session.SourceSetOptions().SourceOptions().GetSourceName();
            } catch (const std::exception& e) {
                ReportFailure(e, "ConvertSession.ConfigOne(" + std::to_string(i) + ")");
                // ConfigOne may throw before a name was read. Item 3 is then listed as "Item on
                // index: 3", and it adds no records.
                failed.push_back(name.empty() ? "Item on index: " + std::to_string(i) : name);
                continue;
            }
            // No counts of an earlier item may be taken for this one.
            status.ConvertedRows = 0;
            status.ErrorRows = 0;
            status.WriterFailed = false;
            // When CanConvert is false the record loop is skipped, but AfterConvertOne still runs
            // and the item is counted as Partly.
            const bool converts = session.CanConvert();
            if (converts) {
                // The last item is recorded as "Failed" before the loop runs, so a throw leaves
                // that status.
                last = {name, session.GetItemSourceName(), session.GetItemDestName(), "Failed", 0};
                try {
                    FConverter.Execute();
                } catch (const std::exception& e) {
                    const std::string reason = FConverter.StepName.empty() ? e.what() : FConverter.StepName;
                    Global().Debug("MaybeExceptReason: " + reason +
                                   " , DataIndex: " + std::to_string(FConverter.RecordIndex) + ". ");
                    ReportFailure(e, "GridDataConverter.Execute");
                    // Rows sent before the failure stay in the destination: they are told and
                    // counted.
                    if (status.ConvertedRows > 0 || status.ErrorRows > 0) {
                        Output(TLogConvertOutputer::RecordsLine(status));
                    }
                    // A failed item's rows still count in TotalRecords. The continue then skips
                    // AfterConvertOne for it.
                    TotalRecords += status.ConvertedRows;
                    last.Records = status.ConvertedRows;
                    failed.push_back(name);
                    continue;
                }
            }
            try {
                session.AfterConvertOne(i);
            } catch (const std::exception& e) {
                // A failing follow-up is only logged and does not change how the item is rated.
                Global().Debug("ConvertSession.AfterConvertOne(" + std::to_string(i) + "): " + e.what());
            }
            TotalRecords += status.ConvertedRows;
            // An item whose record loop was skipped converted nothing from its source, so it
            // does not count as done (its source must stay where it is).
            const bool partly =
                !converts || FConverter.IsStopped() || status.ErrorRows > 0 || status.WriterFailed;
            const std::string itemStatus = partly ? "Partly" : "Success";
            (partly ? failed : succeeded).push_back(name);
            ReportItemStatus(itemStatus);
            if (converts) {
                last.Status = itemStatus;
                last.Records = status.ConvertedRows;
            }
        }
    } catch (...) {
        // A set's writer still started must end its work, whatever ended the run, and a stop
        // request must not carry over into the next run.
        FConverter.FinishSet();
        FStopping = false;
        throw;
    }
    // A failure ending a set's writer (rows rejected then included) belongs to the last item
    // that converted.
    const int64_t rejected = FConverter.FinishSet();
    if ((rejected > 0 || status.WriterFailed) && !last.Name.empty()) {
        TotalRecords = std::max<int64_t>(0, TotalRecords - rejected);
        last.Records = std::max<int64_t>(0, last.Records - rejected);
        // Only when the last succeeded entry is that same item. A last item already in failed
        // stays put.
        if (!succeeded.empty() && succeeded.back() == last.Name) {
            failed.push_back(succeeded.back());
            succeeded.pop_back();
        }
        if (last.Status != "Failed") {
            last.Status = "Partly";
            if (FBatchOutputer) {
                FBatchOutputer->ReviseItem(last.SourceName, last.Status, last.Records, last.DestName);
            }
        }
    }
    FStopping = false;

    FailedItemCount = static_cast<int>(failed.size());
    OutputSummary("Total Convert Records: " + std::to_string(TotalRecords));
    Output("End Convert");
    if (ItemCount > 1) {
        // Five items stopped during the third, with one failed, report Converted 3, Succeeded 2
        // and Failed (partly) 1. Partly items count as failed.
        const int visited = i;
        const int failedCount = static_cast<int>(failed.size());
        OutputSummary("Total " + std::to_string(ItemCount) + " " + noun);
        OutputSummary("Converted " + std::to_string(visited) + " " + noun);
        OutputSummary("Succeeded " + std::to_string(visited - failedCount) + " " + noun);
        OutputSummary("Failed (partly) " + std::to_string(failedCount) + " " + noun);
        if (failedCount > 0) {
            OutputSummary("Failed (partly) " + noun + ":");
            for (const auto& name : failed) {
                OutputSummary(name);
            }
        }
    }
    if (FBatchOutputer) {
        FBatchOutputer->FinishBatch(TotalRecords);
    }
    // Only fully successful items are passed on, never Partly or Failed ones.
    session.AfterConvertAll(succeeded);
}

bool TConvertSessionExecutor::IsFileInUseMessage(const std::string& message) {
    const std::string text = Trim(message);
    // The trimmed text has to match exactly, with no prefix or suffix.
    if (text == "I/O error 32") {
        return true;
    }
    // Where a file can be held by another program here: the open or the read of the data file
    // fails with the system's "busy" or lock-held texts.
    if (!text.starts_with("Cannot open file ") && !text.starts_with("Cannot read file ")) {
        return false;
    }
    // A match is by suffix against the system's own texts, e.g. "Cannot open file x: " followed by
    // strerror(EBUSY). Texts from another locale or platform wording may not match.
    for (const int error : {EBUSY, ETXTBSY, EAGAIN}) {
        if (text.ends_with(std::strerror(error))) {
            return true;
        }
    }
    return false;
}

void TConvertSessionExecutor::ReportFailure(const std::exception& error, const std::string& where) {
    const std::string message = error.what();
    OutputError("Convert Failed");
    OutputError("ConvertSessionExecutor.Convert " + where + " Exception");
    OutputError(message);
    // The hint is added only after the three error lines, and only for an in-use message.
    if (IsFileInUseMessage(message)) {
        OutputError("Please close data file if it is opened in other application.");
    }
    ReportItemStatus("Failed");
    Global().Error("In " + where + ", " + message);
}

void TConvertSessionExecutor::ReportItemStatus(const std::string& status) {
    if (!FBatchOutputer) {
        return;
    }
    TConvertSession& session = Session();
    FBatchOutputer->SetCurrentItem(session.GetItemSourceName());
    FBatchOutputer->SetItemStatus(status);
    // A failed item gets no record count, so rows from an earlier item are not shown for it.
    if (status != "Failed") {
        FBatchOutputer->SetItemRecords(FConverter.Status.ConvertedRows);
    }
    FBatchOutputer->SetItemDest(session.GetItemDestName());
}

void TConvertSessionExecutor::Stop() {
    // The flag is set before the converter is told to stop, so the loop cannot start another item
    // meanwhile.
    FStopping = true;
    FConverter.Stop();
    Output("Stopped");
}

void TConvertSessionExecutor::DumpRecentSession() {
    if (!TApp::IsGUIMode()) {
        return;
    }
    try {
        TConvertSession& session = Session();
        const std::string path = GetUserDataFolder("Kestrin") + "recent." + session.DefaultExt;
        try {
            // The newline-only file replaces any earlier dump, so SaveModels' read-modify-write
            // starts from no old keys.
            WriteFileAtomically(path, "\n");
        } catch (const std::exception& e) {
            Global().Debug("Cannot create template session file \"" + path + "\": " + e.what());
            return;
        }
        session.SaveModels(path);
        // The whole dumped file is copied to the debug log. Any failure here is swallowed so the
        // run goes on.
        Global().Debug(ReadWholeFile(path));
    } catch (const std::exception& e) {
        Global().Debug(std::string("Cannot dump session file: ") + e.what());
    }
}

} // namespace kestrin
