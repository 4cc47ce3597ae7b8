#pragma once
// Runs a conversion session item by item and reports through the outputer, the converter's
// status events and an optional per-item batch outputer.

#include "session/IterativeConverter.h"
#include "session/SessionExecutor.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

namespace kestrin {

class TBatchOutputer;
class TConvertSession;

/// Serves the execution page and the command line alike. A failing item is reported and the next
/// one follows; the converter and its status are reused for every item and run.
class TConvertSessionExecutor : public TSessionExecutor {
public:
    TConvertSessionExecutor();
    ~TConvertSessionExecutor() override;

    /// Items of the current run.
    int ItemCount = 0;
    /// Records converted by the items of the current run.
    int64_t TotalRecords = 0;

    /// The session must be a TConvertSession; its item is handed to the converter.
    void SetSession(TTaskSession& session) override;
    /// Borrowed; null for none.
    void SetBatchOutputer(TBatchOutputer* batchOutputer) { FBatchOutputer = batchOutputer; }
    /// Runs every item; false when the run ended by an exception (reported in the output).
    bool Execute() override;
    /// The current item ends before its next record, and no further item starts.
    void Stop() override;
    /// Visits the items, reports each, then the totals and, for several items, the summary.
    virtual void Convert();

    TGridDataConverter& Converter() { return FConverter; }
    bool Stopping() const { return FStopping; }

    /// Whether an error message says that the data file is held by another program.
    static bool IsFileInUseMessage(const std::string& message);

protected:
    /// Sends the line to the outputer and to the debug log.
    void Output(const std::string& line);
    /// The same for a line that tells of a failure.
    void OutputError(const std::string& line);
    /// The same for a line of the closing summary.
    void OutputSummary(const std::string& line);
    void ReportFailure(const std::exception& error, const std::string& where);
    /// Tells the batch outputer how the current item ended.
    void ReportItemStatus(const std::string& status);
    /// In the window run, keeps the session being run as "recent." + extension in the user data
    /// folder for error reports; never fails the run.
    void DumpRecentSession();
    /// True when the outputer's log file is the source file of an item: the run must not start.
    /// The refusal is told by the outputer without its file, the batch outputer and the log.
    bool LogFileIsASource();

private:
    /// How the item that ran the record loop last was reported.
    struct TItemReport {
        /// Its full source name (as in the failed and succeeded lists); empty for none.
        std::string Name;
        std::string SourceName;
        std::string DestName;
        std::string Status;
        int64_t Records = 0;
    };

    TConvertSession& Session() const;

    TGridDataConverter FConverter;
    TConvertSession* FConvertSession = nullptr;
    TBatchOutputer* FBatchOutputer = nullptr;
    /// Stop may be called from another thread than the one running Execute.
    std::atomic<bool> FStopping = false;
};

} // namespace kestrin
