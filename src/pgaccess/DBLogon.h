#pragma once
// The logon of one database role: its connection, SSH tunnel, logon option and logon dialog, and
// the ways to log on (logon file section, command-line parameters, dialog) and off.

#include "pgaccess/LogonOption.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace kestrin {

class TDBConnection;
class TDBLogonForm;
class TDBLogonOption;
class TSSHConnection;
class TUniProvider;

/// A failed logon, carrying the message for the user ("Can not via ini login database ...").
class EDBLogonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Opens the tunnel when the option asks for one and points the connection at its local end:
/// RemotePort := the connection's port, connect the tunnel, server := "127.0.0.1", port := the
/// tunnel's LocalPort. The option keeps the configured server.
void OpenSSHTunnel(const TDBLogonOption& option, TDBConnection& connection, TSSHConnection& ssh);

/// Owns the connection of a database role with its tunnel, option and dialog.
class TDBLogon {
public:
    /// Shows a message to the user (a message box in the window); set by the window. Without it
    /// the message goes to the log.
    using TMessageHandler = std::function<void(const std::string& message)>;

    /// Builds the provider, the connection, the tunnel, the dialog (when the window registered
    /// one) and the option (by name, "T" + type + "DBLogonOption").
    explicit TDBLogon(std::string dbType);
    ~TDBLogon();
    TDBLogon(const TDBLogon&) = delete;
    TDBLogon& operator=(const TDBLogon&) = delete;

    const std::string& DBType() const { return FDBType; }
    TDBLogonOption& GetOption() const { return *FOption; }
    TDBConnection& GetConnection() const { return *FConnection; }
    TSSHConnection& GetSSHConnection() const { return *FSSHConnection; }
    /// The dialog, or null in a run without a window.
    TDBLogonForm* GetLogonForm() const { return FLogonForm.get(); }

    /// Logs on with the logon of an INI section, through the tunnel when it asks for one.
    /// Throws EDBLogonError with "Can not via ini login database ..." on failure. Like LogonByCmd,
    /// it first logs off an earlier logon, so a failure leaves the logon disconnected.
    bool LogonByIni(const std::string& fileName, const std::string& section);
    /// Logs on with command-line parameters (never through a tunnel). Throws EDBLogonError.
    bool LogonByCmd(const TParamList& params);
    /// Shows the logon dialog; throws EDBLogonError when the run has no dialog.
    bool LogonByDialog();
    /// Closes the connection, then the tunnel.
    void Logoff();
    bool IsConnected() const;
    /// Changes the database of a MySQL connection; nothing for PostgreSQL.
    void SetDatabase(const std::string& name);
    /// Runs the dialect's test statement; reconnects when it fails, opening the tunnel again first
    /// when the logon goes through one. True when connected.
    bool CheckConnection();
    /// user@server:port:database of the connection.
    std::string GetConnectionName() const;

    /// The handler for messages CheckConnection shows; process-wide.
    static void SetMessageHandler(TMessageHandler handler);

private:
    std::string FDBType;
    std::unique_ptr<TUniProvider> FProvider;
    std::unique_ptr<TDBConnection> FConnection;
    std::unique_ptr<TSSHConnection> FSSHConnection;
    std::unique_ptr<TDBLogonForm> FLogonForm;
    std::unique_ptr<TDBLogonOption> FOption;
    /// The last logon went through the tunnel: the connection points at its local end.
    bool FTunnelled = false;
};

} // namespace kestrin
