/*
 * Forwards relogon, logoff and state queries to the logon of the borrowed object factory. Each
 * answers false when there is no factory or it has no logon.
 */
#include "pgaccess/DBFacade.h"

#include "pgaccess/DBLogon.h"
#include "pgaccess/DBObjectFactory.h"

namespace kestrin {

bool TDBFacade::Relogon() {
    TDBLogon* logon = DBObjectFactory ? DBObjectFactory->GetDBLogon() : nullptr;
    if (!logon) {
        return false;
    }
    logon->Logoff();
    return logon->LogonByDialog();
}

bool TDBFacade::Logoff() {
    TDBLogon* logon = DBObjectFactory ? DBObjectFactory->GetDBLogon() : nullptr;
    if (!logon) {
        return false;
    }
    logon->Logoff();
    // Success is read back from the connection rather than assumed.
    return !logon->IsConnected();
}

bool TDBFacade::IsConnected() const {
    const TDBLogon* logon = DBObjectFactory ? DBObjectFactory->GetDBLogon() : nullptr;
    return logon && logon->IsConnected();
}

} // namespace kestrin
