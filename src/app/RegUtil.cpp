/*
 * Reads and writes single string values of the current user's store through TUserStore.
 */
#include "app/RegUtil.h"

#include "platform/UserStore.h"

namespace kestrin {

std::string ReadRegString(std::string_view keyPath, std::string_view valueName) {
    TUserStore store;
    if (auto value = store.ReadString(keyPath, valueName)) {
        return std::move(*value);
    }
    // The missing value is created empty, so the next read finds it.
    store.WriteString(keyPath, valueName, "");
    return {};
}

void WriteRegString(std::string_view keyPath, std::string_view valueName, std::string_view text) {
    TUserStore store;
    store.WriteString(keyPath, valueName, text);
}

} // namespace kestrin
