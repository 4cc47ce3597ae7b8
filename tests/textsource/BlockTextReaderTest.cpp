#include "textsource/BlockTextReader.h"

#include "TextTestFiles.h"
#include "app/DebugHelper.h"
#include "platform/TextConv.h"
#include "support/TestSupport.h"
#include "textsource/LineCounter.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace kestrin {
namespace {

using namespace std::string_literals;
using test::EncodeText;
using test::ReadAllLines;
using test::SplitLines;
using test::TTempDir;
using test::WriteFile;
using Lines = std::vector<std::string>;

// Mixed line ends, empty lines, characters of two, three and four bytes.
const std::string kSample = "id;name;price\r\n1;M\xC3\xBCller;\xE2\x82\xAC"
                            "5\n2;Stra\xC3\x9F"
                            "e;\xF0\x9F\x98\x80\r3;x;y\r\n\r\n4;last";
// The same without characters that Windows-1252 lacks.
const std::string kAnsiSample = "id;name\r\n1;M\xC3\xBCller \xE2\x82\xAC\n2;Stra\xC3\x9F"
                                "e\r3;\xC3\xA9t\xC3\xA9\r\n\r\n4;last";

class BlockTextReaderTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Dir.File(name);
        WriteFile(path, bytes);
        return path;
    }
    TTempDir Dir;
};

// Every encoding, with and without a byte-order mark, read whole, in tiny blocks, and streamed from
// the file rather than from memory, gives the lines of the text.
TEST_F(BlockTextReaderTest, EveryEncodingEveryBlockSize) {
    struct Case {
        std::string_view Encoding;
        bool Bom;
        const std::string& Text;
    } cases[] = {
        {kEncodingAnsi, false, kAnsiSample},
        {kEncodingUtf8, false, kSample},
        {kEncodingUtf8, true, kSample},
        {kEncodingUnicode, false, kSample},
        {kEncodingUnicode, true, kSample},
        {kEncodingUnicodeBigEndian, false, kSample},
        {kEncodingUnicodeBigEndian, true, kSample},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.Encoding) + (c.Bom ? " + BOM" : "");
        const std::string path = Write("sample", EncodeText(c.Text, c.Encoding, c.Bom));
        const Lines expected = SplitLines(c.Text);
        for (std::size_t blockSize : {4, 5, 6, 7, 8, 9, 13, 64, 4194304}) {
            for (std::int64_t memoryLimit : {TBlockTextReader::kInMemoryLimit, std::int64_t{0}}) {
                ASSERT_EQ(ReadAllLines(path, c.Encoding, blockSize, memoryLimit), expected)
                    << label << ", block " << blockSize << ", memory limit " << memoryLimit;
            }
        }
        if (c.Bom) {
            // Auto Detect follows the byte-order mark.
            TBlockTextReader reader;
            reader.Open(path);
            EXPECT_EQ(reader.EncodingName(), c.Encoding) << label;
            EXPECT_EQ(ReadAllLines(path, kEncodingAutoDetect, 7), expected) << label;
        }
    }
}

// Cutting a text at every possible place: CR LF pairs, characters and lines split by a block end
// still come out as when read in one piece.
TEST_F(BlockTextReaderTest, EveryCutPointUnderUtf8AndUtf16) {
    const std::string texts[] = {"a\r\nb\r\nc\r\n", "\r\n\r\n\r\n", "x\ry\rz\r",
                                 "\xE2\x82\xAC\xE2\x82\xAC\r\n\xF0\x9F\x98\x80", "ab\r\r\ncd\n\rx"};
    for (const std::string& text : texts) {
        for (std::string_view encoding : {kEncodingUtf8, kEncodingUnicode, kEncodingUnicodeBigEndian}) {
            const std::string path = Write("cut", EncodeText(text, encoding, false));
            for (std::size_t blockSize = 4; blockSize <= 40; ++blockSize) {
                ASSERT_EQ(ReadAllLines(path, encoding, blockSize, 0), SplitLines(text))
                    << encoding << ", block " << blockSize << ": " << text;
            }
        }
    }
}

