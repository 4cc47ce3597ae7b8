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

/// Number of characters (code points) in valid UTF-8; a malformed byte counts as one character.
std::size_t Utf8Length(std::string_view text);

/// Byte offset of the character with index `chars` (clamped to the end of the text).
std::size_t Utf8Offset(std::string_view text, std::size_t chars);

/// Text decoded as UTF-8 when it is valid UTF-8, else as Windows-1252; the way 8-bit files
/// written by the Windows program (sessions, configuration) are read.
std::string EightBitToUtf8(std::string_view bytes);

/// ASCII-only case folding for names (sections, keys, logger names).
std::string AsciiLower(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

/// Blanks and control characters (<= ' ') removed from both ends, as Delphi's Trim does.
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);

} // namespace kestrin
