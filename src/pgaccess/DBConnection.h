#pragma once
// The database connection of one logon: the settings a logon puts on it (provider, server, port,
// user, password, database, provider options) and the open libpq connection behind them.

#include "pgaccess/PgConnection.h"

#include <functional>
#include <map>
#include <string>

namespace kestrin {

/// A connection described by its settings; `Connect` opens it with the current settings. Every
/// statement runs in auto-commit and the client encoding is UTF8.
class TDBConnection {
public:
    TDBConnection() = default;
    TDBConnection(const TDBConnection&) = delete;
    TDBConnection& operator=(const TDBConnection&) = delete;

    /// "PostgreSQL" for the only kind this program connects to.
    std::string ProviderName;
    std::string Server;
    /// 0 means the default port.
    int Port = 0;
    std::string Username;
    std::string Password;
    std::string Database;
    /// Never true in this program: connecting never asks for credentials.
    bool LoginPrompt = false;
    /// Seconds to wait for the server; 0 waits for ever.
    int ConnectTimeout = 15;
    /// Provider options by name, such as "UseUnicode"; kept for the logon options that read and
    /// write them (the client encoding is UTF8 whatever they say).
    std::map<std::string, std::string> SpecificOptions;
    /// When set, Connect gives up as soon as the flag turns true (see TPgConnectParams::Abort).
    const std::atomic<bool>* AbortConnect = nullptr;

    /// Opens the connection; throws EPgError when the server refuses it.
    void Connect();
    /// Opens the connection again after it was lost: `ReopenHook` when set (the logon sets it to
    /// open its SSH tunnel again first), else `Connect`. Throws like `Connect`.
    void Reopen();
    std::function<void()> ReopenHook;
    /// Closes the connection; harmless when closed.
    void Disconnect() { FPg.Disconnect(); }
    bool Connected() const { return FPg.Connected(); }

    /// The open connection for running statements.
    TPgConnection& Pg() { return FPg; }
    const TPgConnection& Pg() const { return FPg; }

private:
    TPgConnection FPg;
};

} // namespace kestrin
