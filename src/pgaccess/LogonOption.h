#pragma once
// The base of the logon options: what one database logon needs, stored in the per-user logon
// list, in a section of a logon file or given as command-line parameters.

#include "pgaccess/RttiUtil.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class TUserStore;

/// Command-line parameters as name=value entries; names compare without regard to letter case.
using TParamList = std::vector<std::string>;

/// The value of the first entry named `name` in `params`, trimmed; empty when there is none.
std::string ParamValue(const TParamList& params, std::string_view name);

/// Everything needed to open one database connection, with its password (clear in memory,
/// scrambled in storage).
class TLogonOption : public TObject {
public:
    std::string Password;
    /// The user asked for the password to be kept in the logon list.
    bool SavePassword = false;
    /// The stored password was scrambled; set from storage on load.
    bool PasswordEncrypted = false;
    /// Set by Check when it fails.
    std::string ErrorMsg;

    /// The key of the per-user logon list.
    virtual std::string GetRegistryKey() const = 0;
    /// Tests the fields; on failure sets ErrorMsg and returns false.
    virtual bool Check() = 0;
    virtual void LoadFromRegistry(const std::string& name);
    virtual void SaveToRegistry(const std::string& name);
    virtual void LoadFromIni(const std::string& fileName, const std::string& section);
    /// Writes the section; the file, new or existing, is left readable by its owner only (0600).
    virtual void SaveToIni(const std::string& fileName, const std::string& section);
    virtual std::string GetCaption() const = 0;
    virtual void LoadFromParams(const TParamList& params) = 0;
    /// The logon as command-line parameters, each " name=\"value\"".
    virtual std::string GetCmdParams() const = 0;
    /// A one-line description for the log (never the password).
    virtual std::string GetDescription() const { return {}; }

    /// The key of one saved logon: GetRegistryKey + "\" + EncodeKeyName(name).
    std::string GetKeyPath(const std::string& name) const;
    /// Backslashes become "//" (a key name cannot hold a backslash).
    static std::string EncodeKeyName(std::string_view name);
    /// "//" and the older "_$slash$_" become backslashes again.
    static std::string DecodeKeyName(std::string_view name);
    /// The names of the saved logons, "LastTime" excepted.
    void GetNameList(std::vector<std::string>& items) const;
    /// The last logon used for `kind` ("Source", "Dest" or empty); empty when none is stored.
    std::string GetLastName(std::string_view kind) const;
    void SetLastName(const std::string& name, std::string_view kind);

protected:
    /// The user store the logon list lives in.
    static TUserStore Store();
};

} // namespace kestrin
