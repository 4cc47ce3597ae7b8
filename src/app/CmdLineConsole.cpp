/*
 * Decides what the unattended run writes to standard error. Without a log file, an appender is
 * attached to the command-line logger that rewrites its error lines for the console. A progress
 * monitor is made when the "progress" parameter, or the default of terminal and no log file, asks
 * for one. Attach passes both to log outputers, and the destructor detaches the appender and
 * resets the progress line.
 */
#include "app/CmdLineConsole.h"

#include "app/Settings.h"
#include "session/Outputer.h"

namespace kestrin {

namespace {

/// Error lines of a logger written to a console: "[error]\t" + text becomes "error: " + text.
class TConsoleLogAppender : public TLogAppender {
public:
    explicit TConsoleLogAppender(TConsole& console) : FConsole(console) { Level = TLogLevel::Error; }

    void Append(const std::string& line) override {
        // "[error]\tdisk full" gives tagEnd 6, so substr(1, 5) is "error" and the line becomes
        // "error: disk full"; a line without the tag passes unchanged.
        const auto tagEnd = line.find("]\t");
        if (!line.starts_with('[') || tagEnd == std::string::npos) {
            FConsole.WriteLine(line);
            return;
        }
        FConsole.WriteLine(line.substr(1, tagEnd - 1) + ": " + line.substr(tagEnd + 2));
    }

private:
    TConsole& FConsole;
};

} // namespace

TCmdLineConsole::TCmdLineConsole(const TParamList& params, const std::string& logFileName,
                                 TLogger& cmdLineLogger, TConsole& console)
    : FLogger(cmdLineLogger), FConsole(console) {
    if (logFileName.empty()) {
        FErrorLines = std::make_unique<TConsoleLogAppender>(FConsole);
        FLogger.AddAppender(FErrorLines.get());
    }
    if (WantsProgress(params, !logFileName.empty(), FConsole.IsTerminal())) {
        FProgress = std::make_unique<TConsoleProgressMonitor>(FConsole);
    }
}

TCmdLineConsole::~TCmdLineConsole() {
    if (FErrorLines) {
        // The logger holds the raw pointer, so it must be removed before the unique_ptr destroys
        // the appender.
        FLogger.RemoveAppender(FErrorLines.get());
    }
    if (FProgress) {
        FProgress->Reset();
    }
}

bool TCmdLineConsole::WantsProgress(const TParamList& params, bool hasLogFile, bool isTerminal) {
    const bool byDefault = isTerminal && !hasLogFile;
    // A missing or unreadable value falls back to byDefault, true only on a terminal without a log
    // file.
    return TextToBool(ParamValue(params, "progress"), byDefault);
}

void TCmdLineConsole::Attach(TOutputer& outputer) {
    auto* logOutputer = dynamic_cast<TLogConvertOutputer*>(&outputer);
    if (!logOutputer) {
        return;
    }
    if (FErrorLines) {
        // The lambda captures this, so the outputer must not call it after this object is gone.
        logOutputer->ConsoleLine = [this](const std::string& line) { FConsole.WriteLine(line); };
    }
    // Null when no progress line is shown.
    logOutputer->Progress = FProgress.get();
}

} // namespace kestrin
