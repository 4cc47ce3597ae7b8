#pragma once
// Text helpers for the engine: text is UTF-8 in std::string everywhere; these convert at the
// edges (Windows-1252 files, UTF-16 files) and count or cut text by characters (code points).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrin {

/// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

/// Length of a valid UTF-8 prefix of `text`, ending before an incomplete sequence at its end.
/// Used to hold back a character cut by a block boundary.
std::size_t Utf8CompletePrefix(std::string_view text);

/// Code points of the Windows-1252 bytes 0x80..0x9F (the five undefined bytes map to the C1
/// controls of the same value); bytes from 0xA0 are their own code points.
extern const std::array<char16_t, 32> Cp1252High;

/// Decodes Windows-1252 ("Ansi") bytes to UTF-8. The five undefined bytes map to U+0081 and so on.
std::string Cp1252ToUtf8(std::string_view bytes);

/// Encodes UTF-8 to Windows-1252; characters the code page lacks become '?'.
std::string Utf8ToCp1252(std::string_view text);

/// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

/// Writes the UTF-8 form of a code point at `out` (room for four bytes); returns the end.
inline char* PutUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

/// UTF-16 code units (little- or big-endian) to UTF-8 written at `out`, which must have room for
/// 3 * (bytes.size() / 2) + 3 bytes; returns the number of bytes written. Unpaired surrogates
/// and an odd last byte become U+FFFD.
std::size_t Utf16ToUtf8(std::string_view bytes, bool bigEndian, char* out);
/// The same for a whole text.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

/// Number of characters (code points) in valid UTF-8; a malformed byte counts as one character.
std::size_t Utf8Length(std::string_view text);

/// Byte offset of the character with index `chars` (clamped to the end of the text).
std::size_t Utf8Offset(std::string_view text, std::size_t chars);

/// Text decoded as UTF-8 when it is valid UTF-8, else as Windows-1252; the way 8-bit files
/// written by the Windows program (sessions, configuration) are read.
std::string EightBitToUtf8(std::string_view bytes);

/// The text of a script or list file: a byte-order mark is honoured (UTF-8, UTF-16 either way),
/// else the bytes are read as UTF-8 when valid and as Windows-1252 otherwise. Throws
/// std::runtime_error naming the file when it cannot be read.
std::string ReadTextFile(const std::string& fileName);

/// ASCII-only case folding for names (sections, keys, logger names).
std::string AsciiLower(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

/// Blanks and control characters (<= ' ') removed from both ends, as Delphi's Trim does.
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);

} // namespace kestrin
