#pragma once
// What the logon needs of its logon dialog. The window supplies the dialog as a class registered
// by name ("UPostgresLogonForm.TPostgresLogonForm") that derives from TDBLogonForm; a run without
// a window registers none, and the logon then has no dialog.

#include "pgaccess/RttiUtil.h"

namespace kestrin {

class TDBConnection;
class TDBLogonOption;
class TSSHConnection;

/// The ways the logon dialog is used; this program opens it only as fumSingleLogon.
enum class TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

/// The database-independent base of the logon dialog: the connection, tunnel and option it works
/// on (all borrowed), and the calls the logon makes at every interactive logon.
class TDBLogonForm : public TComponent {
public:
    using TComponent::TComponent;

    void SetSSHConnection(TSSHConnection* ssh) { FSSHConnection = ssh; }
    void SetOption(TDBLogonOption* option) { FOption = option; }
    /// Stores the connection, then refills the dialog from it (ConnectionAssigned).
    void SetConnection(TDBConnection* connection) {
        FConnection = connection;
        ConnectionAssigned();
    }
    virtual void SetFormUseMode(TFormUseMode mode) = 0;
    /// Shows the dialog and returns when the user closed it.
    virtual void ShowModal() = 0;

protected:
    virtual void ConnectionAssigned() = 0;

    TDBConnection* FConnection = nullptr;
    TSSHConnection* FSSHConnection = nullptr;
    TDBLogonOption* FOption = nullptr;
};

} // namespace kestrin
