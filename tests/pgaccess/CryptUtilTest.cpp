#include "pgaccess/CryptUtil.h"

#include "app/Settings.h"
#include "app/UserFolders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

using test::TPrivateHomeTest;

// Expected values were computed independently (md5sum and "openssl enc -des-ecb -nopad" on the
// zero-padded 8-bit text under the key derived from the pass phrase).
class CryptUtilTest : public TPrivateHomeTest {};

TEST_F(CryptUtilTest, Md5PrintMatchesRfc1321) {
    EXPECT_EQ(MD5Print(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5Print("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5Print("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST_F(CryptUtilTest, KeyIsFirstEightUpperCaseDigitsOfMd5) {
    EXPECT_EQ(PassPhraseKey("60917"), "42A20520"); // md5 42a20520a3a8a1ca...
    EXPECT_EQ(PassPhraseKey(DefaultPasswordPassPhrase), "42A20520");
}

TEST_F(CryptUtilTest, DesLayerIsPlainEcbDes) {
    const std::string key("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
    EXPECT_EQ(EncryptToHex("Now is the time for all ", key),
              "3fa40e8a984d48156a271787ab8883f9893d51ec4b563b53");
    // A short key is padded with zero bytes, a long one cut to 8 bytes.
    EXPECT_EQ(DesEncryptString("x", "ab"), DesEncryptString("x", std::string("ab\0\0\0\0\0\0", 8)));
    EXPECT_EQ(DesEncryptString("x", "abcdefghXYZ"), DesEncryptString("x", "abcdefgh"));
}

TEST_F(CryptUtilTest, EncryptPasswordKnownValues) {
    struct TCase {
        const char* Name;
        std::string Clear;
        std::string Hex;
    };
    const TCase cases[] = {
        {"one_char", "a", "dc75afd7b4145275"},
        {"eight_chars", "secret12", "9950b2cdc45c45f2"},
        {"nine_chars", "secret123", "9950b2cdc45c45f2c150b86cc243b7bd"},
        {"sixteen_chars", "Pa$$w0rd-with-16", "90a722b7c265b2ff6dd556919e374109"},
        {"latin1_as_8bit_codes", "\xC3\xA9t\xC3\xA9", "adf35ddd802ce114"}, // "été" as E9 74 E9
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(EncryptPassword(c.Clear), c.Hex);
        EXPECT_EQ(DecryptPassword(c.Hex), c.Clear);
    }
}

TEST_F(CryptUtilTest, HexLengthFollowsBlockCount) {
    for (std::size_t n = 1; n <= 24; ++n) {
        const std::string clear(n, 'k');
        EXPECT_EQ(EncryptPassword(clear).size(), 16 * ((n + 7) / 8)) << n;
        EXPECT_EQ(DecryptPassword(EncryptPassword(clear)), clear) << n;
    }
}

TEST_F(CryptUtilTest, RoundTripsTextBeyondLatin1) {
    for (const std::string clear :
         {"\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", "euro\xE2\x82\xAC", "a\x01z"}) {
        EXPECT_EQ(DecryptPassword(EncryptPassword(clear)), clear);
    }
    // A zero inside the text survives; only trailing zeros are padding.
    const std::string inner("a\0b", 3);
    EXPECT_EQ(DecryptPassword(EncryptPassword(inner)), inner);
}

// The bytes a scrambled password holds before hexadecimal rendering.
std::string StoredBytes(const std::string& hex) {
    std::string data;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        data += static_cast<char>(HexToInt(hex.substr(i, 2)));
    }
    return DesDecryptString(data, PassPhraseKey(DefaultPasswordPassPhrase));
}

TEST_F(CryptUtilTest, EightBitAndUtf8FormsDoNotMeet) {
    struct TCase {
        const char* Name;
        std::string Clear;
        std::string Stored;
    };
    const TCase cases[] = {
        // Latin-1 whose 8-bit codes C4 AB also read as the UTF-8 of U+012B.
        {"latin1_looking_like_utf8", "\xC3\x84\xC2\xAB", "\xC4\xAB"},
        {"beyond_latin1_gets_marker", "\xC4\xAB", "\x01\xC4\xAB"},
        {"leading_marker_char_gets_marker",
         "\x01"
         "abc",
         "\x01\x01"
         "abc"},
        {"inner_marker_char_stays_8bit", "a\x01\xC3\xA9", "a\x01\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string hex = EncryptPassword(c.Clear);
        EXPECT_EQ(StoredBytes(hex), c.Stored);
        EXPECT_EQ(DecryptPassword(hex), c.Clear);
    }
    // A stored 8-bit text that starts with code 1 and is no UTF-8 after it still reads as 8-bit.
    const std::string stored = DesEncryptString("\x01\xE9", PassPhraseKey(DefaultPasswordPassPhrase));
    std::string hex;
    for (const char c : stored) {
        hex += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4];
        hex += "0123456789abcdef"[static_cast<unsigned char>(c) & 0x0F];
    }
    EXPECT_EQ(DecryptPassword(hex), "\x01\xC3\xA9");
}

TEST_F(CryptUtilTest, DecryptAcceptsUpperCaseAndIgnoresOddLastDigit) {
    EXPECT_EQ(DecryptPassword("9950B2CDC45C45F2"), "secret12");
    EXPECT_EQ(DecryptPassword("9950b2cdc45c45f2f"), "secret12");
    // An incomplete last block is ignored.
    EXPECT_EQ(DecryptPassword("9950b2cdc45c45f2c150"), "secret12");
}

TEST_F(CryptUtilTest, Errors) {
    try {
        DecryptPassword("9950b2cdc45c45zz");
        FAIL() << "no error";
    } catch (const ECryptError& e) {
        EXPECT_STREQ(e.what(), "Error: not a Hex String");
    }
    try {
        EncryptPassword(std::string("abc\0", 4));
        FAIL() << "no error";
    } catch (const ECryptError& e) {
        EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
    }
    EXPECT_EQ(HexToInt("fF"), 255u);
    EXPECT_EQ(HexToInt("0"), 0u);
    EXPECT_THROW(HexToInt("1g"), ECryptError);
}

TEST_F(CryptUtilTest, PassPhraseComesFromConfigIni) {
    test::WriteFile(ConfigIniPath(), "[Logon]\nPasswordPassPhrase=12345\n");
    EXPECT_EQ(PasswordPassPhrase(), "12345");
    EXPECT_EQ(EncryptPassword("secret"), "4ba67f812ee901bf");
    EXPECT_EQ(DecryptPassword("4ba67f812ee901bf"), "secret");
    test::WriteFile(GetUserDataFolder("Kestrin") + "config.ini", "[Logon]\nPasswordPassPhrase=\n");
    EXPECT_EQ(PasswordPassPhrase(), DefaultPasswordPassPhrase);
}

} // namespace
} // namespace kestrin
