#include "app/DBConvertCmdLineProcessor.h"

#include "app/Log.h"
#include "platform/CommandLine.h"
#include "platform/TextConv.h"

namespace kestrin {

TDBConvertCmdLineProcessor::TDBConvertCmdLineProcessor(TDBObjectFactory* sourceDBFactory,
                                                       TDBObjectFactory* destDBFactory,
                                                       TDBConvertObjectFactory* sourceConvertFactory,
                                                       TDBConvertObjectFactory* destConvertFactory,
                                                       TSessionObjectFactory* sessionFactory)
    : FSourceDBFactory(sourceDBFactory), FDestDBFactory(destDBFactory),
      FSourceConvertFactory(sourceConvertFactory), FDestConvertFactory(destConvertFactory),
      FSessionFactory(sessionFactory) {}

bool TDBConvertCmdLineProcessor::Execute() {
    TLogger& log = TLog::GetLogger("cmdline");
    for (int i = 1; i <= ParamCount(); ++i) {
        std::string param = ParamStr(i);
        const auto eq = param.find('=');
        const std::string name = AsciiLower(param.substr(0, eq));
        if (eq != std::string::npos && name.find("password") != std::string::npos) {
            param = param.substr(0, eq + 1) + "******";
        }
        Global().Debug("command-line parameter: " + param);
        log.Debug("command-line parameter: " + param);
    }
    return true;
}

} // namespace kestrin
