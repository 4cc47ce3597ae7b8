/*
 * Builds the expected inputs and outputs for the text-source tests. EncodeText turns UTF-8 text
 * into file bytes for a named encoding. ReadAllLines reads a file back through TBlockTextReader.
 * SplitLines gives the lines a one-piece split should produce, so tests can compare the two.
 */
#include "TextTestFiles.h"

#include "platform/TextConv.h"

#include <gtest/gtest.h>

namespace kestrin::test {

namespace {

// The lead byte alone sets the sequence length, and its payload mask shrinks with the length. For
// example, 0xC3 0xA4: len 2, mask 0x3F >> 1 = 0x1F gives 0x03, then (0x03 << 6) | 0x24 = 0xE4.
std::u32string CodePoints(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : b & (0x3F >> (len - 1));
        for (std::size_t k = 1; k < len; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out += cp;
        i += len;
    }
    return out;
}

// Writes one 16-bit unit in the given byte order. For 0xFEFF the high byte is 0xFE, so
// little-endian output starts 0xFF 0xFE.
void PutUnit(std::string& out, char32_t unit, bool bigEndian) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
}

} // namespace

std::string EncodeText(std::string_view text, std::string_view encodingName, bool withBom) {
    if (encodingName == kEncodingAnsi) {
        return Utf8ToCp1252(text);
    }
    if (encodingName == kEncodingUtf8) {
        return (withBom ? "\xEF\xBB\xBF" : "") + std::string(text);
    }
    // Any name other than the Ansi and UTF-8 constants is written as UTF-16; only the big-endian
    // name gives big-endian order.
    const bool bigEndian = encodingName == kEncodingUnicodeBigEndian;
    std::string out;
    if (withBom) {
        PutUnit(out, 0xFEFF, bigEndian);
    }
    for (const char32_t cp : CodePoints(text)) {
        // Characters above 0xFFFF become a surrogate pair. For 0x1F600: 0x1F600 - 0x10000 =
        // 0xF600, and 0xF600 >> 10 = 0x3D gives 0xD83D, while 0xF600 & 0x3FF = 0x200 gives 0xDE00.
        if (cp >= 0x10000) {
            PutUnit(out, 0xD800 + ((cp - 0x10000) >> 10), bigEndian);
            PutUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), bigEndian);
        } else {
            PutUnit(out, cp, bigEndian);
        }
    }
    return out;
}

std::vector<std::string> ReadAllLines(const std::string& path, std::string_view encodingName,
                                      std::size_t blockSize, std::int64_t inMemoryLimit) {
    TBlockTextReader reader(blockSize, inMemoryLimit);
    reader.Open(path);
    // An empty name leaves the reader with the encoding it chose on Open.
    if (!encodingName.empty()) {
        reader.SetEncodingName(encodingName);
    }
    std::vector<std::string> lines;
    while (reader.HasMoreLines()) {
        reader.ReadLine();
        lines.emplace_back(reader.Line());
    }
    EXPECT_EQ(reader.LineNo(), static_cast<std::int64_t>(lines.size()));
    return lines;
}

// A CR directly followed by LF ends one line, not two. A trailing line end adds no empty last
// line. For example, "a\r\nb\rc" gives "a", "b", "c".
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

} // namespace kestrin::test
