#include "textsource/LineCounter.h"

#include "TextTestFiles.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace kestrin {
namespace {

using namespace std::string_literals;
using test::EncodeText;
using test::ReadAllLines;
using test::TTempDir;
using test::WriteFile;

void SetModificationTime(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(LineCounterTest, CountsLineEndsLikeTheReader) {
    struct Case {
        const char* Name;
        std::string Text;
        std::int64_t Lines;
    } cases[] = {
        {"empty", "", 0},
        {"one_line_no_break", "a", 1},
        {"one_line_lf", "a\n", 1},
        {"last_line_without_break", "a\nb", 2},
        {"crlf", "a\r\nb\r\n", 2},
        {"cr_only", "a\rb\rc\r", 3},
        {"cr_only_no_final_break", "a\rb\rc", 3},
        {"cr_cr_lf", "a\r\r\nb", 3},
        {"blank_lines", "\n\n\n", 3},
        {"single_space_after_break_is_no_line", "a\n ", 1},
        {"single_space_after_cr_is_no_line", "a\r ", 1},
        {"single_space_file", " ", 0},
        {"two_spaces_are_a_line", "a\n  ", 2},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.File(c.Name);
        WriteFile(path, c.Text);
        EXPECT_EQ(CountFileLines(path), c.Lines) << c.Name;
        for (std::string_view encoding : {kEncodingUnicode, kEncodingUnicodeBigEndian}) {
            if (c.Text.find(' ') != std::string::npos || c.Text.size() < 2) {
                continue; // the one-space rule is for single bytes; short files are not guessed as UTF-16
            }
            WriteFile(path, EncodeText(c.Text, encoding, true));
            EXPECT_EQ(CountFileLines(path), c.Lines) << c.Name << " in " << encoding;
        }
    }
    EXPECT_EQ(CountFileLines(dir.File("missing")), 0);
}

// Random texts of CR, LF and other bytes, counted through buffers of several sizes (so that CR LF
// pairs fall across buffer ends), agree with the number of lines the reader returns.
TEST(LineCounterTest, AgreesWithTheReaderOnRandomTexts) {
    TTempDir dir;
    const std::string path = dir.File("random");
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', ';', '"'};
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 700, 'x');
        for (char& c : text) {
            c = alphabet[random() % sizeof(alphabet)];
        }
        if (!text.empty() && text.back() == ' ') {
            text.back() = 'x';
        }
        const bool wide = round % 3 == 0;
        WriteFile(path, wide ? EncodeText(text, kEncodingUnicode, true) : text);
        const auto expected = static_cast<std::int64_t>(ReadAllLines(path, {}, 64).size());
        for (std::size_t bufferSize : {64, 66, 130, 1 << 20}) {
            ASSERT_EQ(TTxtFileLineCounter(path, bufferSize).Count(), expected)
                << "round " << round << ", buffer " << bufferSize;
        }
    }
}

TEST(LineCounterTest, Utf16WithoutBomIsGuessed) {
    TTempDir dir;
    const std::string path = dir.File("wide");
    for (std::string_view encoding : {kEncodingUnicode, kEncodingUnicodeBigEndian}) {
        // The LF byte of "\n" + "\x0A" in the high half of a unit must not count.
        WriteFile(path, EncodeText("a\n\xC4\x8A\r\nb\rc", encoding, false));
        EXPECT_EQ(CountFileLines(path), 4) << encoding;
    }
}

// The offset of a line is where the reader, started there, returns that line and the rest.
TEST(LineCounterTest, LineStartOffsets) {
    TTempDir dir;
    const std::string path = dir.File("rows");
    const std::string text = "h\r\nr1\rr2\n\r\nr4\r";
    for (std::string_view encoding : {kEncodingUtf8, kEncodingUnicode, kEncodingUnicodeBigEndian}) {
        WriteFile(path, EncodeText(text, encoding, encoding != kEncodingUtf8));
        const auto all = ReadAllLines(path, encoding);
        ASSERT_EQ(all.size(), 5u);
        EXPECT_EQ(FindLineStartOffset(path, 1, encoding), 0);
        for (std::int64_t line = 2; line <= 7; ++line) {
            TBlockTextReader reader(4);
            reader.Open(path);
            reader.SetEncodingName(encoding);
            reader.SetStartPosition(FindLineStartOffset(path, line, encoding));
            std::vector<std::string> rest;
            while (reader.HasMoreLines()) {
                reader.ReadLine();
                rest.emplace_back(reader.Line());
            }
            const std::vector<std::string> expected(all.begin() + std::min<std::int64_t>(line - 1, 5),
                                                    all.end());
            EXPECT_EQ(rest, expected) << encoding << ", line " << line;
        }
    }
}

TEST(LineCounterTest, CacheCountsOncePerVersionOfTheFile) {
    TTempDir dir;
    const std::string path = dir.File("cached.csv");
    WriteFile(path, "a\nb\nc\n");
    SetModificationTime(path, 1000000000);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 3);
    // Same size and time stamp: the stored count comes back without counting (so it is stale).
    WriteFile(path, "a\nbbbb");
    SetModificationTime(path, 1000000000);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 3);
    // A new time stamp counts again.
    SetModificationTime(path, 1000000001);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 2);
    // So does a new size, even with the old time stamp.
    WriteFile(path, "a\rb\rc\rd\r");
    SetModificationTime(path, 1000000001);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 4);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(dir.File("missing")), 0);
}

} // namespace
} // namespace kestrin
