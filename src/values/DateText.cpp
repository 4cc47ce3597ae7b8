#include "values/DateText.h"

namespace kestrin::datetext {

std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to) {
    std::string result(text);
    if (from.empty()) {
        return result;
    }
    if (const auto pos = result.find(from); pos != std::string::npos) {
        result.replace(pos, from.size(), to);
    }
    return result;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const auto found = text.find(from, pos);
        if (found == std::string_view::npos) {
            result += text.substr(pos);
            return result;
        }
        result += text.substr(pos, found - pos);
        result += to;
        pos = found + from.size();
    }
}

std::string UpperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

} // namespace kestrin::datetext
