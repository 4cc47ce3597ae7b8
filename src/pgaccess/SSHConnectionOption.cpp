/*
 * Moves the SSH tunnel settings between this object, the user store, an INI section and a
 * TSSHConnection. Every save marks the password as encrypted and writes it through
 * EncryptPassword. Every load reads that flag before the password, so RestorePassword knows
 * whether to decode. The store writes the password only when SSHSavePassword is set, while the INI
 * writes any non-empty one.
 */
#include "pgaccess/SSHConnectionOption.h"

#include "pgaccess/CryptUtil.h"
#include "pgaccess/LogonStoreUtil.h"
#include "pgaccess/SSHConnection.h"
#include "platform/IniFile.h"

namespace kestrin {

void TSSHConnectionOption::LoadFromRegistry(const std::string& keyPath) {
    const TUserStore store;
    SSHHost = store.ReadString(keyPath, "SSHHost").value_or("");
    // A missing port loads as 0 here, whereas the INI load defaults to 22.
    SSHPort = static_cast<int>(ReadStoreInteger(store, keyPath, "SSHPort").value_or(0));
    SSHUserName = store.ReadString(keyPath, "SSHUserName").value_or("");
    SSHSavePassword = ReadStoreBool(store, keyPath, "SSHSavePassword", false);
    SSHPasswordEncrypted = ReadStoreBool(store, keyPath, "SSHPasswordEncrypted", false);
    // The encrypted flag must be loaded first, because it tells RestorePassword how to read the
    // stored text.
    SSHPassword =
        RestorePassword(store.ReadString(keyPath, "SSHPassword").value_or(""), SSHPasswordEncrypted);
}

void TSSHConnectionOption::SaveToRegistry(const std::string& keyPath) const {
    TUserStore store;
    store.WriteString(keyPath, "SSHHost", SSHHost);
    store.WriteString(keyPath, "SSHPort", std::to_string(SSHPort));
    store.WriteString(keyPath, "SSHUserName", SSHUserName);
    store.WriteString(keyPath, "SSHSavePassword", SSHSavePassword ? "1" : "0");
    // Always "1", since the value written next is either encrypted or empty.
    store.WriteString(keyPath, "SSHPasswordEncrypted", "1");
    store.WriteString(keyPath, "SSHPassword",
                      SSHSavePassword && !SSHPassword.empty() ? EncryptPassword(SSHPassword) : "");
}

void TSSHConnectionOption::LoadFromIni(const TIniFile& ini, const std::string& section) {
    SSHHost = ini.ReadString(section, "SSHHost", "");
    SSHPort = static_cast<int>(ini.ReadInteger(section, "SSHPort", 22));
    SSHUserName = ini.ReadString(section, "SSHUserName", "");
    SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
    SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
    SSHPassword = RestorePassword(ini.ReadString(section, "SSHPassword", ""), SSHPasswordEncrypted);
}

void TSSHConnectionOption::SaveToIni(TIniFile& ini, const std::string& section) const {
    ini.WriteString(section, "SSHHost", SSHHost);
    ini.WriteInteger(section, "SSHPort", SSHPort);
    ini.WriteString(section, "SSHUserName", SSHUserName);
    ini.WriteBool(section, "SSHSavePassword", SSHSavePassword);
    ini.WriteBool(section, "SSHPasswordEncrypted", true);
    // Unlike the store, this ignores SSHSavePassword.
    ini.WriteString(section, "SSHPassword", SSHPassword.empty() ? "" : EncryptPassword(SSHPassword));
}

// AuthKind, LocalPort, RemotePort and the timeout of the tunnel keep their current values.
void TSSHConnectionOption::AssignTo(TSSHConnection& connection) const {
    connection.Host = SSHHost;
    connection.Port = SSHPort;
    connection.UserName = SSHUserName;
    connection.Password = SSHPassword;
}

void TSSHConnectionOption::AssignFrom(const TSSHConnection& connection) {
    SSHHost = connection.Host;
    SSHPort = connection.Port;
    SSHUserName = connection.UserName;
    SSHPassword = connection.Password;
}

} // namespace kestrin
