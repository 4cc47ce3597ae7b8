/*
 * Converts between UTF-8, Windows-1252 and UTF-16 and measures UTF-8 by code points.
 * SequenceLength is the one validity test: IsValidUtf8 walks text with it, and Utf8ToCp1252 uses
 * it to decode or to replace bad bytes. Utf8Length and Utf8Offset only count non-continuation
 * bytes without validating. ReadTextFile picks a decoder from the byte-order mark, and
 * EightBitToUtf8 falls back to Windows-1252 whenever IsValidUtf8 rejects the bytes.
 */
#include "platform/TextConv.h"

#include "platform/Folders.h"

#include <array>

namespace kestrin {

// Indexed by byte minus 0x80; Cp1252ToUtf8 reads it forward, and Utf8ToCp1252 searches it linearly
// for the reverse mapping.
const std::array<char16_t, 32> Cp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                             0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is malformed or incomplete.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        return 1;
    }
    std::size_t len;
    char32_t min;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms; lead bytes
    // above 0xF4 would exceed U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > text.size()) {
        return 0;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. E2 82 AC builds 0x02, then 0x82, then 0x20AC.
    char32_t cp = b0 & (0x3F >> (len - 1));
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below the 0x800 minimum), values past
    // U+10FFFF and UTF-16 surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return len;
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Fast path over ASCII runs.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = SequenceLength(text, i);
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

std::size_t Utf8CompletePrefix(std::string_view text) {
    // Look back at most three bytes for the lead byte of an unfinished sequence.
    const std::size_t n = text.size();
    // For text ending in E2 82, the loop skips 82 and finds lead byte E2 at back 2, which needs 3
    // bytes, so it returns n - 2 and the cut character is held back.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(text[n - back]);
        if ((b & 0xC0) == 0x80) {
            continue; // continuation byte, keep looking for the lead
        }
        std::size_t need = 1;
        if (b >= 0xC0 && b <= 0xDF) {
            need = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 3;
        } else if (b >= 0xF0) {
            need = 4;
        }
        // A lead byte whose sequence fits in the bytes already seen, or an ASCII byte (need 1),
        // means nothing is unfinished.
        return need > back ? n - back : n;
    }
    return n;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Bytes from 0x80 take two or three UTF-8 bytes each, so the extra eighth is only a starting
    // guess, not a bound.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else if (b < 0xA0) {
            AppendUtf8(out, Cp1252High[b - 0x80]);
        } else {
            AppendUtf8(out, b);
        }
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = SequenceLength(text, i);
        if (len == 0) {
            // Each byte that does not start a valid sequence becomes one '?', and decoding resumes
            // at the next byte.
            out += '?';
            ++i;
            continue;
        }
        char32_t cp = static_cast<unsigned char>(text[i]);
        if (len > 1) {
            cp &= 0x3F >> (len - 1);
            for (std::size_t k = 1; k < len; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
        }
        i += len;
        // ASCII and U+00A0..U+00FF are the same single byte in Windows-1252; everything else, C1
        // controls included, goes through the table.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        for (std::size_t k = 0; k < Cp1252High.size(); ++k) {
            if (Cp1252High[k] == cp) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Counts bytes that are not 10xxxxxx continuation bytes, so "é" (C3 A9) counts as one.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

std::size_t Utf8Offset(std::string_view text, std::size_t chars) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // For "aéb" (61 C3 A9 62), index 2 returns 3, and any index from 3 upward returns 4,
            // the size.
            if (seen == chars) {
                return i;
            }
            ++seen;
        }
    }
    return text.size();
}

std::string EightBitToUtf8(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string_view TrimView(std::string_view text) {
    std::size_t b = 0, e = text.size();
    // Everything at or below ' ' counts as blank, control characters included; an all-blank text
    // yields an empty view.
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') {
        ++b;
    }
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') {
        --e;
    }
    return text.substr(b, e - b);
}

std::string Trim(std::string_view text) {
    return std::string(TrimView(text));
}

std::size_t Utf16ToUtf8(std::string_view bytes, bool bigEndian, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    const auto unitAt = [&](std::size_t i) -> char32_t {
        const unsigned char b0 = p[2 * i], b1 = p[2 * i + 1];
        return bigEndian ? char32_t((b0 << 8) | b1) : char32_t((b1 << 8) | b0);
    };
    char* const start = out;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unitAt(i);
        if (u < 0x80) {
            *out++ = static_cast<char>(u);
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unitAt(i + 1) >= 0xDC00 &&
                   unitAt(i + 1) <= 0xDFFF) {
            // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = U+1F600, and the low unit is consumed.
            out = PutUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out = PutUtf8(out, 0xFFFD);
        } else {
            out = PutUtf8(out, u);
        }
    }
    // A trailing odd byte cannot form a unit and is written as one U+FFFD.
    if (bytes.size() % 2 != 0) {
        out = PutUtf8(out, 0xFFFD);
    }
    return static_cast<std::size_t>(out - start);
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    // Each unit yields at most three bytes, since a surrogate pair yields four bytes for two
    // units, and three more cover the U+FFFD of an odd byte; the string is then shrunk to what was
    // written.
    std::string out(3 * (bytes.size() / 2) + 3, '\0');
    out.resize(Utf16ToUtf8(bytes, bigEndian, out.data()));
    return out;
}

std::string ReadTextFile(const std::string& fileName) {
    const std::string bytes = ReadWholeFile(fileName);
    // Only a UTF-8 mark returns the rest unchecked; UTF-16 marks choose the byte order, and
    // unmarked bytes go through the UTF-8-or-Windows-1252 test.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return bytes.substr(3);
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return Utf16ToUtf8(std::string_view(bytes).substr(2), false);
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return Utf16ToUtf8(std::string_view(bytes).substr(2), true);
    }
    return EightBitToUtf8(bytes);
}

} // namespace kestrin
