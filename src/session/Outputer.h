#pragma once
// Where a session run reports: lines for the log file (and the window's memo), and the record
// loop's status events.

#include "session/ProgressMonitor.h"

#include <functional>
#include <string>

namespace kestrin {

class TConvertStatus;

/// Prints the lines of a run; with a `FileName` every line is appended to that log file.
class TOutputer {
public:
    virtual ~TOutputer() = default;

    /// Log file; empty keeps no log on disk.
    std::string FileName;

    virtual void BindStatus() = 0;
    virtual void Clear() {}
    virtual void Output(const std::string& line);
    /// A line that tells of a failure. Like any line here; an outputer may show it elsewhere too.
    virtual void OutputError(const std::string& line) { Output(line); }
    /// A line of a run's closing summary (the record total, the summary of several items).
    virtual void OutputSummary(const std::string& line) { Output(line); }

private:
    /// The log file that could not be written: its lines go to the program log instead.
    std::string FUnwritableFile;
};

/// An outputer that follows the record loop's status through its events.
class TConvertOutputer : public TOutputer {
public:
    /// The converter's status, set before each run (borrowed).
    TConvertStatus* Status = nullptr;

    /// Binds the five events of `Status` to the Show operations.
    void BindStatus() override;

protected:
    virtual void ShowError() = 0;
    virtual void ShowStopMessage() = 0;
    virtual void ShowStart() = 0;
    virtual void ShowEnd() = 0;
    virtual void ShowProgress() = 0;
};

/// The command-line outputer: errors, the stop message and the end lines.
class TLogConvertOutputer : public TConvertOutputer {
public:
    /// Also receives the error and summary lines (standard error of a run that keeps no log
    /// file); unset for none.
    std::function<void(const std::string&)> ConsoleLine;
    /// Follows the record count while an item runs (borrowed; null for none).
    TProgressMonitor* Progress = nullptr;

    void OutputError(const std::string& line) override;
    void OutputSummary(const std::string& line) override;
    /// converted + " records    Elapsed: " + elapsed, and ".  " + errors + " rows can not
    /// convert." when records failed.
    static std::string RecordsLine(const TConvertStatus& status);

protected:
    void ShowError() override;
    void ShowStopMessage() override;
    void ShowStart() override;
    void ShowEnd() override;
    void ShowProgress() override;
};

/// The execution page's outputer: lines go to the page's memo (and the log file), the status
/// events drive a progress monitor.
class TProgressConvertOutputer : public TConvertOutputer {
public:
    /// Receives every output line for the memo; set by the page.
    std::function<void(const std::string&)> MemoLine;
    /// Empties the memo; set by the page.
    std::function<void()> MemoClear;

    TGUIProgressMonitor& Monitor() { return FMonitor; }

    /// Adds the line to the memo, then appends it to the log file.
    void Output(const std::string& line) override;
    /// Empties the memo and resets the monitor.
    void Clear() override;

protected:
    void ShowError() override;
    void ShowStopMessage() override {}
    void ShowStart() override;
    void ShowEnd() override;
    void ShowProgress() override;

private:
    TGUIProgressMonitor FMonitor;
};

} // namespace kestrin
