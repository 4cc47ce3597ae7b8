#pragma once
// The logon option of a database connection: the Unicode flag and the SSH tunnel on top of the
// password part, and the hooks that apply the option to a connection and its tunnel.

#include "pgaccess/LogonOption.h"
#include "pgaccess/SSHConnectionOption.h"

namespace kestrin {

class TDBConnection;
class TSSHConnection;

/// A logon to a database server, optionally through an SSH tunnel.
class TDBLogonOption : public TLogonOption {
public:
    /// The Unicode flag as text ("True"/"False", "0" from a stored logon without it, or what the
    /// command line gave, lower-cased); handed to the connection's provider option "UseUnicode".
    std::string UseUnicode;
    bool UseSSH = false;
    TSSHConnectionOption SSHOption;

    /// "Software\Tarnwell\" + the short database type + "List".
    std::string GetRegistryKey() const override;
    void LoadFromRegistry(const std::string& name) override;
    void SaveToRegistry(const std::string& name) override;
    void LoadFromIni(const std::string& fileName, const std::string& section) override;
    void SaveToIni(const std::string& fileName, const std::string& section) override;
    std::string GetCaption() const override { return GetDBType(); }
    /// "DBType: %s, UseSSH: %s, UseUnicode: %s" with UseSSH as "-1" or "0".
    std::string GetDescription() const override;

    virtual void LoadFromConnection(const TDBConnection& connection) = 0;
    virtual void SaveToConnection(TDBConnection& connection) const = 0;
    virtual std::string GetDBType() const = 0;
    /// UseSSH from the tunnel's state, the tunnel settings, then the connection.
    virtual void LoadFromConnections(const TDBConnection& connection, const TSSHConnection& ssh);
    /// The tunnel settings to the tunnel, then the connection settings to the connection.
    virtual void SaveToConnections(TDBConnection& connection, TSSHConnection& ssh) const;
    /// The field check made before a logon from a logon file or the command line: Check, except
    /// that an empty password is allowed there (libpq may take it from ~/.pgpass or PGPASSWORD).
    virtual bool CheckUnattended() { return Check(); }
    virtual void PrepareConnection(TDBConnection& /*connection*/) {}
    /// Checks made right after connecting.
    virtual void AfterConnect(TDBConnection& /*connection*/) {}
    /// user@server:port:database, each part only when the connection has it.
    virtual std::string GetConnectionName(const TDBConnection& connection) const;
};

} // namespace kestrin
