/*
 * Runs a loaded session through an executor and an outputer that the session object factory makes
 * for the session file and the log file.
 */
#include "app/ConvertSessionCmdHandler.h"

#include "app/CmdLineConsole.h"
#include "session/Outputer.h"
#include "session/SessionExecutor.h"
#include "session/SessionObjectFactory.h"
#include "session/TaskSession.h"

#include <stdexcept>

namespace kestrin {

std::unique_ptr<TTaskSession> TConvertSessionCmdHandler::Load(const std::string& sessionFileName) {
    return FSessionFactory.LoadSession(sessionFileName);
}

bool TConvertSessionCmdHandler::Execute(TTaskSession* session, const std::string& sessionFileName,
                                        const std::string& logFileName) {
    const std::unique_ptr<TOutputer> outputer = FSessionFactory.NewOutputer(sessionFileName, logFileName);
    const std::unique_ptr<TSessionExecutor> executor = FSessionFactory.NewExecutor();
    // Both helpers are made before the check, so a missing session, outputer or executor raises
    // the same error, and the unique_ptrs free whatever was made.
    if (!session || !outputer || !executor) {
        throw std::runtime_error("Cannot run session file " + sessionFileName +
                                 ": this program has no runner for it.");
    }
    executor->SetSession(*session);
    if (Console) {
        Console->Attach(*outputer);
    }
    executor->SetOutputer(*outputer);
    executor->IsCmdLine = true;
    // Success needs both a true result from the executor and no failed item.
    return executor->Execute() && executor->FailedItemCount == 0;
}

} // namespace kestrin