// Random texts of line ends and one- to four-byte characters (lone surrogates too, in UTF-16)
// read in random block sizes give what decoding the whole file and splitting it gives.
TEST_F(BlockTextReaderTest, RandomTextsInRandomBlocks) {
    std::mt19937 random(11);
    const char32_t points[] = {U'a', U'\r', U'\n', U';', 0xE9, 0x20AC, 0x1F600, 0x10FFFF};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (std::size_t n = random() % 300; n > 0; --n) {
            AppendUtf8(text, points[random() % std::size(points)]);
        }
        const std::string_view encoding = round % 3 == 0   ? kEncodingUtf8
                                          : round % 3 == 1 ? kEncodingUnicode
                                                           : kEncodingUnicodeBigEndian;
        std::string bytes = EncodeText(text, encoding, false);
        if (encoding != kEncodingUtf8 && bytes.size() >= 2 && round % 2 == 0) {
            // A lone high surrogate in place of one unit.
            const std::size_t at = 2 * (random() % (bytes.size() / 2));
            bytes[at + (encoding == kEncodingUnicode ? 1 : 0)] = static_cast<char>(0xD8);
        }
        const std::string decoded =
            encoding == kEncodingUtf8 ? bytes : Utf16ToUtf8(bytes, encoding == kEncodingUnicodeBigEndian);
        const std::string path = Write("random", bytes);
        const std::size_t blockSize = 4 + random() % 40;
        ASSERT_EQ(ReadAllLines(path, encoding, blockSize, round % 2 == 0 ? 0 : 1 << 20), SplitLines(decoded))
            << encoding << ", round " << round << ", block " << blockSize;
    }
}

TEST_F(BlockTextReaderTest, LineEnds) {
    struct Case {
        const char* Name;
        std::string Bytes;
        Lines Expected;
    } cases[] = {
        {"empty_file", "", {}},
        {"one_byte", "x", {"x"}},
        {"no_final_break", "a\nb", {"a", "b"}},
        {"final_lf_adds_no_line", "a\nb\n", {"a", "b"}},
        {"final_crlf_adds_no_line", "a\r\nb\r\n", {"a", "b"}},
        {"cr_only", "a\rb\rc\r", {"a", "b", "c"}},
        {"empty_lines_kept", "a\n\n\nb", {"a", "", "", "b"}},
        {"only_a_break", "\r\n", {""}},
        {"cr_cr_lf_is_two_breaks", "a\r\r\nb", {"a", "", "b"}},
        {"lf_cr_is_two_breaks", "a\n\rb", {"a", "", "b"}},
        {"nul_is_a_character", "a\0b\nc"s, {"a\0b"s, "c"}},
    };
    for (const auto& c : cases) {
        const std::string path = Write(c.Name, c.Bytes);
        EXPECT_EQ(ReadAllLines(path), c.Expected) << c.Name;
        EXPECT_EQ(ReadAllLines(path, {}, 4, 0), c.Expected) << c.Name << " in blocks of 4";
    }
}

