#pragma once
// The base of the unattended run: the name=value parameters of the command line and the log
// file the run writes to.

#include "app/Log.h"
#include "pgaccess/LogonOption.h"

#include <memory>
#include <string>
#include <string_view>

namespace kestrin {

class TCmdLineConsole;
class TSessionObjectFactory;

/// Reads the parameters, opens the "cmdline" logger on the "logfile" parameter and runs the
/// command the subclass makes of them.
class TCmdLineProcessor {
public:
    /// The session object factory is borrowed.
    explicit TCmdLineProcessor(TSessionObjectFactory* sessionFactory);
    virtual ~TCmdLineProcessor();
    TCmdLineProcessor(const TCmdLineProcessor&) = delete;
    TCmdLineProcessor& operator=(const TCmdLineProcessor&) = delete;

    /// The parameters in their order, one name=value entry each.
    TParamList Params;
    /// The trimmed value of "logfile"; empty keeps no log on disk.
    std::string LogFileName;
    TLogger& CmdLineLogger;

    /// Parses the parameters and runs ProcessCommand; an exception that escapes it is logged and
    /// answers false. False as well when there are no parameters.
    bool Execute();

    /// The trimmed value of the first parameter with this name (any letter case); empty if none.
    std::string GetParam(std::string_view name) const;

protected:
    virtual bool Validate() { return true; }
    bool ParseParams();
    virtual bool ProcessCommand() { return false; }
    /// Takes the "logfile" appender off CmdLineLogger and forgets the log file for the rest of
    /// the run: nothing more is written to that file.
    void DetachLogFile();
    /// Keeps what CmdLineLogger logs from here on in memory instead of the log file; nothing
    /// changes when the file is held already.
    void HoldLogFile();
    /// How many lines wait for the log file.
    std::size_t HeldLineCount() const;
    /// Writes the held lines to the log file, with `insertLine` (when not empty) logged as if
    /// it had come after the first `insertAt` of them, and goes on logging there.
    void ReleaseLogFile(std::size_t insertAt = 0, const std::string& insertLine = {});
    /// What standard error shows of this run; null until the parameters are parsed.
    TCmdLineConsole* Console() const { return FConsole.get(); }

    TSessionObjectFactory* FSessionFactory;

private:
    /// The "logfile" appender of CmdLineLogger, taken off the logger again when this goes.
    std::unique_ptr<TFileLogAppender> FLogAppender;
    /// The lines logged while the log file is held; null when it is not.
    std::unique_ptr<TLogAppender> FHeldLines;
    std::unique_ptr<TCmdLineConsole> FConsole;
};

} // namespace kestrin
