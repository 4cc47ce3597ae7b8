/*
 * Turns stored texts into integers and booleans, unscrambles stored passwords, and prepares the
 * paths and permissions of logon files. Reads go through TUserStore::ReadString and then
 * TextToInteger. As a result, a missing value and a text that is not a number both end up as the
 * caller's default.
 */
#include "pgaccess/LogonStoreUtil.h"

#include "pgaccess/CryptUtil.h"
#include "platform/TextConv.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace kestrin {

std::optional<long long> TextToInteger(std::string_view text) {
    text = TrimView(text);
    // std::from_chars rejects a leading "+", so it is removed first: " +12 " gives 12.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    long long value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Trailing characters ("12x") and values outside the long long range both give nothing.
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

bool ReadStoreBool(const TUserStore& store, std::string_view key, std::string_view name, bool defaultValue) {
    const auto value = ReadStoreInteger(store, key, name);
    // Any non-zero number is true: "2" gives true, "abc" gives defaultValue.
    return value ? *value != 0 : defaultValue;
}

std::optional<long long> ReadStoreInteger(const TUserStore& store, std::string_view key,
                                          std::string_view name) {
    const auto text = store.ReadString(key, name);
    return text ? TextToInteger(*text) : std::nullopt;
}

std::string RestorePassword(const std::string& stored, bool encrypted) {
    // An empty stored text stays empty even when flagged as scrambled.
    return encrypted && !stored.empty() ? DecryptPassword(stored) : stored;
}

std::string ExpandFileName(const std::string& fileName) {
    if (fileName.empty()) {
        return fileName;
    }
    std::error_code ec;
    const auto full = std::filesystem::absolute(fileName, ec);
    // When the path cannot be made absolute, the name is returned unchanged; "." and ".." parts
    // are folded, so "a/../b.ini" becomes "<current folder>/b.ini".
    return ec ? fileName : full.lexically_normal().string();
}

void MakeFilePrivate(const std::string& fileName) {
    struct stat st {};
    // A file whose group and other bits are already clear is not touched.
    if (::stat(fileName.c_str(), &st) != 0 || (st.st_mode & 077) == 0) {
        return;
    }
    if (::chmod(fileName.c_str(), 0600) != 0) {
        throw std::runtime_error("Cannot make file \"" + fileName + "\" private to its owner. " +
                                 std::strerror(errno));
    }
}

} // namespace kestrin
