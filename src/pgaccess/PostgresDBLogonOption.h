#pragma once
// The logon option of a PostgreSQL server.

#include "pgaccess/DBLogonOption.h"

namespace kestrin {

/// User, server, port and database of a PostgreSQL logon; the port is held as text and turned
/// into a number where it is applied or stored.
class TPostgresDBLogonOption : public TDBLogonOption {
public:
    std::string UserName;
    std::string Server;
    std::string Database;
    std::string Port;

    /// Stops at the first empty required field with its message in ErrorMsg.
    bool Check() override;
    /// Check without asking for the password: an empty server, user name or port never falls back
    /// to what PGHOST, PGUSER or PGPORT name.
    bool CheckUnattended() override;
    void LoadFromRegistry(const std::string& name) override;
    void SaveToRegistry(const std::string& name) override;
    void LoadFromIni(const std::string& fileName, const std::string& section) override;
    void SaveToIni(const std::string& fileName, const std::string& section) override;
    /// Reads "postgres_username"/"username", ... (long name first), trimmed.
    void LoadFromParams(const TParamList& params) override;
    /// The six postgres_* pairs, the password in clear: the text is meant for a private batch file
    /// (a POSIX shell script). Inside the double quotes \, ", $ and ` get a backslash; a value with
    /// a line break throws std::invalid_argument.
    std::string GetCmdParams() const override;

    void LoadFromConnection(const TDBConnection& connection) override;
    void SaveToConnection(TDBConnection& connection) const override;
    std::string GetDBType() const override { return "PostgreSQL"; }
    /// Logs the server and client encodings and moves a UTF8 database's client encoding to UTF8.
    void AfterConnect(TDBConnection& connection) override;

    /// The port as a number: 5432 when the text is not one.
    int PortNumber() const;

private:
    bool CheckFields(bool passwordRequired);
};

} // namespace kestrin