TEST_F(BlockTextReaderTest, ByteOrderMark) {
    const std::string path = Write("bom.csv", "\xEF\xBB\xBF"
                                              "a;b\r\nc;d\r\n");
    EXPECT_EQ(ReadAllLines(path), (Lines{"a;b", "c;d"}));
    // Read as "Ansi" by choice, the mark's three bytes are three characters.
    EXPECT_EQ(ReadAllLines(path, kEncodingAnsi), (Lines{"\xC3\xAF\xC2\xBB\xC2\xBF"
                                                        "a;b",
                                                        "c;d"}));
    // Under UTF-8 the mark is no text, also when the first block falls back to Ansi.
    const std::string notUtf8 = Write("bom1252.csv", "\xEF\xBB\xBF"
                                                     "caf\xE9;b\nc;d\n");
    for (std::string_view encoding : {kEncodingAutoDetect, kEncodingUtf8}) {
        EXPECT_EQ(ReadAllLines(notUtf8, encoding), (Lines{"caf\xC3\xA9;b", "c;d"})) << encoding;
        EXPECT_EQ(ReadAllLines(notUtf8, encoding, 4, 0), (Lines{"caf\xC3\xA9;b", "c;d"})) << encoding;
    }
    const std::string utf16 = Write("bom16.csv", EncodeText("a;b\n", kEncodingUnicode, true));
    EXPECT_EQ(ReadAllLines(utf16, kEncodingUnicode), (Lines{"a;b"}));
    // Not from the start of the file: nothing is skipped.
    TBlockTextReader reader;
    reader.Open(path);
    reader.SetStartPosition(5);
    reader.ReadLine();
    EXPECT_EQ(reader.Line(), "b");
    reader.ReadLine();
    EXPECT_EQ(reader.Line(), "c;d");
    // Only a leading U+FEFF is a byte-order mark; one inside the text is kept with what precedes it.
    const std::string inner = Write("inner.csv", "a\xEF\xBB\xBF"
                                                 "b\nc");
    EXPECT_EQ(ReadAllLines(inner), (Lines{"a\xEF\xBB\xBF"
                                          "b",
                                          "c"}));
}

// Files without a byte-order mark are read as UTF-8, and bytes that are not UTF-8 as Windows-1252.
TEST_F(BlockTextReaderTest, AutoDetectWithoutBom) {
    const std::string utf8 = Write("utf8.csv", "M\xC3\xBCller;\xE2\x82\xAC\n");
    TBlockTextReader reader;
    reader.Open(utf8);
    EXPECT_EQ(reader.EncodingName(), "UTF-8");
    EXPECT_EQ(ReadAllLines(utf8), (Lines{"M\xC3\xBCller;\xE2\x82\xAC"}));

    const std::string ansi = Write("ansi.csv", "M\xFCller;\x80 5\r\nStra\xDF"
                                               "e;\x93quoted\x94\r\n");
    const Lines decoded = {"M\xC3\xBCller;\xE2\x82\xAC 5", "Stra\xC3\x9F"
                                                           "e;\xE2\x80\x9Cquoted\xE2\x80\x9D"};
    EXPECT_EQ(ReadAllLines(ansi), decoded);
    EXPECT_EQ(ReadAllLines(ansi, {}, 5, 0), decoded);
    EXPECT_EQ(ReadAllLines(ansi, kEncodingUtf8), decoded);

    // The fall-back is per character: UTF-8 and Windows-1252 lines of one file both read right.
    const std::string mixed = Write("mixed.csv", "\xC3\xA9t\xC3\xA9\n"
                                                 "caf\xE9\n");
    EXPECT_EQ(ReadAllLines(mixed, {}, 7, 0), (Lines{"\xC3\xA9t\xC3\xA9", "caf\xC3\xA9"}));
}

