/*
 * Checks the encoding helpers that the text reader relies on: the list of encoding names and the
 * map from name to decoder, BOM reading and encoding guessing from a file's first bytes, the
 * strict UTF-8 check measured against the reference check from TextConv, ANSI and UTF-16
 * conversion to UTF-8, and the test that tells a text head from a binary one. Inputs are either
 * byte literals, where the s suffix keeps embedded NUL bytes, or files written into a temporary
 * directory.
 */
#include "textsource/TextEncoding.h"

#include "platform/TextConv.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <random>

namespace kestrin {
namespace {

using namespace std::string_literals;
using test::TTempDir;
using test::WriteFile;

TEST(TextEncodingTest, NamesAndDecoders) {
    // The list holds five names with "Auto Detect" first; of the five, only "Auto Detect" selects
    // no decoder of its own and so falls to Ansi like any unknown name.
    EXPECT_EQ(kEncodingNames.size(), 5u);
    EXPECT_EQ(kEncodingNames[0], "Auto Detect");
    EXPECT_EQ(kEncodingNames[4], "Unicode Big Endian");
    EXPECT_EQ(DecoderForEncodingName("UTF-8"), TTextDecoder::Utf8);
    EXPECT_EQ(DecoderForEncodingName("Unicode"), TTextDecoder::Utf16LE);
    EXPECT_EQ(DecoderForEncodingName("Unicode Big Endian"), TTextDecoder::Utf16BE);
    EXPECT_EQ(DecoderForEncodingName("Ansi"), TTextDecoder::Ansi);
    // Names compare exactly; anything else is Ansi.
    EXPECT_EQ(DecoderForEncodingName("utf-8"), TTextDecoder::Ansi);
    EXPECT_EQ(DecoderForEncodingName("Auto Detect"), TTextDecoder::Ansi);
    EXPECT_EQ(DecoderForEncodingName(""), TTextDecoder::Ansi);
}

// Each case gives a file's content, the BOM that ReadBom must return, the name EncodingNameFromBom
// gives for it, and GuessFileEncoding's answer. With no BOM the BOM name is always "Ansi", while
// the guess looks for the NUL pattern of UTF-16 and otherwise says "UTF-8". Three bytes are too
// few for the UTF-16 guess, and a cut BOM counts as no BOM.
TEST(TextEncodingTest, BomAndGuessFromFileHead) {
    struct Case {
        const char* Name;
        std::string Content;
        std::string Bom;
        std::string BomName;
        std::string Guess;
    } cases[] = {
        {"utf8_bom", "\xEF\xBB\xBFid", "\xEF\xBB\xBF", "UTF-8", "UTF-8"},
        {"utf16le_bom", "\xFF\xFEi\0"s, "\xFF\xFE", "Unicode", "Unicode"},
        {"utf16be_bom", "\xFE\xFF\0i"s, "\xFE\xFF", "Unicode Big Endian", "Unicode Big Endian"},
        {"utf16le_plain", "i\0d\0"s, "", "Ansi", "Unicode"},
        {"utf16be_plain", "\0i\0d"s, "", "Ansi", "Unicode Big Endian"},
        {"ascii", "id;name", "", "Ansi", "UTF-8"},
        {"three_bytes_le", "i\0d"s, "", "Ansi", "UTF-8"},
        {"bom_only_two", "\xFF\xFE", "\xFF\xFE", "Unicode", "Unicode"},
        {"one_byte", "\xFF", "", "Ansi", "UTF-8"},
        {"empty", "", "", "Ansi", "UTF-8"},
        {"cut_utf8_bom", "\xEF\xBB", "", "Ansi", "UTF-8"},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.File(c.Name);
        WriteFile(path, c.Content);
        EXPECT_EQ(ReadBom(path), c.Bom) << c.Name;
        EXPECT_EQ(EncodingNameFromBom(ReadBom(path)), c.BomName) << c.Name;
        EXPECT_EQ(GuessFileEncoding(path), c.Guess) << c.Name;
    }
    // A missing file behaves like an empty one: no BOM is read, and the guess is UTF-8.
    EXPECT_EQ(ReadBom(dir.File("missing")), "");
    EXPECT_EQ(GuessFileEncoding(dir.File("missing")), "UTF-8");
}

// IsStrictUtf8With is run at each of its three levels and must always agree with IsValidUtf8. The
// fixed texts mix valid characters of one to four bytes with invalid or cut sequences, some placed
// after a 16-byte ASCII run.
TEST(TextEncodingTest, StrictUtf8AgreesWithTheReferenceCheck) {
    const char* fixed[] = {"",
                           "plain ascii text longer than sixteen bytes",
                           "\xC3\xA4",
                           "\xE2\x82\xAC",
                           "\xF0\x9F\x98\x80",
                           "M\xFCller",
                           "\xC0\xAF",
                           "\xED\xA0\x80",
                           "\xE2\x82",
                           "\xF4\x90\x80\x80",
                           "\xE0\x9F\xBF",
                           "0123456789abcdef\xC3"};
    for (const char* text : fixed) {
        for (int level = 1; level <= 3; ++level) {
            EXPECT_EQ(IsStrictUtf8With(text, level), IsValidUtf8(text)) << text << " level " << level;
        }
    }
    // Random texts biased towards the interesting bytes, across the word-at-a-time fast path.
    std::mt19937 random(42);
    const unsigned char alphabet[] = {'a',  '\n', 0x80, 0xBF, 0xC2, 0xC3, 0xDF, 0xE0, 0xE2,
                                      0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0x9F, 0xA0, 0x8F, 0x90};
    // Even rounds make texts shorter than 40 bytes and odd rounds shorter than 200. Rounds with
    // round % 4 below 2 replace about one byte in three with an alphabet byte, and the others
    // about one in forty. Both dense and sparse odd bytes therefore land inside and after long
    // ASCII runs. ASSERT stops at the first disagreement.
    for (int round = 0; round < 40000; ++round) {
        std::string text(random() % (round % 2 == 0 ? 40 : 200), 'x');
        for (char& c : text) {
            if (random() % (round % 4 < 2 ? 3 : 40) == 0) {
                c = static_cast<char>(alphabet[random() % sizeof(alphabet)]);
            }
        }
        for (int level = 1; level <= 3; ++level) {
            ASSERT_EQ(IsStrictUtf8With(text, level), IsValidUtf8(text)) << round << " level " << level;
        }
    }
    // Valid texts of one- to four-byte characters, then each with one byte changed.
    const char32_t points[] = {U'a', U'\n', 0xE9, 0x7FF, 0x800, 0x20AC, 0xFFFD, 0x10000, 0x1F600, 0x10FFFF};
    // Up to 119 characters are built with AppendUtf8, so the text must pass before it is changed.
    // The changed byte may leave the text valid or break it, so the result is compared with the
    // reference rather than expected false.
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (std::size_t n = random() % 120; n > 0; --n) {
            AppendUtf8(text, points[random() % std::size(points)]);
        }
        ASSERT_TRUE(IsStrictUtf8(text)) << round;
        if (!text.empty()) {
            text[random() % text.size()] = static_cast<char>(random() % 256);
            for (int level = 1; level <= 3; ++level) {
                ASSERT_EQ(IsStrictUtf8With(text, level), IsValidUtf8(text)) << round << " level " << level;
            }
            // Dropping the last byte can cut the final character in its middle, which tests the
            // check at the very end of the text.
            ASSERT_EQ(IsStrictUtf8(text.substr(0, text.size() - 1)),
                      IsValidUtf8(text.substr(0, text.size() - 1)));
        }
    }
}

TEST(TextEncodingTest, AnsiIsWindows1252) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    // All 256 byte values must convert exactly as the code-page 1252 conversion does, not only the
    // ASCII range.
    EXPECT_EQ(AnsiToUtf8(all), Cp1252ToUtf8(all));
    EXPECT_EQ(AnsiToUtf8("\x80 5, M\xFCller"), "\xE2\x82\xAC 5, M\xC3\xBCller");
}

