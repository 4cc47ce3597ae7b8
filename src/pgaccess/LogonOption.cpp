/*
 * Loads and stores the password fields of a logon option, either in the per-user store under
 * GetRegistryKey plus an encoded logon name or in a section of a logon file, and lists the saved
 * logons. The password is clear in memory and written only through EncryptPassword. Each load
 * reads PasswordEncrypted before Password, because RestorePassword needs that flag to know whether
 * to unscramble.
 */
#include "pgaccess/LogonOption.h"

#include "app/MyIniFile.h"
#include "pgaccess/CryptUtil.h"
#include "pgaccess/LogonStoreUtil.h"
#include "platform/TextConv.h"
#include "platform/UserStore.h"

namespace kestrin {

namespace {

// Resumes after the inserted text so a replacement holding `from` is not rescanned; callers here
// always pass a non-empty `from`.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

} // namespace

// Entries without "=" are skipped, the split is at the first "=", and the first matching entry
// wins: {" Host = db1 "} with "host" gives "db1".
std::string ParamValue(const TParamList& params, std::string_view name) {
    for (const auto& entry : params) {
        const auto eq = entry.find('=');
        if (eq != std::string::npos && SameTextAscii(TrimView(std::string_view(entry).substr(0, eq)), name)) {
            return Trim(std::string_view(entry).substr(eq + 1));
        }
    }
    return {};
}

TUserStore TLogonOption::Store() {
    return TUserStore();
}

void TLogonOption::LoadFromRegistry(const std::string& name) {
    const TUserStore store = Store();
    const std::string key = GetKeyPath(name);
    SavePassword = ReadStoreBool(store, key, "Save Password", false);
    PasswordEncrypted = ReadStoreBool(store, key, "PasswordEncrypted", false);
    // A missing value gives an empty password.
    Password = RestorePassword(store.ReadString(key, "Password").value_or(""), PasswordEncrypted);
}

void TLogonOption::SaveToRegistry(const std::string& name) {
    TUserStore store = Store();
    const std::string key = GetKeyPath(name);
    // Booleans are written as "1" or "0" because ReadStoreBool reads them back as integers.
    store.WriteString(key, "Save Password", SavePassword ? "1" : "0");
    // The flag is always set because the password written below is scrambled or empty, and an
    // empty one is restored unchanged.
    store.WriteString(key, "PasswordEncrypted", "1");
    store.WriteString(key, "Password", SavePassword && !Password.empty() ? EncryptPassword(Password) : "");
}

void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
    // Reads the file at its path made absolute against the current folder.
    const TMyIniFile ini(ExpandFileName(fileName));
    SavePassword = ini.ReadBool(section, "SavePassword", false);
    PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
    Password = RestorePassword(ini.ReadString(section, "Password", ""), PasswordEncrypted);
}

void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
    // A logon file holds the (only scrambled) password: it is private to the user, whether this
    // write creates it or it was there before.
    MakeFilePrivate(fileName);
    TMyIniFile ini(fileName);
    // MakeFilePrivate leaves a missing file alone, so this mode is what covers a file the write
    // creates.
    ini.SetNewFileMode(0600);
    ini.WriteBool(section, "SavePassword", SavePassword);
    ini.WriteBool(section, "PasswordEncrypted", true);
    // A logon file must let the command line log on, so it keeps the password whatever the user's
    // choice for the logon list says.
    ini.WriteString(section, "Password", Password.empty() ? "" : EncryptPassword(Password));
}

// Example: name "a\b" gives GetRegistryKey() + "\a//b".
std::string TLogonOption::GetKeyPath(const std::string& name) const {
    return GetRegistryKey() + "\\" + EncodeKeyName(name);
}

std::string TLogonOption::EncodeKeyName(std::string_view name) {
    return ReplaceAll(std::string(name), "\\", "//");
}

std::string TLogonOption::DecodeKeyName(std::string_view name) {
    // "//" is decoded first, then the older "_$slash$_" form: "prod//eu" gives "prod\eu".
    return ReplaceAll(ReplaceAll(std::string(name), "//", "\\"), "_$slash$_", "\\");
}

void TLogonOption::GetNameList(std::vector<std::string>& items) const {
    items.clear();
    for (const auto& sub : Store().GetKeyNames(GetRegistryKey())) {
        // "LastTime" is compared without regard to letter case.
        if (!SameTextAscii(sub, "LastTime")) {
            items.push_back(DecodeKeyName(sub));
        }
    }
}

std::string TLogonOption::GetLastName(std::string_view kind) const {
    // Example: kind "Source" reads the value "LastSourceServer" under the list key; an empty kind
    // reads "LastServer".
    return Store().ReadString(GetRegistryKey(), "Last" + std::string(kind) + "Server").value_or("");
}

void TLogonOption::SetLastName(const std::string& name, std::string_view kind) {
    Store().WriteString(GetRegistryKey(), "Last" + std::string(kind) + "Server", name);
}

} // namespace kestrin
