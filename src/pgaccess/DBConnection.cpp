/*
 * Turns the connection's settings into libpq parameters and opens the connection, or opens it
 * again after it is lost.
 */
#include "pgaccess/DBConnection.h"

namespace kestrin {

void TDBConnection::Connect() {
    TPgConnectParams params;
    params.Host = Server;
    // A port of 0 or less is passed as empty text.
    params.Port = Port > 0 ? std::to_string(Port) : std::string();
    params.User = Username;
    params.Password = Password;
    params.Database = Database;
    params.ConnectTimeout = ConnectTimeout;
    params.Abort = AbortConnect;
    FPg.Connect(params);
}

void TDBConnection::Reopen() {
    Disconnect();
    if (ReopenHook) {
        ReopenHook();
    } else {
        Connect();
    }
}

} // namespace kestrin
