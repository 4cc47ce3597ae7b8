#pragma once
// The password scrambler of stored logons: DES in ECB mode under a key derived from a pass phrase,
// rendered as lower-case hexadecimal text. The scrambler keeps passwords out of plain sight in the
// logon list and logon files; it is not encryption against anyone who holds the pass phrase.
//
// The DES layer works on 8-bit characters, carried here as bytes. A password whose characters all
// lie in U+0000..U+00FF is scrambled as those 8-bit codes (the form other installations read); a
// password with other characters (or one starting with U+0001) is scrambled as the byte 0x01
// followed by its UTF-8 bytes, so that no 8-bit password reads back as another UTF-8 text.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrin {

/// A failure of the scrambler, carrying its message ("Error: not a Hex String", ...).
class ECryptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The pass phrase used when config.ini names none.
inline constexpr std::string_view DefaultPasswordPassPhrase = "60917";

/// The pass phrase of the scrambler: "PasswordPassPhrase" of section "Logon" of config.ini in the
/// user data folder, or the built-in default when the file or the value is missing or empty.
std::string PasswordPassPhrase();

/// The 8-byte key text derived from a pass phrase: the first eight upper-case hex digits of MD5.
std::string PassPhraseKey(std::string_view passPhrase);

/// Scrambles a password (UTF-8) under the configured pass phrase; empty text gives empty text.
std::string EncryptPassword(std::string_view text);
/// The reverse of EncryptPassword; the result is UTF-8.
std::string DecryptPassword(std::string_view hex);

/// The same with a given key text (UTF-8 text in, UTF-8 text out).
std::string EncryptToHex(std::string_view text, std::string_view key);
std::string DecryptFromHex(std::string_view hex, std::string_view key);

/// The DES layer on byte strings: text padded with zero bytes to whole 8-byte blocks, each block
/// enciphered on its own. Fails with "Error: the last char is NULL char." when text ends in a zero.
std::string DesEncryptString(std::string_view text, std::string_view key);
/// Deciphers every whole 8-byte block and drops all trailing zero bytes.
std::string DesDecryptString(std::string_view data, std::string_view key);

/// A hexadecimal number of any letter case; fails with "Error: not a Hex String".
unsigned long long HexToInt(std::string_view hex);

/// The MD5 digest of the bytes as 32 lower-case hexadecimal digits.
std::string MD5Print(std::string_view text);

} // namespace kestrin