// One stray byte in UTF-8 text is the only character read as Windows-1252, in whatever block it
// falls; the file's log tells once where it is. Chosen as "Ansi", the file is Windows-1252 whole.
TEST_F(BlockTextReaderTest, InvalidBytesInUtf8ReadOneByOne) {
    TDebugHelper::Initialize();
    TDebugHelper::ClearDebugLog();
    std::string text = "\xC3\xA9t\xC3\xA9\r\nab\xFF"
                       "c\n";
    for (int i = 0; i < 40; ++i)
        text += "\xE2\x82\xAC line " + std::to_string(i) + "\n";
    // A lone lead byte and a cut sequence at the end of the file.
    text += "x\xE2\x82y\n\xC3";
    const std::string path = Write("stray.csv", text);
    Lines expected = {"\xC3\xA9t\xC3\xA9", "ab\xC3\xBF"
                                           "c"};
    for (int i = 0; i < 40; ++i)
        expected.push_back("\xE2\x82\xAC line " + std::to_string(i));
    expected.push_back("x\xC3\xA2\xE2\x80\x9Ay");
    expected.push_back("\xC3\x83");
    for (std::string_view encoding : {kEncodingAutoDetect, kEncodingUtf8}) {
        EXPECT_EQ(ReadAllLines(path, encoding), expected) << encoding;
        EXPECT_EQ(ReadAllLines(path, encoding, 16, 0), expected) << encoding;
    }
    TBlockTextReader reader(16, 0);
    reader.Open(path);
    while (reader.HasMoreLines())
        reader.ReadLine();
    EXPECT_EQ(reader.InvalidUtf8Count(), 4);
    EXPECT_EQ(reader.FirstInvalidUtf8Offset(), 9);
    const std::string log = TDebugHelper::GetDebugLog();
    const std::string line = "[warn]\tNot valid UTF-8: 4 bytes read as Windows-1252, the first at line 2, "
                             "byte offset 9, file: " +
                             path;
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line));

    Lines ansi = ReadAllLines(path, kEncodingAnsi);
    EXPECT_EQ(ansi.front(), "\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9");
}

// UTF-16 without a byte-order mark is recognised from its first bytes, as the line counter does.
TEST_F(BlockTextReaderTest, AutoDetectUtf16WithoutBom) {
    const std::string text = "id,n\r\n1,\xC3\xA4\r\n2,x";
    for (std::string_view encoding : {kEncodingUnicode, kEncodingUnicodeBigEndian}) {
        const std::string path = Write("wide.csv", EncodeText(text, encoding, false));
        TBlockTextReader reader;
        reader.Open(path);
        EXPECT_EQ(reader.EncodingName(), encoding);
        const Lines expected = {"id,n", "1,\xC3\xA4", "2,x"};
        EXPECT_EQ(ReadAllLines(path), expected) << encoding;
        EXPECT_EQ(ReadAllLines(path, kEncodingAutoDetect, 4, 0), expected) << encoding;
        EXPECT_EQ(CountFileLines(path), static_cast<std::int64_t>(expected.size())) << encoding;
        Lines first;
        ReadFirstLines(path, 2, first, kEncodingAutoDetect);
        EXPECT_EQ(first, (Lines{"id,n", "1,\xC3\xA4"})) << encoding;
    }
}

TEST_F(BlockTextReaderTest, LineLongerThanABlockComesOutWholeOnce) {
    const std::string longLine(1000, 'L');
    const std::string path = Write("long.csv", "a\r\n" + longLine + "\r\nb");
    for (std::size_t blockSize : {4, 16, 333}) {
        EXPECT_EQ(ReadAllLines(path, kEncodingUtf8, blockSize, 0), (Lines{"a", longLine, "b"})) << blockSize;
    }
}

