#pragma once
// The encoding vocabulary of text sources: the five encoding names, byte-order marks, the
// file-level encoding guess, and the block decoders that turn raw bytes into UTF-8.

#include "platform/TextConv.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrin {

inline constexpr std::string_view kEncodingAutoDetect = "Auto Detect";
inline constexpr std::string_view kEncodingAnsi = "Ansi"; // Windows-1252
inline constexpr std::string_view kEncodingUtf8 = "UTF-8";
inline constexpr std::string_view kEncodingUnicode = "Unicode"; // UTF-16 little-endian
inline constexpr std::string_view kEncodingUnicodeBigEndian = "Unicode Big Endian";

/// The five names in the order the parse options list them.
inline constexpr std::array<std::string_view, 5> kEncodingNames = {
    kEncodingAutoDetect, kEncodingAnsi, kEncodingUtf8, kEncodingUnicode, kEncodingUnicodeBigEndian};

/// How the bytes of a block are turned into UTF-8.
enum class TTextDecoder { Ansi, Utf8, Utf16LE, Utf16BE };

/// The decoder for an encoding name; the comparison is exact and any unknown name (including an
/// unresolved "Auto Detect") means Ansi.
TTextDecoder DecoderForEncodingName(std::string_view name);

/// The 0, 2 or 3 leading bytes of the file that form a byte-order mark (EF BB BF, FF FE, FE FF);
/// empty for a file without one, shorter than 2 bytes, or that cannot be opened.
std::string ReadBom(const std::string& fileName);

/// "UTF-8", "Unicode" or "Unicode Big Endian" for a byte-order mark, else "Ansi".
std::string EncodingNameFromBom(std::string_view bom);

/// The byte-order mark's encoding name if the file has one; otherwise, for a file of at least 4
/// bytes, "Unicode Big Endian" when bytes 0 and 2 are zero, else "Unicode" when bytes 1 and 3 are
/// zero; otherwise "UTF-8". A file that cannot be opened gives "UTF-8".
std::string GuessFileEncoding(const std::string& fileName);

/// The same guess from the first bytes of a file (all of them when shorter than 4).
std::string GuessEncodingFromHead(std::string_view head);

/// False for a file whose first 64 KB hold a NUL character under the encoding guessed from them
/// (a NUL byte, or a NUL code unit in UTF-16): a program, picture or archive rather than text.
/// True for a file that cannot be opened (the caller reports that by itself).
bool LooksLikeText(const std::string& fileName);
bool LooksLikeTextHead(std::string_view head);

/// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points above
/// U+10FFFF, no sequence cut at the end). Scans ASCII runs a word at a time.
bool IsStrictUtf8(std::string_view bytes);

/// The implementations behind IsStrictUtf8, for tests: level 1 checks byte by byte, 2 with SSSE3,
/// 3 with AVX2; a level the processor lacks falls back to the next lower one.
bool IsStrictUtf8With(std::string_view bytes, int level);
/// The highest level this processor runs.
int Utf8CheckLevels();

/// Windows-1252 bytes to UTF-8 written at `out`, which must have room for 3 * bytes.size();
/// returns the number of bytes written.
std::size_t AnsiToUtf8(std::string_view bytes, char* out);

/// UTF-8 bytes copied to `out` (room for 3 * bytes.size()) with each byte that is not part of a
/// well-formed sequence decoded as Windows-1252 instead. Returns the number of bytes written;
/// `invalid` receives the number of such bytes and `firstInvalid` the offset of the first one
/// (unchanged when there is none).
std::size_t Utf8WithAnsiFallback(std::string_view bytes, char* out, std::size_t& invalid,
                                 std::size_t& firstInvalid);

/// Whole-text convenience over the decoder above (the UTF-16 decoders are in platform/TextConv.h).
std::string AnsiToUtf8(std::string_view bytes);

} // namespace kestrin
