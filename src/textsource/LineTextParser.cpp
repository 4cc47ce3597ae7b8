#include "textsource/LineTextParser.h"

#include "platform/TextConv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KESTRIN_CLANG_SANITIZED 1
#endif
#endif
#ifndef KESTRIN_CLANG_SANITIZED
#define KESTRIN_CLANG_SANITIZED 0
#endif

bool IsBlank(unsigned char c) {
    return c >= 1 && c <= 0x20 && c != 0x09;
}

/// Finds the bytes that end a field, for a delimiter and quote of one byte each (or the first byte
/// of a longer quote, which the caller then checks in full): 16 bytes at a time
/// where it can, and the last bytes of a text with one load when that load stays inside the
/// text's memory page (it cannot fault; the bytes past the text are masked off).
class TAsciiScanner {
public:
    /// -1 for no delimiter or quote.
    TAsciiScanner(int delimiter, int quote) : FDelimiter(delimiter), FQuote(quote) {
#if defined(__SSE2__)
        FDelimiterV = _mm_set1_epi8(static_cast<char>(delimiter < 0 ? 0 : delimiter));
        FQuoteV = _mm_set1_epi8(static_cast<char>(quote < 0 ? 0 : quote));
#endif
    }

    /// The first byte at or after p that ends an unquoted field (the delimiter), or e.
    const char* Unquoted(const char* p, const char* e) const {
        return Find<false>(p, e);
    }

    /// The first quote byte at or after p, or e.
    const char* Quoted(const char* p, const char* e) const {
        return Find<true>(p, e);
    }

private:
    /// The first byte at or after p that ends the field, or e: whole 16-byte loads where it can,
    /// byte by byte for the rest. A template, so that the vector test is inlined into the loop.
    template <bool InQuotes> const char* Find(const char* p, const char* e) const {
#if defined(__SSE2__)
        while (e - p >= 16) {
            const unsigned mask = Mask<InQuotes>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            if (mask != 0)
                return p + __builtin_ctz(mask);
            p += 16;
        }
        // The sanitizers would report the masked bytes past the text as read (GCC names them with
        // __SANITIZE_*__, clang through __has_feature).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !KESTRIN_CLANG_SANITIZED
        if (p < e && PageSafe(p)) {
            const unsigned mask =
                Mask<InQuotes>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) & ((1u << (e - p)) - 1);
            return mask != 0 ? p + __builtin_ctz(mask) : e;
        }
#endif
#endif
        while (p < e && !Stops<InQuotes>(static_cast<unsigned char>(*p)))
            ++p;
        return p;
    }

    template <bool InQuotes> bool Stops(unsigned char c) const {
        return static_cast<int>(c) == (InQuotes ? FQuote : FDelimiter);
    }

#if defined(__SSE2__)
    template <bool InQuotes> unsigned Mask(__m128i c) const {
        if constexpr (InQuotes)
            return QuotedMask(c);
        else
            return UnquotedMask(c);
    }
#endif

#if defined(__SSE2__)
    static bool PageSafe(const char* p) {
        return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16;
    }
    unsigned UnquotedMask(__m128i c) const {
        // Without a delimiter no byte matches it (FDelimiterV then holds NUL, an ordinary byte).
        return FDelimiter >= 0 ? static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, FDelimiterV))) : 0;
    }
    unsigned QuotedMask(__m128i c) const {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, FQuoteV)));
    }
    __m128i FDelimiterV;
    __m128i FQuoteV;
#endif
    int FDelimiter;
    int FQuote;
};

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
    FStop.fill(false);
    if (FDelim.Length > 0)
        FStop[static_cast<unsigned char>(FDelim.Bytes[0])] = true;
    FPreparedDelimiter = Delimiter;
    FPreparedQuote = Quote;
}

void TLineTextParser::Split(std::string_view text, TFieldList& fields) {
    Prepare();
    fields.Clear();
    FEndedInQuote = false;
    if (Delimiter < 0x80 && Quote < 0x80)
        FLastFieldStart = SplitAscii(text, fields, FEndedInQuote);
    else
        FLastFieldStart = SplitGeneral(text, fields, FEndedInQuote);
}

