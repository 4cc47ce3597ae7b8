/*
 * Gives the base dialect's default answers and the shared name helpers: string escaping, parameter
 * placeholders, full table names and the parsing of double-quoted identifiers. Names pass through
 * the virtual QuoteName, so a kind changes their quoting by overriding that one method.
 */
#include "pgaccess/DBHelper.h"

#include "platform/TextConv.h"

#include <stdexcept>

namespace kestrin {

std::string TDBHelper::EscapeString(std::string_view text) const {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        result += c;
        // Example: O'Brien becomes O''Brien.
        if (c == '\'') {
            result += '\'';
        }
    }
    return result;
}

std::string TDBHelper::GetParamExpr(const std::string& paramName, const std::string&) const {
    // Example: paramName id gives :id, whatever the type name.
    return ":" + paramName;
}

std::string TDBHelper::GetLobParamExpr(const std::string& paramName, const std::string&) const {
    return ":" + paramName;
}

std::string TDBHelper::GetStringToDateFunction(int) const {
    if (HasStringToDateFunction()) {
        // A kind that reports a string-to-date function but keeps this base method fails loudly;
        // one without such a function gets empty text.
        throw std::logic_error("Class: " + ClassName() + " Should implement GetStringToDateFunction");
    }
    return {};
}

bool TDBHelper::CanGetRecordCount(TDBConnection*, const std::string&) const {
    return true;
}

void TDBHelper::AdjustFieldTypes(TNameValueList&) const {}

std::string TDBHelper::GetFullTableName(const std::string& schema, const std::string& table) const {
    // Both names are trimmed first. Example: schema " s " and table "t" give QuoteName("s") + "."
    // + QuoteName("t").
    const std::string quotedTable = QuoteName(Trim(table));
    const std::string trimmedSchema = Trim(schema);
    return trimmedSchema.empty() ? quotedTable : QuoteName(trimmedSchema) + "." + quotedTable;
}

std::string TDBHelper::GetQuotedNameList(const std::vector<std::string>& names) const {
    std::string result;
    for (const auto& name : names) {
        if (!result.empty()) {
            result += ',';
        }
        result += QuoteName(name);
    }
    return result;
}

// Walks one quoted part at a time. Example: "a"."b" is true, while "" (empty quotes) and "a". are
// false.
bool IsQuotedIdentifier(std::string_view name) {
    std::size_t pos = 0;
    while (true) {
        if (pos >= name.size() || name[pos] != '"') {
            return false;
        }
        ++pos;
        bool closed = false;
        std::size_t length = 0;
        while (pos < name.size()) {
            if (name[pos] == '"') {
                // A doubled quote is one character of the name and does not close it.
                if (pos + 1 < name.size() && name[pos + 1] == '"') {
                    pos += 2;
                    ++length;
                    continue;
                }
                closed = true;
                ++pos;
                break;
            }
            ++pos;
            ++length;
        }
        if (!closed || length == 0) {
            return false;
        }
        if (pos == name.size()) {
            return true;
        }
        if (name[pos] != '.') {
            return false;
        }
        ++pos;
    }
}

std::string UnquoteName(std::string_view name) {
    if (!IsQuotedIdentifier(name)) {
        return std::string(name);
    }
    std::string result;
    // Skips the first and last characters, the enclosing quotes; a lone quote inside means several
    // joined identifiers.
    for (std::size_t pos = 1; pos + 1 < name.size(); ++pos) {
        if (name[pos] == '"') {
            if (name[pos + 1] != '"') {
                // Several identifiers joined by "."; leave them as they are.
                return std::string(name);
            }
            ++pos;
        }
        result += name[pos];
    }
    return result;
}

} // namespace kestrin
