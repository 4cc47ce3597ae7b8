#include "app/CmdLineProcessor.h"

#include "app/CmdLineConsole.h"
#include "app/CmdLineHelp.h"
#include "app/CmdLineOutcome.h"
#include "app/Settings.h"
#include "platform/CommandLine.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace kestrin {

namespace {

/// A parameter as the debug log shows it: the value of a password parameter masked.
std::string LoggableParam(const std::string& param) {
    const auto eq = param.find('=');
    if (eq != std::string::npos && AsciiLower(param.substr(0, eq)).find("password") != std::string::npos) {
        return param.substr(0, eq + 1) + "******";
    }
    return param;
}

/// Whether lines can be appended to the file; the reason in `reason` when not. A file that does
/// not exist yet is created for the test and removed again.
bool CanAppendTo(const std::string& fileName, std::string& reason) {
    int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        created = fd >= 0;
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ::close(fd);
    if (created) {
        ::unlink(fileName.c_str());
    }
    return true;
}

/// Keeps the tagged lines of a logger for a later writer.
class THeldLines : public TLogAppender {
public:
    THeldLines() { Level = TLogLevel::Info; }
    void Append(const std::string& line) override { Lines.push_back(line); }
    std::vector<std::string> Lines;
};

/// A line on standard error: the one place left to tell about a log file that cannot be written.
void TellOnStderr(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace

TCmdLineProcessor::TCmdLineProcessor(TSessionObjectFactory* sessionFactory)
    : CmdLineLogger(TLog::GetLogger("cmdline")), FSessionFactory(sessionFactory) {}

TCmdLineProcessor::~TCmdLineProcessor() {
    if (FHeldLines) {
        CmdLineLogger.RemoveAppender(FHeldLines.get());
    }
    if (FLogAppender) {
        CmdLineLogger.RemoveAppender(FLogAppender.get());
    }
}

std::string TCmdLineProcessor::GetParam(std::string_view name) const {
    return ParamValue(Params, name);
}

bool TCmdLineProcessor::Execute() {
    if (!Validate() || !ParseParams()) {
        return false;
    }
    if (!ConfigWarnings().empty()) {
        // Into the log once the run has shown that the log file is no data file of its own.
        HoldLogFile();
        for (const auto& warning : ConfigWarnings()) {
            CmdLineLogger.Warn(warning);
        }
    }
    bool result = false;
    try {
        result = ProcessCommand();
    } catch (const std::exception& e) {
        TCmdLineOutcome::NoteFailure();
        try {
            CmdLineLogger.Error(e.what());
        } catch (const std::exception& logError) {
            // The log file failed during the run (removed folder, full disk): the only record
            // left is standard error.
            TellOnStderr("Cannot write log file " + LogFileName + ": " + logError.what());
            TellOnStderr(e.what());
        }
    }
    try {
        ReleaseLogFile();
    } catch (const std::exception& logError) {
        TellOnStderr("Cannot write log file " + LogFileName + ": " + logError.what());
    }
    return result;
}

void TCmdLineProcessor::DetachLogFile() {
    if (FHeldLines) {
        CmdLineLogger.RemoveAppender(FHeldLines.get());
        FHeldLines.reset();
    }
    if (FLogAppender) {
        CmdLineLogger.RemoveAppender(FLogAppender.get());
        FLogAppender.reset();
    }
    LogFileName.clear();
}

void TCmdLineProcessor::HoldLogFile() {
    if (!FLogAppender || FHeldLines) {
        return;
    }
    CmdLineLogger.RemoveAppender(FLogAppender.get());
    FHeldLines = std::make_unique<THeldLines>();
    CmdLineLogger.AddAppender(FHeldLines.get());
}

std::size_t TCmdLineProcessor::HeldLineCount() const {
    return FHeldLines ? static_cast<const THeldLines&>(*FHeldLines).Lines.size() : 0;
}

void TCmdLineProcessor::ReleaseLogFile(std::size_t insertAt, const std::string& insertLine) {
    if (!FHeldLines) {
        if (!insertLine.empty()) {
            CmdLineLogger.Info(insertLine);
        }
        return;
    }
    CmdLineLogger.RemoveAppender(FHeldLines.get());
    const std::vector<std::string> held = std::move(static_cast<THeldLines&>(*FHeldLines).Lines);
    FHeldLines.reset();
    CmdLineLogger.AddAppender(FLogAppender.get());
    const std::size_t split = std::min(insertAt, held.size());
    for (std::size_t i = 0; i < split; ++i) {
        FLogAppender->Append(held[i]);
    }
    if (!insertLine.empty()) {
        CmdLineLogger.Info(insertLine);
    }
    for (std::size_t i = split; i < held.size(); ++i) {
        FLogAppender->Append(held[i]);
    }
}

bool TCmdLineProcessor::ParseParams() {
    if (ParamCount() == 0) {
        return false;
    }
    Params.clear();
    for (int i = 1; i <= ParamCount(); ++i) {
        Params.push_back(ParamStr(i));
        Global().Debug("command-line parameter: " + LoggableParam(Params.back()));
    }
    LogFileName = GetParam("logfile");
    FConsole = std::make_unique<TCmdLineConsole>(Params, LogFileName, CmdLineLogger);
    // A word that is no name=value is told, not ignored. A run that answers with its outcome
    // does not run with parameters it cannot read: it might do something else than meant.
    const auto unknown = UnknownParams(Params);
    for (const auto& param : unknown) {
        TellOnStderr(UnknownParamMessage(param));
    }
    if (!unknown.empty() && ExitStatusWanted(Params)) {
        TellOnStderr("kestrin: nothing was run.");
        TCmdLineOutcome::NoteFailure();
        return false;
    }
    // Nothing runs when its record cannot be kept: a run whose every outcome goes to a log that
    // cannot be written would otherwise end silently with exit code 0.
    if (std::string reason; !LogFileName.empty() && !CanAppendTo(LogFileName, reason)) {
        TellOnStderr("Cannot write log file " + LogFileName + ": " + reason + "; nothing was run.");
        TCmdLineOutcome::NoteFailure();
        return false;
    }
    if (!FLogAppender) {
        FLogAppender = std::make_unique<TFileLogAppender>();
        FLogAppender->Level = TLogLevel::Info;
        CmdLineLogger.AddAppender(FLogAppender.get());
    }
    FLogAppender->FileName = LogFileName;
    return true;
}

} // namespace kestrin
