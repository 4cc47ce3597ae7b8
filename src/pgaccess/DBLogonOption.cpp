/*
 * Reads and writes the Unicode flag and the SSH tunnel settings of a database logon on top of what
 * the base logon option stores, either in the user store under a key built from the database type
 * or in an INI section. Each load and save runs the base-class version first, then handles
 * UseUnicode and UseSSH, and touches the SSH settings only when UseSSH is set. LoadFromConnections
 * and SaveToConnections move settings between the option and a live connection and its tunnel,
 * always tunnel first.
 */
#include "pgaccess/DBLogonOption.h"

#include "pgaccess/DBUtil.h"

#include "app/MyIniFile.h"
#include "app/Settings.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/LogonStoreUtil.h"
#include "pgaccess/SSHConnection.h"

namespace kestrin {

namespace {

// Only "PostgreSQL" and "SQL Server" are shortened; any other type passes unchanged, so "MySQL"
// gives a key ending in "MySQLList".
std::string ShortDBType(const std::string& dbType) {
    if (dbType == "PostgreSQL") {
        return "Postgres";
    }
    if (dbType == "SQL Server") {
        return "SqlServer";
    }
    return dbType;
}

} // namespace

std::string TDBLogonOption::GetRegistryKey() const {
    return "Software\\Tarnwell\\" + ShortDBType(GetDBType()) + "List";
}

void TDBLogonOption::LoadFromRegistry(const std::string& name) {
    TLogonOption::LoadFromRegistry(name);
    const TUserStore store;
    const std::string key = GetKeyPath(name);
    if (store.ValueExists(key, "UseUnicode")) {
        UseUnicode = ReadStoreBool(store, key, "UseUnicode", false) ? "True" : "False";
    } else {
        UseUnicode = "0";
    }
    UseSSH = ReadStoreBool(store, key, "UseSSH", false);
    if (UseSSH) {
        SSHOption.LoadFromRegistry(key);
    }
}

void TDBLogonOption::SaveToRegistry(const std::string& name) {
    TLogonOption::SaveToRegistry(name);
    TUserStore store;
    const std::string key = GetKeyPath(name);
    // UseUnicode is text, so it is turned back into a bool and stored as "1" or "0", the same form
    // as UseSSH.
    store.WriteString(key, "UseUnicode", TextToBool(UseUnicode, false) ? "1" : "0");
    store.WriteString(key, "UseSSH", UseSSH ? "1" : "0");
    if (UseSSH) {
        SSHOption.SaveToRegistry(key);
    }
}

void TDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
    TLogonOption::LoadFromIni(fileName, section);
    // The file name is expanded before reading, while SaveToIni opens the name as given.
    const TMyIniFile ini(ExpandFileName(fileName));
    UseUnicode = ini.ReadBool(section, "UseUnicode", false) ? "True" : "False";
    UseSSH = ini.ReadBool(section, "UseSSH", false);
    if (UseSSH) {
        SSHOption.LoadFromIni(ini, section);
    }
}

void TDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
    TLogonOption::SaveToIni(fileName, section);
    // The file is restricted before writing, and mode 0600 (owner read and write) applies when the
    // INI object creates the file, so saved logon settings are not written with wider permissions.
    MakeFilePrivate(fileName);
    TMyIniFile ini(fileName);
    ini.SetNewFileMode(0600);
    ini.WriteBool(section, "UseUnicode", TextToBool(UseUnicode, false));
    ini.WriteBool(section, "UseSSH", UseSSH);
    // DBType is written only to the INI section, not to the registry, and LoadFromIni does not
    // read it back.
    ini.WriteString(section, "DBType", GetDBType());
    if (UseSSH) {
        SSHOption.SaveToIni(ini, section);
    }
}

std::string TDBLogonOption::GetDescription() const {
    return "DBType: " + GetDBType() + ", UseSSH: " + (UseSSH ? "-1" : "0") + ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::LoadFromConnections(const TDBConnection& connection, const TSSHConnection& ssh) {
    // UseSSH follows whether the tunnel is open right now, not a stored flag.
    UseSSH = ssh.Connected();
    SSHOption.AssignFrom(ssh);
    LoadFromConnection(connection);
}

void TDBLogonOption::SaveToConnections(TDBConnection& connection, TSSHConnection& ssh) const {
    SSHOption.AssignTo(ssh);
    SaveToConnection(connection);
}

std::string TDBLogonOption::GetConnectionName(const TDBConnection& connection) const {
    return kestrin::GetConnectionName(connection);
}

} // namespace kestrin
