#include "textsource/LineTextParser.h"

#include "platform/TextConv.h"

#include <algorithm>
#include <cstring>

namespace kestrin {

namespace {

/// The first code point of UTF-8 text; a byte that starts no valid sequence stands for itself.
char32_t FirstCodePoint(std::string_view text) {
    if (text.empty())
        return 0;
    auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80)
        return b0;
    std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
    if (len == 1 || text.size() < len || !IsValidUtf8(text.substr(0, len)))
        return b0;
    char32_t cp = b0 & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return cp;
}

bool IsBlank(unsigned char c) {
    return c >= 1 && c <= 0x20 && c != 0x09;
}

} // namespace

char32_t DelimiterFromName(std::string_view name) {
    if (name == "TAB")
        return U'\t';
    if (name == "WHITESPACE")
        return U' ';
    return FirstCodePoint(name);
}

std::string DelimiterToName(char32_t delimiter) {
    if (delimiter == U'\t')
        return "TAB";
    if (delimiter == U' ')
        return "WHITESPACE";
    return QuoteToName(delimiter);
}

char32_t QuoteFromName(std::string_view name) {
    return FirstCodePoint(name);
}

std::string QuoteToName(char32_t quote) {
    std::string name;
    if (quote != 0)
        AppendUtf8(name, quote);
    return name;
}

std::size_t CountCodePoint(std::string_view text, char32_t cp) {
    if (cp == 0)
        return 0;
    if (cp < 0x80)
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), static_cast<char>(cp)));
    std::string needle;
    AppendUtf8(needle, cp);
    std::size_t count = 0;
    for (std::size_t pos = text.find(needle); pos != std::string_view::npos;
         pos = text.find(needle, pos + needle.size()))
        ++count;
    return count;
}

TLineTextParser::TCodeBytes TLineTextParser::Encode(char32_t cp) {
    TCodeBytes code;
    if (cp == 0)
        return code;
    std::string bytes;
    AppendUtf8(bytes, cp);
    code.Length = std::min<std::size_t>(bytes.size(), 4);
    std::memcpy(code.Bytes, bytes.data(), code.Length);
    return code;
}

void TLineTextParser::Prepare() {
    if (FPreparedDelimiter == Delimiter && FPreparedQuote == Quote)
        return;
    FDelim = Encode(Delimiter);
    FQuote = Encode(Quote);
    for (int c = 0; c < 256; ++c)
        FStop[static_cast<std::size_t>(c)] = c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D;
    if (FDelim.Length > 0)
        FStop[static_cast<unsigned char>(FDelim.Bytes[0])] = true;
    FPreparedDelimiter = Delimiter;
    FPreparedQuote = Quote;
}

void TLineTextParser::Split(std::string_view text, TFieldList& fields) {
    Prepare();
    fields.Clear();
    // The text ends at its first NUL.
    if (const void* nul = std::memchr(text.data(), 0, text.size()))
        text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    const char* s = text.data();
    const std::size_t n = text.size();
    const std::string_view delim(FDelim.Bytes, FDelim.Length);
    const std::string_view quote(FQuote.Bytes, FQuote.Length);
    auto startsWith = [&](std::size_t i, std::string_view code) {
        return !code.empty() && n - i >= code.size() && std::memcmp(s + i, code.data(), code.size()) == 0;
    };
    auto skipBlanks = [&](std::size_t& i) {
        while (i < n && IsBlank(static_cast<unsigned char>(s[i])))
            ++i;
    };

    std::size_t i = 0;
    skipBlanks(i);
    while (i < n) {
        if (startsWith(i, quote)) {
            std::string& field = fields.AddEmpty();
            i += quote.size();
            for (;;) {
                const void* hit = std::memchr(s + i, quote[0], n - i);
                std::size_t q = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s) : n;
                if (q < n && !startsWith(q, quote)) {
                    // Only the first byte of a multi-byte quote matched: keep it and search on.
                    field.append(s + i, q + 1 - i);
                    i = q + 1;
                    continue;
                }
                field.append(s + i, q - i);
                if (q >= n) {
                    i = n;
                    break;
                }
                i = q + quote.size();
                if (startsWith(i, quote)) {
                    field.append(quote);
                    i += quote.size();
                    continue;
                }
                break;
            }
        } else {
            const std::size_t start = i;
            if (delim.size() <= 1) {
                while (i < n && !FStop[static_cast<unsigned char>(s[i])])
                    ++i;
            } else {
                // A multi-byte delimiter: its first byte stops the scan only when the rest follows.
                while (i < n) {
                    auto c = static_cast<unsigned char>(s[i]);
                    if (FStop[c] && (c < 0x80 || startsWith(i, delim)))
                        break;
                    ++i;
                }
            }
            fields.Add(std::string_view(s + start, i - start));
        }
        skipBlanks(i);
        if (startsWith(i, delim)) {
            if (i + delim.size() == n)
                fields.AddEmpty();
            i += delim.size();
            skipBlanks(i);
        }
    }
}

} // namespace kestrin