// The real block size: a file of 4 MiB and a few bytes with a character, a CR LF pair and a
// surrogate pair across the boundary at 4 MiB.
TEST_F(BlockTextReaderTest, RealBlockBoundary) {
    const std::size_t block = TBlockTextReader::kBlockStep;
    for (std::size_t extra = 1; extra <= 7; ++extra) {
        std::string text(block + extra, 'x');
        text[100] = '\n';
        const std::string path = Write("big", text);
        const Lines lines = ReadAllLines(path, kEncodingUtf8);
        ASSERT_EQ(lines.size(), 2u) << extra;
        EXPECT_EQ(lines[1].size(), block + extra - 101) << extra;
    }
    // A euro sign whose three bytes straddle the boundary, then CR | LF exactly on it.
    std::string text(block - 1, 'a');
    text.replace(block - 100, 1, "\n");
    text += "\xE2\x82\xAC";
    std::string cut = text + "b\r\nend\n";
    const std::string path = Write("euro", cut);
    for (std::int64_t memoryLimit : {TBlockTextReader::kInMemoryLimit, std::int64_t{0}}) {
        EXPECT_EQ(ReadAllLines(path, {}, block, memoryLimit), SplitLines(cut));
    }
    std::string crlf(block - 1, 'c');
    crlf += "\r\nz";
    EXPECT_EQ(ReadAllLines(Write("crlf", crlf)), (Lines{std::string(block - 1, 'c'), "z"}));

    // UTF-16: a line across the boundary with a surrogate pair on it.
    // After the two-byte mark, the high surrogate takes the last two bytes of the first block.
    std::string wide(block / 2 - 2, 'w');
    wide += "\xF0\x9F\x98\x80tail\r\nnext";
    for (std::string_view encoding : {kEncodingUnicode, kEncodingUnicodeBigEndian}) {
        const std::string widePath = Write("wide", EncodeText(wide, encoding, true));
        EXPECT_EQ(ReadAllLines(widePath, {}, block, 0), SplitLines(wide)) << encoding;
    }
}

TEST_F(BlockTextReaderTest, ResetAndStartPosition) {
    const std::string path = Write("rows.csv", "h1\r\nr1\r\nr2\r\n");
    TBlockTextReader reader(4);
    reader.Open(path);
    reader.ReadLine();
    reader.ReadLine();
    EXPECT_EQ(reader.Line(), "r1");
    EXPECT_EQ(reader.LineNo(), 2);
    reader.Reset();
    EXPECT_EQ(reader.LineNo(), 0);
    reader.ReadLine();
    EXPECT_EQ(reader.Line(), "h1");

    reader.SetStartPosition(4);
    Lines lines;
    while (reader.HasMoreLines()) {
        reader.ReadLine();
        lines.emplace_back(reader.Line());
    }
    EXPECT_EQ(lines, (Lines{"r1", "r2"}));
    reader.Reset();
    reader.ReadLine();
    EXPECT_EQ(reader.Line(), "r1");
    // Reading past the end gives empty lines and keeps counting.
    reader.SetStartPosition(12);
    EXPECT_FALSE(reader.HasMoreLines());
    reader.ReadLine();
    EXPECT_EQ(reader.Line(), "");
    EXPECT_EQ(reader.LineNo(), 1);
    reader.SetStartPosition(1000);
    EXPECT_FALSE(reader.HasMoreLines());
    // Open keeps the start position.
    reader.SetStartPosition(8);
    reader.Open(path);
    reader.ReadLine();
    EXPECT_EQ(reader.Line(), "r2");
}

