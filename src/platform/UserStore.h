#pragma once
// The per-user store that stands in for the current user's registry branch: one INI file under
// the user's configuration folder, a key path such as "Software\Tarnwell\Kestrin" being a section
// and a value a key of it. The file is private to the user (mode 0600): it holds saved logons.
// Characters that the INI form cannot keep in a name or value are stored escaped ("%" + two
// hexadecimal digits) and come back as written. Every write re-reads the file under its lock, so
// processes writing the store at once lose nothing.

#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class TUserStore {
public:
    /// The store of the current user: $XDG_CONFIG_HOME/Kestrin/registry.ini.
    TUserStore();
    /// A store kept in the given file.
    explicit TUserStore(std::string fileName);

    /// Path of the file behind the store.
    static std::string DefaultFileName();
    const std::string& FileName() const { return FIni.FileName(); }

    /// The value's text, or nothing when the key or the value does not exist.
    std::optional<std::string> ReadString(std::string_view keyPath, std::string_view valueName) const;
    /// Writes the value, creating the key when missing. False when the store cannot be written.
    bool WriteString(std::string_view keyPath, std::string_view valueName, std::string_view text);
    /// Holds the store's lock for a read-modify-write made of several calls (such as a list that
    /// is read, reordered and written back); the calls inside nest in it.
    [[nodiscard]] TFileLock LockForUpdate() const;

    bool KeyExists(std::string_view keyPath) const;
    bool ValueExists(std::string_view keyPath, std::string_view valueName) const;
    /// Names of the values of a key, in stored order.
    std::vector<std::string> GetValueNames(std::string_view keyPath) const;
    /// Names of the direct subkeys of a key, in stored order.
    std::vector<std::string> GetKeyNames(std::string_view keyPath) const;
    bool DeleteValue(std::string_view keyPath, std::string_view valueName);
    /// Deletes the key with its values and all its subkeys.
    bool DeleteKey(std::string_view keyPath);

private:
    /// Every key path of the file, as written.
    std::vector<std::string> KeyPaths() const;

    TIniFile FIni;
};

} // namespace kestrin
