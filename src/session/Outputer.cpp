/*
 * Writes a run's lines to a log file and turns the record loop's status events into output.
 * TOutputer::Output appends each line to the log file and falls back to the program log while that
 * file fails. BindStatus points the five status events at the Show methods, which read Status only
 * when an event fires. The command-line outputer turns the events into log and console lines and
 * an optional progress monitor; the page outputer turns them into memo lines and its own monitor.
 */
#include "session/Outputer.h"

#include "app/Log.h"
#include "pgaccess/DBUtil.h"
#include "session/ConvertStatus.h"

namespace kestrin {

void TOutputer::Output(const std::string& line) {
    if (FileName.empty()) {
        return;
    }
    try {
        AppendLogLine(FileName, line);
        // A successful write clears the failure note, so a later failure of the same file is
        // reported again.
        FUnwritableFile.clear();
    } catch (const std::exception& e) {
        // A log that cannot be written (a full or read-only disk) must not end the run, nor lose
        // what it tells: its lines go to the program log while it cannot be written.
        if (FUnwritableFile != FileName) {
            FUnwritableFile = FileName;
            Global().Error(std::string("The log file cannot be written; its lines go to the program log: ") +
                           e.what());
        }
        Global().Info(line);
    }
}

void TConvertOutputer::BindStatus() {
    // Without a status nothing is bound, and the events keep whatever handlers they had.
    if (!Status) {
        return;
    }
    Status->OnError = [this](TConvertStatus&) { ShowError(); };
    Status->OnMessage = [this](TConvertStatus&) { ShowStopMessage(); };
    Status->OnStart = [this](TConvertStatus&) { ShowStart(); };
    Status->OnEnd = [this](TConvertStatus&) { ShowEnd(); };
    Status->OnProgress = [this](TConvertStatus&) { ShowProgress(); };
}

void TLogConvertOutputer::OutputError(const std::string& line) {
    Output(line);
    // Error lines also go to the console callback when it is set; ordinary lines go only to the
    // log.
    if (ConsoleLine) {
        ConsoleLine(line);
    }
}

void TLogConvertOutputer::OutputSummary(const std::string& line) {
    Output(line);
    if (ConsoleLine) {
        ConsoleLine(line);
    }
}

void TLogConvertOutputer::ShowError() {
    OutputError(Status->LastError);
}

void TLogConvertOutputer::ShowStopMessage() {
    OutputError(Status->Message);
}

void TLogConvertOutputer::ShowStart() {
    if (Progress) {
        Progress->StartNow();
        Progress->SetTotal(Status->TotalRows);
        // The interval follows the total: 5,000 records show every 50th count. Without a monitor
        // the start is not shown at all.
        Progress->SetUpdateInterval(TProgressMonitor::UpdateIntervalFor(Status->TotalRows));
        Progress->SetProgress(0);
    }
}

void TLogConvertOutputer::ShowProgress() {
    if (Progress) {
        Progress->SetProgress(Status->ConvertedRows);
    }
}

void TLogConvertOutputer::ShowEnd() {
    if (Progress) {
        Progress->SetTotal(Status->TotalRows);
        Progress->SetFinal(Status->ConvertedRows);
    }
    // The source and destination lines are written only when both are known.
    if (!Status->SourceDesc.empty() && !Status->DestDesc.empty()) {
        Output(Status->SourceDesc);
        Output(Status->DestDesc);
    }
    Output(RecordsLine(*Status));
}

std::string TLogConvertOutputer::RecordsLine(const TConvertStatus& status) {
    std::string line = std::to_string(status.ConvertedRows) + " records" +
                       "    Elapsed: " + FormatElapsed(status.ElapsedMs());
    // Example: 98 converted and 2 failed gives "98 records    Elapsed: " + elapsed + ".  2 rows
    // can not convert.".
    if (status.ErrorRows > 0) {
        line += ".  " + std::to_string(status.ErrorRows) + " rows can not convert.";
    }
    return line;
}

void TProgressConvertOutputer::Output(const std::string& line) {
    if (MemoLine) {
        MemoLine(line);
    }
    // The memo gets the line before the log file does, so it shows even when the file cannot be
    // written.
    TConvertOutputer::Output(line);
}

void TProgressConvertOutputer::Clear() {
    if (MemoClear) {
        MemoClear();
    }
    FMonitor.Reset();
}

void TProgressConvertOutputer::ShowError() {
    Output(Status->LastError);
}

void TProgressConvertOutputer::ShowStart() {
    FMonitor.StartNow();
    FMonitor.SetTotal(Status->TotalRows);
    FMonitor.SetUpdateInterval(TProgressMonitor::UpdateIntervalFor(Status->TotalRows));
    FMonitor.SetProgress(0);
}

void TProgressConvertOutputer::ShowProgress() {
    FMonitor.SetProgress(Status->ConvertedRows);
}

void TProgressConvertOutputer::ShowEnd() {
    FMonitor.SetTotal(Status->TotalRows);
    FMonitor.SetFinal(Status->ConvertedRows);
    // The page joins the count, the elapsed time, the descriptions and the failures into one line,
    // which is both the monitor's status and an output line.
    std::string text = std::to_string(Status->ConvertedRows) + " records" +
                       ",    Elapsed: " + FormatElapsed(Status->ElapsedMs());
    if (!Status->SourceDesc.empty() && !Status->DestDesc.empty()) {
        text += ".    " + Status->SourceDesc + ",    " + Status->DestDesc;
    }
    text += ".    ";
    if (Status->ErrorRows > 0) {
        text += std::to_string(Status->ErrorRows) + " rows can not convert.";
    }
    FMonitor.ShowStatus(text);
    Output(text);
    // A last error puts a pointer to the log ahead of the stop message. The message line changes
    // only when there is text, so an earlier message stays otherwise.
    std::string message = Status->LastError.empty() ? std::string() : "Error, please see log.    ";
    message += Status->Message;
    if (!message.empty()) {
        FMonitor.SetMessage(message);
    }
}

} // namespace kestrin