// Past the second block, blocks are read ahead on a second thread: what is read must not
// depend on it where the caller changes course (Reset, a start position, another encoding), when
// the file becomes shorter while it is read, or when the reader goes in the middle of the file.
TEST_F(BlockTextReaderTest, ReadAheadFollowsTheCaller) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "line " + std::to_string(i) + ";M\xC3\xBCller\r\n";
    }
    const std::string path = Write("many.csv", text);
    const Lines expected = SplitLines(text);
    const auto readLines = [](TBlockTextReader& reader, std::size_t count) {
        Lines lines;
        while (lines.size() < count && reader.HasMoreLines()) {
            reader.ReadLine();
            lines.emplace_back(reader.Line());
        }
        return lines;
    };
    for (std::int64_t memoryLimit : {TBlockTextReader::kInMemoryLimit, std::int64_t{0}}) {
        TBlockTextReader reader(101, memoryLimit);
        reader.Open(path);
        EXPECT_EQ(readLines(reader, 1000), Lines(expected.begin(), expected.begin() + 1000));
        reader.Reset();
        EXPECT_EQ(readLines(reader, SIZE_MAX), expected) << memoryLimit;
        EXPECT_EQ(reader.LineNo(), 3000);

        reader.SetStartPosition(static_cast<std::int64_t>(text.find("line 2000;")));
        readLines(reader, 5);
        reader.SetStartPosition(static_cast<std::int64_t>(text.find("line 2990;")));
        EXPECT_EQ(readLines(reader, SIZE_MAX), Lines(expected.end() - 10, expected.end())) << memoryLimit;

        // Another encoding applies from the block after the current one.
        reader.SetStartPosition(0);
        const Lines first = readLines(reader, 10);
        reader.SetEncodingName(kEncodingAnsi);
        const Lines rest = readLines(reader, SIZE_MAX);
        EXPECT_EQ(first, Lines(expected.begin(), expected.begin() + 10));
        ASSERT_EQ(rest.size(), 2990u);
        EXPECT_EQ(rest.back(), AnsiToUtf8(expected.back())) << memoryLimit;

        // The reader goes while the thread reads ahead (from the third block, after 15 lines).
        TBlockTextReader early(101, memoryLimit);
        early.Open(path);
        EXPECT_EQ(readLines(early, 15), Lines(expected.begin(), expected.begin() + 15));
    }

    // The file is cut short while it is read: reading stops with EFileShrunk before the block that
    // came up short (read ahead or not), so no line cut by the new end is returned as whole.
    TBlockTextReader reader(101, 0);
    reader.Open(path);
    readLines(reader, 5);
    std::filesystem::resize_file(path, 1000);
    Lines lines;
    EXPECT_THROW(
        while (reader.HasMoreLines()) {
            reader.ReadLine();
            lines.emplace_back(reader.Line());
        },
        EFileShrunk);
    EXPECT_LT(lines.size(), 50u);
    EXPECT_EQ(lines,
              Lines(expected.begin() + 5, expected.begin() + 5 + static_cast<std::ptrdiff_t>(lines.size())));
}

TEST_F(BlockTextReaderTest, OpenChoosesMemoryOrFileAndReopens) {
    const std::string first = Write("first.csv", "one\n");
    const std::string second = Write("second.csv", "two\nthree\n");
    TBlockTextReader reader(4194304, 5);
    reader.Open(first);
    EXPECT_TRUE(reader.InMemory());
    EXPECT_EQ(reader.FileSize(), 4);
    reader.Open(second);
    EXPECT_FALSE(reader.InMemory());
    reader.ReadLine();
    EXPECT_EQ(reader.Line(), "two");
    EXPECT_EQ(reader.FileName(), second);
    EXPECT_THROW(reader.Open(Dir.File("missing.csv")), EFOpenError);
    EXPECT_THROW(reader.Open(Dir.Path()), EFOpenError);
}

TEST_F(BlockTextReaderTest, ReadFirstLines) {
    const std::string path = Write("first.csv", "M\xFCller  \t\r\nb \r\nc\r\nd\r\n");
    Lines lines = {"stale"};
    ReadFirstLines(path, 3, lines, kEncodingAutoDetect);
    EXPECT_EQ(lines, (Lines{"M\xC3\xBCller", "b", "c"}));
    ReadFirstLines(path, 100, lines, kEncodingAnsi);
    EXPECT_EQ(lines.size(), 4u);
    const std::string wide = Write("wide.csv", EncodeText("x;y\r\n1;2\r\n", kEncodingUnicode, true));
    ReadFirstLines(wide, 100, lines, "");
    EXPECT_EQ(lines, (Lines{"x;y", "1;2"}));
    // Lines before a start row are passed over, not kept.
    ReadFirstLines(path, 2, lines, kEncodingAutoDetect, 2);
    EXPECT_EQ(lines, (Lines{"c", "d"}));
    ReadFirstLines(path, 2, lines, kEncodingAutoDetect, 3);
    EXPECT_EQ(lines, (Lines{"d"}));
    ReadFirstLines(path, 2, lines, kEncodingAutoDetect, 1000000000);
    EXPECT_TRUE(lines.empty());
}

} // namespace
} // namespace kestrin
