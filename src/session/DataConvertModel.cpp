/*
 * Provides the model helpers that belong to no single option group: the class line for Describe,
 * finding a session file's section by scanning its text, expanding a name to a full path, and
 * splitting text at a separator.
 */
#include "session/DataConvertModel.h"

#include "platform/Folders.h"
#include "platform/TextConv.h"

#include <array>
#include <filesystem>

namespace kestrin {

void TDataConvertModel::Describe(std::string& text) const {
    text = "DataConvertModel class " + ClassName();
}

std::string TDataConvertModel::DetectSection(const std::string& fileName) {
    std::string content;
    try {
        // An unreadable file gives an empty section. The text is lowercased so headers match in
        // any case, and a substring search finds them anywhere in the file.
        content = AsciiLower(ReadWholeFile(fileName));
    } catch (const std::exception&) {
        return {};
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> sections{{
        {"[load]", "Load"},
        {"[unload]", "Unload"},
        {"[import]", "Import"},
        {"[export]", "Export"},
        {"[convert]", "Convert"},
    }};
    // Array order decides the result: a file that contains both [convert] and [load] yields Load.
    for (const auto& [header, name] : sections) {
        if (content.find(header) != std::string::npos) {
            return std::string(name);
        }
    }
    return {};
}

std::string TDataConvertModel::ExpandFileName(const std::string& fileName) {
    if (fileName.empty()) {
        return fileName;
    }
    std::error_code error;
    // On failure the name comes back unchanged rather than raising.
    auto full = std::filesystem::absolute(fileName, error);
    return error ? fileName : full.lexically_normal().string();
}

void SplitText(std::string_view text, std::string_view separator, std::vector<std::string>& list) {
    list.clear();
    std::string_view rest = TrimView(text);
    if (separator.empty()) {
        list.emplace_back(rest);
        return;
    }
    // For example, "a,b," split at "," gives "a", "b" and "".
    for (auto at = rest.find(separator); at != std::string_view::npos; at = rest.find(separator)) {
        list.emplace_back(rest.substr(0, at));
        rest.remove_prefix(at + separator.size());
    }
    list.emplace_back(rest);
}

} // namespace kestrin
