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

// A value that reading would change (blanks at an end, a quote pair around it) is stored inside
// one more pair of double quotes, which reading drops again.
std::string StoredForm(std::string_view text) {
    const bool padded = !text.empty() && (static_cast<unsigned char>(text.front()) <= ' ' ||
                                          static_cast<unsigned char>(text.back()) <= ' ');
    const bool quoted =
        text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
    return padded || quoted ? "\"" + std::string(text) + "\"" : std::string(text);
}

} // namespace

std::string TUserStore::DefaultFileName() {
    return UserConfigHome() + "/Kestrin/registry.ini";
}

TUserStore::TUserStore() : TUserStore(DefaultFileName()) {}

TUserStore::TUserStore(std::string fileName) : FIni(std::move(fileName)) {
    FIni.SetNewFileMode(0600);
}

std::optional<std::string> TUserStore::ReadString(std::string_view keyPath,
                                                  std::string_view valueName) const {
    const auto key = NormalKey(keyPath);
    try {
        if (!FIni.ValueExists(key, valueName)) {
            return std::nullopt;
        }
        for (auto& [name, value] : FIni.ReadSectionValues(key)) {
            if (SameTextAscii(name, valueName)) {
                return std::move(value);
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
        FIni.WriteString(NormalKey(keyPath), valueName, StoredForm(text));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TUserStore::KeyExists(std::string_view keyPath) const {
    const auto key = NormalKey(keyPath);
    try {
        std::string_view rest;
        for (const auto& section : FIni.ReadSections()) {
            if (SameTextAscii(NormalKey(section), key) || IsBelow(NormalKey(section), key, rest)) {
                return true;
            }
        }
    } catch (const std::exception&) {
    }
    return false;
}

bool TUserStore::ValueExists(std::string_view keyPath, std::string_view valueName) const {
    try {
        return FIni.ValueExists(NormalKey(keyPath), valueName);
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> TUserStore::GetValueNames(std::string_view keyPath) const {
    try {
        return FIni.ReadSection(NormalKey(keyPath));
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<std::string> TUserStore::GetKeyNames(std::string_view keyPath) const {
    const auto key = NormalKey(keyPath);
    std::vector<std::string> names;
    try {
        std::string_view rest;
        for (const auto& section : FIni.ReadSections()) {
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
    } catch (const std::exception&) {
    }
    return names;
}

bool TUserStore::DeleteValue(std::string_view keyPath, std::string_view valueName) {
    try {
        FIni.DeleteKey(NormalKey(keyPath), valueName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TUserStore::DeleteKey(std::string_view keyPath) {
    const auto key = NormalKey(keyPath);
    try {
        std::string_view rest;
        for (const auto& section : FIni.ReadSections()) {
            if (SameTextAscii(NormalKey(section), key) || IsBelow(NormalKey(section), key, rest)) {
                FIni.EraseSection(section);
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kestrin
