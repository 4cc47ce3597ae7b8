#include "pgaccess/CryptUtil.h"

#include "app/Settings.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/TextConv.h"

#include <array>
#include <nettle/des.h>
#include <nettle/md5.h>

namespace kestrin {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

std::string ToHex(std::string_view bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex += HexDigits[b >> 4];
        hex += HexDigits[b & 0x0F];
    }
    return hex;
}

// Leads the stored bytes of a password that is kept as UTF-8. Stored 8-bit text never starts with
// it unless the password itself started with U+0001, and such a password is kept as UTF-8 too.
constexpr char Utf8Marker = '\x01';

// The password as stored bytes: one 8-bit code per character when every character lies in
// U+0000..U+00FF (and the text does not start with the marker), else the marker and the UTF-8
// bytes. Text that is not UTF-8 is kept as it is.
std::string ToEightBit(std::string_view text) {
    if (!IsValidUtf8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    bool eightBit = text.empty() || text.front() != Utf8Marker;
    for (std::size_t i = 0; eightBit && i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else if (b == 0xC2 || b == 0xC3) { // two-byte forms of U+0080..U+00FF
            out += static_cast<char>(((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu));
            i += 2;
        } else {
            eightBit = false;
        }
    }
    return eightBit ? out : Utf8Marker + std::string(text);
}

// The reverse of ToEightBit: the marker followed by UTF-8 gives that UTF-8; anything else holds one
// 8-bit character per byte.
std::string FromEightBit(const std::string& bytes) {
    if (!bytes.empty() && bytes.front() == Utf8Marker && IsValidUtf8(std::string_view(bytes).substr(1))) {
        return bytes.substr(1);
    }
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        AppendUtf8(out, static_cast<unsigned char>(c));
    }
    return out;
}

std::array<uint8_t, DES_KEY_SIZE> KeyBytes(std::string_view key) {
    std::array<uint8_t, DES_KEY_SIZE> bytes{};
    for (std::size_t i = 0; i < bytes.size() && i < key.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(key[i]);
    }
    return bytes;
}

// Weak keys are accepted as they come: nettle builds the schedule and only reports them.
void SetKey(des_ctx& ctx, std::string_view key) {
    const auto bytes = KeyBytes(key);
    static_cast<void>(des_set_key(&ctx, bytes.data()));
}

} // namespace

std::string PasswordPassPhrase() {
    try {
        const std::string path = ConfigIniPath();
        if (FileExists(path)) {
            std::string phrase = TIniFile(path).ReadString("Logon", "PasswordPassPhrase", "");
            if (!phrase.empty()) {
                return phrase;
            }
        }
    } catch (const std::exception&) {
        // A configuration that cannot be reached or read falls back to the built-in phrase.
    }
    return std::string(DefaultPasswordPassPhrase);
}

std::string PassPhraseKey(std::string_view passPhrase) {
    std::string digest = MD5Print(passPhrase).substr(0, 8);
    for (char& c : digest) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return digest;
}

std::string EncryptPassword(std::string_view text) {
    return EncryptToHex(text, PassPhraseKey(PasswordPassPhrase()));
}

std::string DecryptPassword(std::string_view hex) {
    return DecryptFromHex(hex, PassPhraseKey(PasswordPassPhrase()));
}

std::string EncryptToHex(std::string_view text, std::string_view key) {
    return ToHex(DesEncryptString(ToEightBit(text), key));
}

std::string DecryptFromHex(std::string_view hex, std::string_view key) {
    std::string data;
    data.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        data += static_cast<char>(HexToInt(hex.substr(i, 2)));
    }
    return FromEightBit(DesDecryptString(data, key));
}

std::string DesEncryptString(std::string_view text, std::string_view key) {
    if (!text.empty() && text.back() == '\0') {
        throw ECryptError("Error: the last char is NULL char.");
    }
    std::string block(text);
    block.resize((block.size() + DES_BLOCK_SIZE - 1) / DES_BLOCK_SIZE * DES_BLOCK_SIZE, '\0');
    des_ctx ctx;
    SetKey(ctx, key);
    std::string out(block.size(), '\0');
    des_encrypt(&ctx, block.size(), reinterpret_cast<uint8_t*>(out.data()),
                reinterpret_cast<const uint8_t*>(block.data()));
    return out;
}

std::string DesDecryptString(std::string_view data, std::string_view key) {
    const std::size_t whole = data.size() / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    des_ctx ctx;
    SetKey(ctx, key);
    std::string out(whole, '\0');
    des_decrypt(&ctx, whole, reinterpret_cast<uint8_t*>(out.data()),
                reinterpret_cast<const uint8_t*>(data.data()));
    while (!out.empty() && out.back() == '\0') {
        out.pop_back();
    }
    return out;
}

unsigned long long HexToInt(std::string_view hex) {
    unsigned long long value = 0;
    for (const char c : hex) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            throw ECryptError("Error: not a Hex String");
        }
        value = value * 16 + digit;
    }
    return value;
}

std::string MD5Print(std::string_view text) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    std::array<uint8_t, MD5_DIGEST_SIZE> digest{};
    md5_digest(&ctx, digest.size(), digest.data());
    return ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

} // namespace kestrin
