#include "platform/UserStore.h"

#include "platform/Folders.h"
#include "platform/TextConv.h"

#include <exception>

namespace kestrin {

namespace {

// Key paths compare without regard to letter case and to leading or trailing backslashes.
std::string_view NormalKey(std::string_view keyPath) {
    while (!keyPath.empty() && keyPath.front() == '\\') {
        keyPath.remove_prefix(1);
    }
    while (!keyPath.empty() && keyPath.back() == '\\') {
        keyPath.remove_suffix(1);
    }
    return keyPath;
}

// True when `child` lies below `parent`; `rest` receives the part after "parent\".
bool IsBelow(std::string_view child, std::string_view parent, std::string_view& rest) {
    if (parent.empty()) {
        rest = child;
        return !child.empty();
    }
    if (child.size() <= parent.size() + 1 || child[parent.size()] != '\\' ||
        !SameTextAscii(child.substr(0, parent.size()), parent)) {
        return false;
    }
    rest = child.substr(parent.size() + 1);
    return true;
}

constexpr std::string_view kHex = "0123456789ABCDEF";

// "%" + two hexadecimal digits stands for a character that the INI form cannot keep in that
// place: "%" itself, line breaks, "]" in a key path, "=" in a value name, a ";" or "[" that
// would open a value name, and blanks at the ends of a name. Reading reverses exactly these, so
// any name (a logon for the database "sales]2024", say) comes back as it was written.
std::string Escape(std::string_view text, std::string_view special, bool ends) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool atEnd = i == 0 || i + 1 == text.size();
        if (c == '%' || c == '\r' || c == '\n' ||
            special.find(static_cast<char>(c)) != std::string_view::npos ||
            (ends && atEnd && (c <= ' ' || (i == 0 && (c == ';' || c == '['))))) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    const auto pos = kHex.find(static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// Undoes Escape for names (`names`) or values: only characters that it writes escaped there are
// decoded, any other "%" stays as it stands.
std::string Unescape(std::string_view text, bool names) {
    if (text.find('%') == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            const int c = high < 0 || low < 0 ? -1 : high * 16 + low;
            if (c == '%' || c == '\r' || c == '\n' ||
                (names && (c == ']' || c == '=' || c == ';' || c == '[' || (c >= 0 && c <= ' ')))) {
                out += static_cast<char>(c);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string StoredKey(std::string_view keyPath) {
    return Escape(keyPath, "[]", true);
}

std::string StoredName(std::string_view valueName) {
    return Escape(valueName, "=", true);
}

// A value that reading would change (blanks at an end, a quote pair around it) is stored inside
// one more pair of double quotes, which reading drops again.
std::string StoredForm(std::string_view text) {
    const bool padded = !text.empty() && (static_cast<unsigned char>(text.front()) <= ' ' ||
                                          static_cast<unsigned char>(text.back()) <= ' ');
    const bool quoted =
        text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
    const std::string escaped = Escape(text, "", false);
    return padded || quoted ? "\"" + escaped + "\"" : escaped;
}

} // namespace

std::string TUserStore::DefaultFileName() {
    return UserConfigHome() + "/Kestrin/registry.ini";
}

TUserStore::TUserStore() : TUserStore(DefaultFileName()) {}

TUserStore::TUserStore(std::string fileName) : FIni(std::move(fileName)) {
    FIni.SetNewFileMode(0600);
}

TFileLock TUserStore::LockForUpdate() const {
    return TFileLock(FIni.FileName());
}

std::optional<std::string> TUserStore::ReadString(std::string_view keyPath,
                                                  std::string_view valueName) const {
    const std::string key = StoredKey(NormalKey(keyPath));
    const std::string name = StoredName(valueName);
    try {
        for (auto& [stored, value] : FIni.ReadSectionValues(key)) {
            if (SameTextAscii(stored, name)) {
                return Unescape(value, false);
            }
        }
    } catch (const std::exception&) {
        // An unreadable store reads as an empty one.
    }
    return std::nullopt;
}

bool TUserStore::WriteString(std::string_view keyPath, std::string_view valueName, std::string_view text) {
    const std::string& file = FIni.FileName();
    const auto slash = file.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !ForceDirectories(file.substr(0, slash))) {
        return false;
    }
    try {
        FIni.WriteString(StoredKey(NormalKey(keyPath)), StoredName(valueName), StoredForm(text));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> TUserStore::KeyPaths() const {
    std::vector<std::string> keys;
    try {
        for (const auto& section : FIni.ReadSections()) {
            keys.push_back(Unescape(section, true));
        }
    } catch (const std::exception&) {
        // An unreadable store reads as an empty one.
    }
    return keys;
}

bool TUserStore::KeyExists(std::string_view keyPath) const {
    const auto key = NormalKey(keyPath);
    std::string_view rest;
    for (const auto& section : KeyPaths()) {
        if (SameTextAscii(NormalKey(section), key) || IsBelow(NormalKey(section), key, rest)) {
            return true;
        }
    }
    return false;
}

bool TUserStore::ValueExists(std::string_view keyPath, std::string_view valueName) const {
    try {
        return FIni.ValueExists(StoredKey(NormalKey(keyPath)), StoredName(valueName));
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> TUserStore::GetValueNames(std::string_view keyPath) const {
    std::vector<std::string> names;
    try {
        for (const auto& name : FIni.ReadSection(StoredKey(NormalKey(keyPath)))) {
            names.push_back(Unescape(name, true));
        }
    } catch (const std::exception&) {
    }
    return names;
}

std::vector<std::string> TUserStore::GetKeyNames(std::string_view keyPath) const {
    const auto key = NormalKey(keyPath);
    std::vector<std::string> names;
    std::string_view rest;
    for (const auto& section : KeyPaths()) {
        if (!IsBelow(NormalKey(section), key, rest)) {
            continue;
        }
        const auto name = rest.substr(0, rest.find('\\'));
        bool seen = false;
        for (const auto& n : names) {
            seen = seen || SameTextAscii(n, name);
        }
        if (!seen) {
            names.emplace_back(name);
        }
    }
    return names;
}

bool TUserStore::DeleteValue(std::string_view keyPath, std::string_view valueName) {
    try {
        FIni.DeleteKey(StoredKey(NormalKey(keyPath)), StoredName(valueName));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TUserStore::DeleteKey(std::string_view keyPath) {
    const auto key = NormalKey(keyPath);
    try {
        const auto lock = LockForUpdate();
        std::string_view rest;
        for (const auto& section : KeyPaths()) {
            if (SameTextAscii(NormalKey(section), key) || IsBelow(NormalKey(section), key, rest)) {
                FIni.EraseSection(StoredKey(section));
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kestrin