std::size_t TLineTextParser::SplitAscii(std::string_view text, TFieldList& fields, bool& openQuote) const {
    const char* p = text.data();
    const char* const e = p + text.size();
    // -1 for none, so that no byte compares equal.
    const int delim = Delimiter != 0 ? static_cast<int>(Delimiter) : -1;
    const int quote = Quote != 0 ? static_cast<int>(Quote) : -1;
    const TAsciiScanner scan(delim, quote);
    const bool plainDelimiter = delim >= 0 && !IsBlank(static_cast<unsigned char>(delim));
    // A control character as delimiter is never skipped as a blank: two of them in a row give an
    // empty field. Only the space delimiter takes a run of blanks as one separator.
    const int kept = delim != ' ' ? delim : -1;
    auto byte = [](const char* x) { return static_cast<int>(static_cast<unsigned char>(*x)); };
    auto skipBlanks = [&]() {
        while (p < e && IsBlank(static_cast<unsigned char>(*p)) && byte(p) != kept)
            ++p;
    };

    skipBlanks();
    const char* last = e;
    while (p < e) {
        last = p;
        if (byte(p) == quote) {
            ++p;
            // The value is a view of the text unless a doubled quote has to be made single.
            const char* const start = p;
            const char* end = p;
            const char* copied = p;
            std::string* unescaped = nullptr;
            for (;;) {
                const char* q = scan.Quoted(p, e);
                if (q == e) {
                    // No closing quote: the field takes the rest of the text.
                    end = p = q;
                    openQuote = true;
                    break;
                }
                if (q + 1 < e && byte(q + 1) == quote) {
                    if (unescaped == nullptr)
                        unescaped = &fields.AddOwned();
                    unescaped->append(copied, static_cast<std::size_t>(q + 1 - copied));
                    p = copied = q + 2;
                    continue;
                }
                end = q;
                p = q + 1;
                break;
            }
            if (unescaped != nullptr) {
                unescaped->append(copied, static_cast<std::size_t>(end - copied));
                fields.SetLast(*unescaped);
            } else {
                fields.AddView(std::string_view(start, static_cast<std::size_t>(end - start)));
            }
        } else {
            const char* const start = p;
            p = scan.Unquoted(p, e);
            fields.AddView(std::string_view(start, static_cast<std::size_t>(p - start)));
        }
        // Blanks, then perhaps the delimiter; a delimiter that is no blank mostly follows at once.
        if (!(plainDelimiter && p < e && byte(p) == delim))
            skipBlanks();
        if (p < e && byte(p) == delim) {
            ++p;
            if (p == e) {
                fields.AddView({});
                last = e;
                break;
            }
            skipBlanks();
        }
    }
    return static_cast<std::size_t>(last - text.data());
}

std::size_t TLineTextParser::SplitGeneral(std::string_view text, TFieldList& fields, bool& openQuote) {
    const char* s = text.data();
    const std::size_t n = text.size();
    // The byte at i, 0 past the end.
    auto at = [&](std::size_t i) { return i < n ? static_cast<unsigned char>(s[i]) : 0; };
    const std::string_view delim(FDelim.Bytes, FDelim.Length);
    const std::string_view quote(FQuote.Bytes, FQuote.Length);
    const TAsciiScanner scan(delim.size() == 1 ? static_cast<unsigned char>(delim[0]) : -1,
                             quote.empty() ? -1 : static_cast<unsigned char>(quote[0]));
    auto startsWith = [&](std::size_t i, std::string_view code) {
        if (code.empty() || i >= n || s[i] != code[0])
            return false;
        return code.size() == 1 ||
               (n - i >= code.size() && std::memcmp(s + i + 1, code.data() + 1, code.size() - 1) == 0);
    };
    const int kept = delim.size() == 1 && delim[0] != ' ' ? static_cast<unsigned char>(delim[0]) : -1;
    auto skipBlanks = [&](std::size_t& i) {
        while (IsBlank(at(i)) && static_cast<int>(at(i)) != kept)
            ++i;
    };

    std::size_t i = 0;
    skipBlanks(i);
    std::size_t last = n;
    while (i < n) {
        last = i;
        if (startsWith(i, quote)) {
            i += quote.size();
            // The value is a view of the text unless a doubled quote has to be made single.
            const std::size_t start = i;
            std::size_t end = i;
            std::string* unescaped = nullptr;
            std::size_t copied = start;
            for (;;) {
                const std::size_t q = static_cast<std::size_t>(scan.Quoted(s + i, s + n) - s);
                if (q >= n) {
                    // No closing quote: the field takes the rest of the text.
                    end = i = q;
                    openQuote = true;
                    break;
                }
                if (!startsWith(q, quote)) {
                    // Only the first byte of a multi-byte quote matched: search on.
                    i = q + 1;
                    continue;
                }
                if (startsWith(q + quote.size(), quote)) {
                    if (unescaped == nullptr)
                        unescaped = &fields.AddOwned();
                    unescaped->append(s + copied, q + quote.size() - copied);
                    i = copied = q + 2 * quote.size();
                    continue;
                }
                end = q;
                i = q + quote.size();
                break;
            }
            if (unescaped != nullptr) {
                unescaped->append(s + copied, end - copied);
                fields.SetLast(*unescaped);
            } else {
                fields.AddView(std::string_view(s + start, end - start));
            }
        } else {
            const std::size_t start = i;
            if (delim.size() <= 1) {
                i = static_cast<std::size_t>(scan.Unquoted(s + i, s + n) - s);
            } else {
                // A multi-byte delimiter: its first byte stops the scan only when the rest follows.
                while (i < n) {
                    auto c = static_cast<unsigned char>(s[i]);
                    if (FStop[c] && (c < 0x80 || startsWith(i, delim)))
                        break;
                    ++i;
                }
            }
            fields.AddView(std::string_view(s + start, i - start));
        }
        skipBlanks(i);
        if (startsWith(i, delim)) {
            if (i + delim.size() >= n) {
                fields.AddView({});
                last = n;
            }
            i += delim.size();
            skipBlanks(i);
        }
    }
    return last;
}

} // namespace kestrin
