#pragma once
// The base of the unattended run: the name=value parameters of the command line and the log
// file the run writes to.

#include "app/Log.h"
#include "pgaccess/LogonOption.h"

#include <memory>
#include <string>
#include <string_view>

namespace kestrin {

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

    TSessionObjectFactory* FSessionFactory;

private:
    /// The "logfile" appender of CmdLineLogger, taken off the logger again when this goes.
    std::unique_ptr<TFileLogAppender> FLogAppender;
};

} // namespace kestrin
