/*
 * Carries a query text through two rounds of substitution. CollectDefines fills FDefinitions from
 * the DEFINE lines, and ApplyDefines reads that member state to replace &&name references, so it
 * needs a CollectDefines call on the same script first. RemoveDefineLines then drops the DEFINE
 * lines. After that, FindMacros and ApplyMacros share one scanner, ForEachMacro, which skips
 * quoted text and comments; they find the remaining &name macros and put in the values asked
 * through AskMacroValue. Substitute runs these steps in exactly that order.
 */
#include "pgaccess/DefinedValuesParser.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace kestrin {
namespace {

// Sizes must match, then each byte is compared after tolower in the current C locale; the cast to
// unsigned char keeps bytes above 127 valid arguments for tolower.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again; an empty `from` would match everywhere and is refused.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty())
        return;
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// A trailing "\r" is dropped so CRLF texts give the same lines; a final line without a newline is
// kept, and a text ending in "\n" gives no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Zero is not blank, and bytes above 127 are never blank whether char is signed or not.
bool IsBlank(char c) {
    return c > 0 && c <= ' ';
}
bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Calls visit(position) for every "&" that starts a macro, skipping quoted text and comments.
template <class F> void ForEachMacro(const std::string& s, F visit) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = s[i];
        // A quote skips to the next identical quote, or to the end when unclosed; a doubled quote
        // inside a constant scans as one string closing and the next opening, so the scan stays in
        // step.
        if (c == '\'' || c == '"') {
            const std::size_t end = s.find(c, i + 1);
            i = end == std::string::npos ? n : end + 1;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            const std::size_t end = s.find('\n', i);
            i = end == std::string::npos ? n : end + 1;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == '&') {
            // A whole run of two or more "&" is skipped, so "&&name" and "&&&x" never yield a
            // macro.
            if (i + 1 < n && s[i + 1] == '&') {
                i += 2;
                while (i < n && s[i] == '&')
                    ++i;
            } else if (i + 1 < n && IsNameStart(s[i + 1])) {
                std::size_t end = i + 1;
                while (end < n && IsNameChar(s[end]))
                    ++end;
                visit(i, s.substr(i + 1, end - i - 1));
                i = end;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
}

} // namespace

// Example: 'DEFINE a="x y" b' gives "DEFINE", "a=x y" and "b".
std::vector<std::string> SplitParamWords(const std::string& text) {
    std::vector<std::string> words;
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (;;) {
        // Blanks and pairs of double quotes before a word are skipped together, so a lone ""
        // yields no word.
        for (;;) {
            while (i < n && IsBlank(text[i]))
                ++i;
            if (i + 1 < n && text[i] == '"' && text[i + 1] == '"') {
                i += 2;
            } else {
                break;
            }
        }
        if (i >= n)
            break;
        std::string word;
        while (i < n && !IsBlank(text[i]) && text[i] != '\0') {
            if (text[i] == '"') {
                ++i;
                while (i < n && text[i] != '"')
                    word += text[i++];
                // An unclosed quote takes the rest of the text into the word.
                if (i < n)
                    ++i;
            } else {
                word += text[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

// Earlier definitions are cleared, so repeated calls do not pile up. DEFINE is found anywhere on a
// line, matching the letter case exactly. Example: "DEFINE x = 1" becomes "DEFINE x=1" after the
// two replacements and yields ("x", "1").
void TDefinedValuesParser::CollectDefines(const std::string& script) {
    FDefinitions.clear();
    for (const std::string& line : Lines(script)) {
        // "DEFINE.*": from the first DEFINE of the line to its end.
        if (const std::size_t at = line.find("DEFINE"); at != std::string::npos) {
            std::string text = line.substr(at);
            ReplaceAll(text, " =", "=");
            ReplaceAll(text, "= ", "=");
            const auto words = SplitParamWords(text);
            for (std::size_t w = 1; w < words.size(); ++w) {
                const std::size_t eq = words[w].find('=');
                if (eq == std::string::npos) {
                    // A word without "=" defines its name with an empty value.
                    FDefinitions.emplace_back(words[w], "");
                } else {
                    // The split is at the first "=", so "a=b=c" gives "a" and "b=c"; duplicates
                    // are all kept, and lookups take the first.
                    FDefinitions.emplace_back(words[w].substr(0, eq), words[w].substr(eq + 1));
                }
            }
        }
    }
}

// Unlike the macro scan, quotes and comments are not skipped, so references inside string
// constants and comments are replaced too. Names are gathered as written and looked up without
// regard to case. Example: with tbl=orders, "from &&TBL" becomes "from orders"; undefined names
// stay as they are.
std::string TDefinedValuesParser::ApplyDefines(const std::string& script) const {
    if (FDefinitions.empty())
        return script;
    // Every match of "&&([\d|\w]+)", left to right.
    std::vector<std::string> names;
    // "|" counts as part of a reference name here, unlike in macro names.
    const auto isRefChar = [](char c) { return IsNameChar(c) || c == '|'; };
    for (std::size_t i = 0; i + 2 < script.size();) {
        if (script[i] == '&' && script[i + 1] == '&' && isRefChar(script[i + 2])) {
            std::size_t end = i + 2;
            while (end < script.size() && isRefChar(script[end]))
                ++end;
            names.push_back(script.substr(i + 2, end - i - 2));
            i = end;
        } else {
            ++i;
        }
    }
    // All names are gathered from the original script before any replacement, so a value that
    // holds "&&x" is replaced only if "&&x" also appears in the script itself.
    std::string result = script;
    for (const std::string& name : names) {
        const auto found = std::find_if(FDefinitions.begin(), FDefinitions.end(),
                                        [&](const TDefinition& d) { return SameText(d.first, name); });
        if (found != FDefinitions.end())
            ReplaceAll(result, "&&" + name, found->second);
    }
    return result;
}

// Splits on "\n" itself rather than through Lines so the line ends are kept: a removed DEFINE line
// leaves an empty line behind. Example: "DEFINE a=1\nselect &&a" gives "\nselect &&a".
std::string TDefinedValuesParser::RemoveDefineLines(const std::string& script) {
    std::string result;
    std::size_t start = 0;
    // Using "<=" lets a text ending in "\n" reach a final empty piece, so the trailing newline is
    // kept exactly.
    while (start <= script.size()) {
        std::size_t end = script.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = script.size();
        const std::string line = script.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t\r");
        // The match is case-sensitive and covers any word that begins with DEFINE; a line shorter
        // than six characters after its blanks fails the compare.
        const bool isDefine = first != std::string::npos && line.compare(first, 6, "DEFINE") == 0;
        if (!isDefine)
            result += line;
        if (!last)
            result += '\n';
        start = end + 1;
        if (last)
            break;
    }
    return result;
}

// Names are kept without duplicates, compared without regard to case, and the first spelling is
// kept: "&id … &ID" gives just "id".
std::vector<std::string> TDefinedValuesParser::FindMacros(const std::string& script) {
    std::vector<std::string> names;
    ForEachMacro(script, [&](std::size_t, const std::string& name) {
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return SameText(n, name); })) {
            names.push_back(name);
        }
    });
    return names;
}

// `copied` marks the end of the last part copied or replaced. The text between macros is copied
// verbatim, and a macro without a value simply stays inside the next copied gap. Values go in
// exactly as given, with no quoting added. Example: "id=&id" with ("id", "7") gives "id=7".
std::string TDefinedValuesParser::ApplyMacros(const std::string& script,
                                              const std::vector<TDefinition>& values) {
    std::string result;
    std::size_t copied = 0;
    ForEachMacro(script, [&](std::size_t pos, const std::string& name) {
        const auto found = std::find_if(values.begin(), values.end(),
                                        [&](const TDefinition& d) { return SameText(d.first, name); });
        if (found == values.end())
            return;
        result.append(script, copied, pos - copied);
        result += found->second;
        // Skips the "&" and the name as they appear in the script, whatever their case.
        copied = pos + 1 + name.size();
    });
    result.append(script, copied, std::string::npos);
    return result;
}

// AskMacroValue is called once for each distinct macro, in order of appearance; an empty answer
// removes the macro text.
std::string TDefinedValuesParser::Substitute(const std::string& script) {
    CollectDefines(script);
    const std::string text = RemoveDefineLines(ApplyDefines(script));
    std::vector<TDefinition> values;
    for (const std::string& name : FindMacros(text)) {
        values.emplace_back(name, AskMacroValue ? AskMacroValue(name) : std::string());
    }
    // Without macros the text after the define steps is returned as it is.
    return values.empty() ? text : ApplyMacros(text, values);
}

} // namespace kestrin
