/*
 * Tests the text helpers: UTF-8 validation, the length of the longest prefix that ends on a whole
 * character, and conversion between Windows-1252 and UTF-8 both ways. It also tests ReadTextFile,
 * which follows a byte order mark or else takes valid UTF-8 as it is and reads other bytes as
 * Windows-1252.
 */
#include "platform/TextConv.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace kestrin {
namespace {

TEST(TextConvTest, Utf8Validity) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"ascii", "plain", true},
        {"two_byte", "\xC3\xA4", true},
        {"euro", "\xE2\x82\xAC", true},
        {"emoji", "\xF0\x9F\x98\x80", true},
        {"latin1_byte", "M\xFCller", false},
        {"overlong_slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"truncated", "\xE2\x82", false},
        {"above_max", "\xF4\x90\x80\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.name;
    }
}

TEST(TextConvTest, CompletePrefixHoldsBackACutCharacter) {
    // The euro sign needs three bytes but only two are there, so the prefix stops before them; a
    // lone 0xF0 lead byte is held back the same way.
    EXPECT_EQ(Utf8CompletePrefix("ab\xE2\x82"), 2u);
    EXPECT_EQ(Utf8CompletePrefix("ab\xE2\x82\xAC"), 5u);
    EXPECT_EQ(Utf8CompletePrefix("ab\xF0"), 2u);
    EXPECT_EQ(Utf8CompletePrefix("abc"), 3u);
}

TEST(TextConvTest, Windows1252RoundTrip) {
    std::string all;
    // Byte 0 is left out, and every other byte must come back unchanged after the trip through
    // UTF-8.
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
    EXPECT_EQ(Cp1252ToUtf8("\x80\x93\x94"), "\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D");
    EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?"); // not in the code page
}

TEST(TextConvTest, ReadTextFileHonoursTheByteOrderMarkElseGuessesUtf8OrWindows1252) {
    const test::TTempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf8_bom", "\xEF\xBB\xBFZo\xC3\xAB;\r\n"},
        {"utf16le_bom", std::string("\xFF\xFEZ\0o\0\xEB\0;\0\r\0\n\0", 14)},
        {"utf16be_bom", std::string("\xFE\xFF\0Z\0o\0\xEB\0;\0\r\0\n", 14)},
        {"utf8", "Zo\xC3\xAB;\r\n"},
        {"windows1252", "Zo\xEB;\r\n"},
    };
    for (const auto& c : cases) {
        const std::string file = dir.File(c.name);
        test::WriteFile(file, c.bytes);
        // All five files hold the same text, and 0xEB is ë in Windows-1252.
        EXPECT_EQ(ReadTextFile(file), "Zo\xC3\xAB;\r\n") << c.name;
    }
    EXPECT_THROW(ReadTextFile(dir.File("missing")), std::runtime_error);
}

} // namespace
} // namespace kestrin
