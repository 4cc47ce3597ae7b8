/*
 * Looks up names in a TNameValueList: each operation scans the pairs in order and acts on the
 * first ASCII-case-insensitive match.
 */
#include "values/TableInfo.h"

#include "platform/TextConv.h"

namespace kestrin {

int TNameValueList::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < FPairs.size(); ++i) {
        if (SameTextAscii(FPairs[i].first, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TNameValueList::Value(std::string_view name) const {
    const int index = IndexOf(name);
    // An absent name and a present empty value both give "", which only Contains tells apart.
    return index >= 0 ? FPairs[static_cast<std::size_t>(index)].second : std::string();
}

void TNameValueList::SetValue(std::string_view name, std::string value) {
    const int index = IndexOf(name);
    if (index >= 0) {
        FPairs[static_cast<std::size_t>(index)].second = std::move(value);
    } else {
        FPairs.emplace_back(std::string(name), std::move(value));
    }
}

} // namespace kestrin
