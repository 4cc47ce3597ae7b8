#include "app/CmdLineProcessor.h"

#include "platform/CommandLine.h"
#include "platform/TextConv.h"

#include <exception>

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

} // namespace

TCmdLineProcessor::TCmdLineProcessor(TSessionObjectFactory* sessionFactory)
    : CmdLineLogger(TLog::GetLogger("cmdline")), FSessionFactory(sessionFactory) {}

TCmdLineProcessor::~TCmdLineProcessor() {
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
    try {
        return ProcessCommand();
    } catch (const std::exception& e) {
        CmdLineLogger.Error(e.what());
        return false;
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
    if (!FLogAppender) {
        FLogAppender = std::make_unique<TFileLogAppender>();
        FLogAppender->Level = TLogLevel::Info;
        CmdLineLogger.AddAppender(FLogAppender.get());
    }
    FLogAppender->FileName = LogFileName;
    return true;
}

} // namespace kestrin