// A surrogate pair becomes one four-byte character. A lone surrogate or a final odd byte becomes
// the replacement sequence, and decoding goes on after it. NUL units are kept in the output and do
// not end it.
TEST(TextEncodingTest, Utf16Decoding) {
    struct Case {
        const char* Name;
        std::string Bytes;
        bool BigEndian;
        std::string Text;
    } cases[] = {
        {"le_ascii", "a\0b\0"s, false, "ab"},
        {"be_ascii", "\0a\0b"s, true, "ab"},
        {"le_euro", "\xAC\x20"s, false, "\xE2\x82\xAC"},
        {"be_euro", "\x20\xAC"s, true, "\xE2\x82\xAC"},
        {"le_pair", "\x3D\xD8\x00\xDE"s, false, "\xF0\x9F\x98\x80"},
        {"be_pair", "\xD8\x3D\xDE\x00"s, true, "\xF0\x9F\x98\x80"},
        {"lone_high",
         "\x3D\xD8"
         "a\0"s,
         false,
         "\xEF\xBF\xBD"
         "a"},
        {"lone_low", "\x00\xDE"s, false, "\xEF\xBF\xBD"},
        {"odd_byte", "a\0b"s, false, "a\xEF\xBF\xBD"},
        {"nul_kept", "a\0\0\0b\0"s, false, "a\0b"s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.Bytes, c.BigEndian), c.Text) << c.Name;
    }
}

// A head is refused when it holds a NUL character in its own encoding. UTF-16 heads are judged by
// two-byte units, so a zero half of a unit passes but a whole zero unit does not. An empty head
// counts as text.
TEST(TextEncodingTest, LooksLikeTextRefusesHeadsWithNulCharacters) {
    using namespace std::string_literals;
    const std::vector<std::pair<std::string, bool>> cases{
        {"id,name\r\n1,alpha\r\n", true},
        {"\xEF\xBB\xBFna\xC3\xAFve,caf\xC3\xA9\n", true},
        {"\xFF\xFEi\0d\0,\0\n\0"s, true},          // UTF-16 LE with BOM
        {"\0i\0d\0,\0n"s, true},                   // UTF-16 BE without BOM
        {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, false}, // a picture
        {"id,name\n1,al\0pha\n"s, false},          // NUL byte in 8-bit text
        {"\xFF\xFEi\0\0\0d\0"s, false},            // NUL unit in UTF-16
        {"", true},
    };
    for (const auto& [head, text] : cases) {
        EXPECT_EQ(LooksLikeTextHead(head), text) << ::testing::PrintToString(head);
    }
}

} // namespace
} // namespace kestrin
