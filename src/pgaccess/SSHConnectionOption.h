#pragma once
// The SSH tunnel settings of a logon.

#include <string>

namespace kestrin {

class TIniFile;
class TSSHConnection;

/// Host, port, user and password of the SSH server a logon tunnels through.
class TSSHConnectionOption {
public:
    std::string SSHHost;
    int SSHPort = 0;
    std::string SSHUserName;
    /// The user asked for the SSH password to be kept in the logon list.
    bool SSHSavePassword = false;
    /// The stored SSH password was scrambled; set from storage on load.
    bool SSHPasswordEncrypted = false;
    std::string SSHPassword;

    /// Reads the values under the key of the logon that owns the settings.
    void LoadFromRegistry(const std::string& keyPath);
    void SaveToRegistry(const std::string& keyPath) const;
    void LoadFromIni(const TIniFile& ini, const std::string& section);
    void SaveToIni(TIniFile& ini, const std::string& section) const;
    /// Host, port, user name and password into the tunnel.
    void AssignTo(TSSHConnection& connection) const;
    void AssignFrom(const TSSHConnection& connection);
};

} // namespace kestrin
