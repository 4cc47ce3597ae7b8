/*
 * Builds SQL literals and rewrites statements while leaving quoted strings, quoted names and
 * comments untouched. IsNameChar, SkipQuoted and SkipComment decide where a name ends and where
 * quoted text or a comment stops. ReplaceParam, FindKeyword and ConvertNamedParams walk the
 * statement with them and jump over each quoted run in one step. QuoteSqlText and
 * IsSqlNumberLiteral work on a single value.
 */
#include "writing/SqlText.h"

#include <cctype>

namespace kestrin {

namespace {

// Bytes of 0x80 and above also continue a name, so a multi-byte character inside an identifier
// never splits it.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

/// End of the quoted text that starts at `pos` (a ' or "); the position after its closing quote.
/// In an E'...' literal a backslash escapes the next character.
std::size_t SkipQuoted(std::string_view sql, std::size_t pos) {
    const char quote = sql[pos];
    // Backslash escapes apply only when an E or e stands right before the quote and does not end a
    // longer name: E'a\'b' uses them, type'x' does not.
    const bool escapes = quote == '\'' && pos > 0 && (sql[pos - 1] == 'E' || sql[pos - 1] == 'e') &&
                         (pos < 2 || !IsNameChar(sql[pos - 2]));
    std::size_t i = pos + 1;
    while (i < sql.size()) {
        if (!escapes) {
            // A missing closing quote makes the rest of the text count as quoted.
            i = sql.find(quote, i);
            if (i == std::string_view::npos) {
                return sql.size();
            }
        } else if (sql[i] == '\\') {
            // The backslash and the character after it are skipped together, so an escaped quote
            // never closes the literal; stepping past the end just ends the loop.
            i += 2;
            continue;
        }
        if (sql[i] == quote) {
            // Two quotes in a row stand for one quote inside the text, so 'it''s' ends only after
            // its last quote.
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

/// End of a comment starting at `pos`, or `pos` when none starts there.
std::size_t SkipComment(std::string_view sql, std::size_t pos) {
    if (sql.substr(pos, 2) == "--") {
        const auto end = sql.find('\n', pos);
        return end == std::string_view::npos ? sql.size() : end + 1;
    }
    if (sql.substr(pos, 2) == "/*") {
        const auto end = sql.find("*/", pos + 2);
        return end == std::string_view::npos ? sql.size() : end + 2;
    }
    return pos;
}

} // namespace

std::string QuoteSqlText(std::string_view text) {
    // Only a text holding a backslash gets the E form: a'b becomes 'a''b' and a\b becomes E'a\\b'.
    const bool backslash = text.find('\\') != std::string_view::npos;
    std::string result = backslash ? "E'" : "'";
    result.reserve(text.size() + 3);
    for (const char c : text) {
        result += c;
        if (c == '\'' || (backslash && c == '\\')) {
            result += c;
        }
    }
    return result + "'";
}

bool IsSqlNumberLiteral(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i - start;
    };
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    std::size_t count = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        // Digits before and after the point are counted together, so "1.", ".5" and "-2.25" pass
        // but "." and "-" do not.
        count += digits();
    }
    if (count == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        // An exponent needs a digit: "1E-5" passes, while "1e" and "1e+" fail.
        if (digits() == 0) {
            return false;
        }
    }
    // Leftover characters such as a space or a suffix reject the text; an empty text already
    // failed with no digits.
    return i == text.size();
}

std::string ReplaceParam(std::string_view sql, std::string_view expr, std::string_view literal) {
    std::string result;
    result.reserve(sql.size() + literal.size());
    if (expr.empty()) {
        result.append(sql);
        return result;
    }
    const char first = expr.front();
    const bool endsInName = IsNameChar(expr.back());
    const std::size_t size = sql.size();
    std::size_t copied = 0;
    std::size_t i = 0;
    // Plain text is copied in runs; only a quote or the first character of `expr` needs a look.
    while (i < size) {
        const char c = sql[i];
        // A match is refused when expr ends in a name character and sql continues that name, or
        // when expr starts with ':' right after another ':', so the cast in "x::p" is not taken
        // for :p.
        if (c == first && sql.compare(i, expr.size(), expr) == 0 &&
            !(endsInName && i + expr.size() < size && IsNameChar(sql[i + expr.size()])) &&
            !(first == ':' && i > 0 && sql[i - 1] == ':')) {
            result.append(sql.substr(copied, i - copied));
            result += literal;
            // Scanning resumes in sql after the match, so the inserted literal is never examined.
            i += expr.size();
            copied = i;
            continue;
        }
        if (c == '\'' || c == '"') {
            // `copied` is not moved here, so the quoted run stays in the pending plain-text run.
            i = SkipQuoted(sql, i);
            continue;
        }
        ++i;
    }
    result.append(sql.substr(copied));
    return result;
}

std::size_t FindKeyword(std::string_view sql, std::string_view word) {
    std::size_t i = 0;
    while (i < sql.size()) {
        if (sql[i] == '\'' || sql[i] == '"') {
            i = SkipQuoted(sql, i);
            continue;
        }
        if (const std::size_t end = SkipComment(sql, i); end != i) {
            i = end;
            continue;
        }
        // Only a whole token of the same length matching regardless of case counts:
        // FindKeyword("select 'from' FROM t", "from") returns 14, and "fromage" never matches.
        if (IsNameChar(sql[i])) {
            std::size_t end = i;
            while (end < sql.size() && IsNameChar(sql[end])) {
                ++end;
            }
            const std::string_view token = sql.substr(i, end - i);
            if (token.size() == word.size()) {
                bool same = true;
                for (std::size_t k = 0; k < token.size(); ++k) {
                    same = same && std::tolower(static_cast<unsigned char>(token[k])) ==
                                       std::tolower(static_cast<unsigned char>(word[k]));
                }
                if (same) {
                    return i;
                }
            }
            i = end;
            continue;
        }
        ++i;
    }
    return std::string_view::npos;
}

std::string ConvertNamedParams(std::string_view sql, std::vector<std::string>& names) {
    names.clear();
    std::string result;
    result.reserve(sql.size());
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = SkipQuoted(sql, i);
            result.append(sql.substr(i, end - i));
            i = end;
            continue;
        }
        if (const std::size_t end = SkipComment(sql, i); end != i) {
            result.append(sql.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            result += "::";
            i += 2;
            continue;
        }
        // A ':' followed by '$' is not a parameter, so ":$1" stays as written.
        if (c == ':' && i + 1 < sql.size() && IsNameChar(sql[i + 1]) && sql[i + 1] != '$') {
            std::size_t end = i + 1;
            while (end < sql.size() && IsNameChar(sql[end])) {
                ++end;
            }
            const std::string name(sql.substr(i + 1, end - i - 1));
            std::size_t index = 0;
            // A repeated name keeps its first number: "a = :x or b = :y or c = :x" becomes "a = $1
            // or b = $2 or c = $1" with names {"x", "y"}.
            while (index < names.size() && names[index] != name) {
                ++index;
            }
            if (index == names.size()) {
                names.push_back(name);
            }
            result += "$" + std::to_string(index + 1);
            i = end;
            continue;
        }
        if (IsNameChar(c)) {
            // A name is copied whole, so a colon can never be taken from inside one.
            std::size_t end = i;
            while (end < sql.size() && IsNameChar(sql[end])) {
                ++end;
            }
            result.append(sql.substr(i, end - i));
            i = end;
            continue;
        }
        result += c;
        ++i;
    }
    return result;
}

} // namespace kestrin
