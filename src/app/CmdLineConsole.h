#pragma once
// What the unattended run shows on standard error besides its log file: the error lines and
// session summaries when there is no log file, and the progress line.

#include "app/ConsoleProgress.h"
#include "app/Log.h"
#include "pgaccess/LogonOption.h"

#include <memory>
#include <string>

namespace kestrin {

class TOutputer;

/// Decides, from the parameters, the log file and the console, what standard error receives in
/// one unattended run, and binds the loggers and session outputers of the run to it.
class TCmdLineConsole {
public:
    /// Without a log file the error lines of `cmdLineLogger` go to the console from now on, until
    /// this object goes. Logger and console are borrowed.
    TCmdLineConsole(const TParamList& params, const std::string& logFileName, TLogger& cmdLineLogger,
                    TConsole& console = TConsole::Stderr());
    ~TCmdLineConsole();
    TCmdLineConsole(const TCmdLineConsole&) = delete;
    TCmdLineConsole& operator=(const TCmdLineConsole&) = delete;

    /// Without a log file a run is never silent about a failure.
    bool EchoesErrors() const { return FErrorLines != nullptr; }
    bool ShowsProgress() const { return FProgress != nullptr; }

    /// "progress=1" always shows the progress line, "progress=0" never; otherwise it is shown on
    /// a terminal when no log file is kept.
    static bool WantsProgress(const TParamList& params, bool hasLogFile, bool isTerminal);

    /// Gives a session run's outputer the console: its error and summary lines when no log file
    /// is kept, and the progress monitor. Outputers of other kinds are left as they are.
    void Attach(TOutputer& outputer);

private:
    TLogger& FLogger;
    TConsole& FConsole;
    std::unique_ptr<TLogAppender> FErrorLines;
    std::unique_ptr<TConsoleProgressMonitor> FProgress;
};

} // namespace kestrin
