/*
 * Carries one logon of a database type. It builds the provider, connection, SSH tunnel, option and
 * optional logon window, then opens the connection from an ini section, from command parameters or
 * through the window. The option moves settings into the connection and tunnel and checks them
 * before connecting. ReopenHook rebuilds the tunnel when the logon used one, and CheckConnection
 * relies on it after a failed test. Messages from failed reconnects go to one handler shared by
 * all logons, or to the log.
 */
#include "pgaccess/DBLogon.h"

#include "app/Log.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBHelper.h"
#include "pgaccess/DBLogonForm.h"
#include "pgaccess/DBLogonOption.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/DBUtil.h"
#include "pgaccess/SSHConnection.h"
#include "pgaccess/UniProvider.h"

#include <mutex>

namespace kestrin {

namespace {

// Guards the shared handler, which SetMessageHandler may replace from another thread.
std::mutex MessageHandlerLock;
TDBLogon::TMessageHandler& MessageHandler() {
    static TDBLogon::TMessageHandler handler;
    return handler;
}

void ShowMessage(const std::string& message) {
    // The handler is copied under the lock and called outside it, so it may itself call
    // SetMessageHandler.
    TDBLogon::TMessageHandler handler;
    {
        const std::lock_guard lock(MessageHandlerLock);
        handler = MessageHandler();
    }
    if (handler) {
        handler(message);
    } else {
        Global().Error(message);
    }
}

// Qualified class name of the provider object of a database type, for example
// "PostgreSQLUniProvider.TPostgreSQLUniProvider".
std::string ProviderClassName(const std::string& dbType) {
    const std::string normal = NormalizeDBType(dbType);
    // Example: MsSql gives SQLServerUniProvider.TSQLServerUniProvider; other types take the name
    // from GetProviderName.
    const std::string provider = normal == "MsSql" ? std::string("SQLServer") : GetProviderName(normal);
    return provider + "UniProvider.T" + provider + "UniProvider";
}

} // namespace

void OpenSSHTunnel(const TDBLogonOption& option, TDBConnection& connection, TSSHConnection& ssh) {
    if (!option.UseSSH) {
        return;
    }
    // The tunnel must know the database port before it connects; afterwards the connection is
    // pointed at the tunnel's local end on 127.0.0.1.
    ssh.RemotePort = connection.Port;
    ssh.Connect();
    connection.Server = "127.0.0.1";
    connection.Port = ssh.LocalPort;
}

TDBLogon::TDBLogon(std::string dbType) : FDBType(std::move(dbType)) {
    FProvider = TRttiUtil::CreateComponentAs<TUniProvider>(ProviderClassName(FDBType), nullptr);
    FConnection = TDBObjectFactory::CreateConnection(FDBType);
    FSSHConnection = std::make_unique<TSSHConnection>();
    const std::string formClass = GetQualifiedClassName(FDBType, "LogonForm");
    // The window exists only when its class is registered for this type; LogonByDialog throws
    // without it.
    if (TRttiUtil::IsRegistered(formClass)) {
        FLogonForm = TDBObjectFactory::CreateLogonForm(FDBType);
        FLogonForm->SetSSHConnection(FSSHConnection.get());
    }
    FOption = TDBObjectFactory::CreateDBLogonOption(FDBType);
    if (FLogonForm) {
        FLogonForm->SetOption(FOption.get());
    }
    FOption->PrepareConnection(*FConnection);
    // A connection lost during a run is opened again the way the logon opened it.
    FConnection->ReopenHook = [this] {
        // FTunnelled holds how the last logon opened the connection.
        if (FTunnelled) {
            // The statement failed, so the tunnel under it may be gone too (its SSH session lost):
            // a new one is opened before the database is reached through it again.
            Global().Info("Connection lost; opening the SSH tunnel again.");
            FSSHConnection->Disconnect();
            FSSHConnection->Connect();
            FConnection->Server = "127.0.0.1";
            FConnection->Port = FSSHConnection->LocalPort;
        }
        FConnection->Connect();
    };
}

TDBLogon::~TDBLogon() {
    // The window and option go first; the connection is then closed before the tunnel it runs
    // through.
    FLogonForm.reset();
    FOption.reset();
    FConnection->Disconnect();
    FSSHConnection->Disconnect();
}

// Every logon starts from nothing: the connection and tunnel of an earlier logon are closed first,
// so a logon that fails leaves the logon disconnected.
bool TDBLogon::LogonByIni(const std::string& fileName, const std::string& section) {
    Logoff();
    FOption->LoadFromIni(fileName, section);
    FOption->SaveToConnections(*FConnection, *FSSHConnection);
    // An empty field would otherwise be filled in by libpq from PG* variables of the environment.
    if (!FOption->CheckUnattended()) {
        throw EDBLogonError("Can not via ini login database " + FConnection->Database + ". " +
                            FOption->ErrorMsg);
    }
    // Set before the tunnel opens, so a reopen after a later loss knows to rebuild the tunnel.
    FTunnelled = FOption->UseSSH;
    try {
        OpenSSHTunnel(*FOption, *FConnection, *FSSHConnection);
    } catch (const std::exception& e) {
        throw EDBLogonError("Can not via ini login database " + FConnection->Database +
                            ". At SSH connect: " + e.what());
    }
    try {
        FConnection->Connect();
    } catch (const std::exception& e) {
        // A tunnel opened for a connection that failed is of no further use.
        FSSHConnection->Disconnect();
        throw EDBLogonError("Can not via ini login database " + FConnection->Database + ". " + e.what());
    }
    const bool connected = FConnection->Connected();
    FOption->AfterConnect(*FConnection);
    return connected;
}

bool TDBLogon::LogonByCmd(const TParamList& params) {
    Logoff();
    // A command-line logon never opens a tunnel, so a later reopen connects directly.
    FTunnelled = false;
    FOption->LoadFromParams(params);
    FOption->SaveToConnections(*FConnection, *FSSHConnection);
    if (!FOption->CheckUnattended()) {
        throw EDBLogonError("Can not via cmd login database " + FConnection->Database + ". " +
                            FOption->ErrorMsg);
    }
    try {
        FConnection->Connect();
    } catch (const std::exception& e) {
        throw EDBLogonError("Can not via cmd login database " + FConnection->Database + ". " + e.what());
    }
    const bool connected = FConnection->Connected();
    FOption->AfterConnect(*FConnection);
    return connected;
}

bool TDBLogon::LogonByDialog() {
    if (!FLogonForm) {
        throw EDBLogonError("Can not log on: this run has no logon window.");
    }
    FLogonForm->SetConnection(FConnection.get());
    FLogonForm->SetFormUseMode(TFormUseMode::fumSingleLogon);
    FLogonForm->ShowModal();
    // The window may or may not have opened the tunnel; its state after the window closes decides
    // how a reopen proceeds.
    FTunnelled = FSSHConnection->Connected();
    const bool connected = FConnection->Connected();
    // AfterConnect runs even when the window closed without connecting.
    FOption->AfterConnect(*FConnection);
    return connected;
}

void TDBLogon::Logoff() {
    FConnection->Disconnect();
    FSSHConnection->Disconnect();
}

bool TDBLogon::IsConnected() const {
    return FConnection->Connected();
}

void TDBLogon::SetDatabase(const std::string& name) {
    // Only a MySQL connection takes the new name; for any other provider the call does nothing.
    if (FConnection->ProviderName == "MySQL") {
        FConnection->Database = name;
    }
}

bool TDBLogon::CheckConnection() {
    const auto helper = TDBObjectFactory::CreateDBHelper(FConnection->ProviderName);
    const std::string testSql = helper ? helper->GetTestSql() : std::string();
    bool alive = false;
    // With a test statement the server is asked directly; without one, the connected flag of the
    // client is trusted.
    if (!testSql.empty()) {
        try {
            FConnection->Pg().Exec(testSql);
            alive = true;
        } catch (const std::exception&) {
            alive = false;
        }
    } else {
        alive = FConnection->Connected();
    }
    if (alive) {
        return true;
    }
    try {
        // Reopen goes through ReopenHook, rebuilding the tunnel when the logon used one; a failure
        // is shown, not thrown.
        FConnection->Reopen();
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    }
    // The result is the state after the reopen attempt, so false means the connection is still
    // down.
    return FConnection->Connected();
}

std::string TDBLogon::GetConnectionName() const {
    return FOption->GetConnectionName(*FConnection);
}

void TDBLogon::SetMessageHandler(TMessageHandler handler) {
    const std::lock_guard lock(MessageHandlerLock);
    MessageHandler() = std::move(handler);
}

} // namespace kestrin
