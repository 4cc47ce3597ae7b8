/*
 * Tests how TLineTextParser splits one text into fields, given a delimiter and a quote character
 * as code points over UTF-8 text. A table of cases, and a comparison with ReferenceSplit (a plain
 * loop over code points) on random texts, fix the rules: which blanks are dropped, when a quote
 * opens a field, and how doubled quotes and a trailing delimiter count. Further tests cover reuse
 * of one TFieldList across calls, EndedInQuote for records that go on past the text, the delimiter
 * and quote name conversions, and CountCodePoint.
 */
#include "textsource/LineTextParser.h"

#include "platform/TextConv.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrin {
namespace {

struct TSplitCase {
    const char* Name;
    std::string Text;
    char32_t Delimiter;
    char32_t Quote;
    std::vector<std::string> Fields;
};

// Goes through the Text, Parse and Fields members, the entry besides Split(text, fields) that the
// later tests use.
std::vector<std::string> Split(const std::string& text, char32_t delimiter, char32_t quote) {
    TLineTextParser parser;
    parser.Text = text;
    parser.Delimiter = delimiter;
    parser.Quote = quote;
    parser.Parse();
    return parser.Fields.ToVector();
}

// Blanks are bytes 1 to 32 other than tab. They are dropped before a field and after it up to the
// delimiter, but trailing ones stay inside an unquoted value, so "  a ,  b" gives "a " and "b". A
// delimiter as the last character adds an empty field, while "a, " gives only "a" because the
// blank after the delimiter is dropped first. A quote opens a field only at the field's start.
const std::vector<TSplitCase> kSplitCases = {
    {"three_fields", "a,b,c", U',', U'"', {"a", "b", "c"}},
    {"adjacent_delimiters", "a,,c", U',', U'"', {"a", "", "c"}},
    {"trailing_delimiter", "a,b,", U',', U'"', {"a", "b", ""}},
    {"only_delimiter", ",", U',', U'"', {"", ""}},
    {"leading_blanks_dropped_trailing_kept", "  a ,  b", U',', U'"', {"a ", "b"}},
    {"delimiter_then_blank_at_end", "a, ", U',', U'"', {"a"}},
    {"empty_text", "", U',', U'"', {}},
    {"only_blanks", "  \x01 ", U',', U'"', {}},
    {"apostrophe_quoted_delimiter", "'a,b',c", U',', U'\'', {"a,b", "c"}},
    {"doubled_apostrophes", "'say ''hi''',x", U',', U'\'', {"say 'hi'", "x"}},
    {"unterminated_quote", "'abc", U',', U'\'', {"abc"}},
    {"text_after_closing_quote", "'ab'cd", U',', U'\'', {"ab", "cd"}},
    {"quote_inside_field_is_ordinary", "ab\"c\",d", U',', U'"', {"ab\"c\"", "d"}},
    {"blank_before_quote_dropped", "  \"x, y\" , z", U',', U'"', {"x, y", "z"}},
    {"empty_quoted_field", "\"\",b", U',', U'"', {"", "b"}},
    {"doubled_quote_at_end_of_text", "\"a\"\"\"", U',', U'"', {"a\""}},
    {"no_quote_character", "'a,b'", U',', 0, {"'a", "b'"}},
    {"tab_adjacent", "a\t\tc", U'\t', U'"', {"a", "", "c"}},
    {"tab_inside_field_when_comma", "a\tb,c", U',', U'"', {"a\tb", "c"}},
    {"space_runs_are_one_separator", "a   b ", U' ', U'"', {"a", "b"}},
    {"space_delimited_quoted", "x \"a b\" y", U' ', U'"', {"x", "a b", "y"}},
    {"crlf_stays_in_fields", "1,'two\r\nlines',3", U',', U'\'', {"1", "two\r\nlines", "3"}},
    {"crlf_in_unquoted_field", "a,b\r\nc,d", U',', U'"', {"a", "b\r\nc", "d"}},
    // Only the delimiter ends an unquoted field: control characters belong to the value.
    {"control_characters_stay_in_field",
     "ab\x02"
     "cd,x\x0By\x1F,e",
     U',',
     U'"',
     {"ab\x02"
      "cd",
      "x\x0By\x1F", "e"}},
    // A control character as delimiter is no blank: adjacent ones give empty fields.
    {"control_character_delimiter",
     "\x01"
     "a\x01\x01"
     "c\x01",
     U'\x01',
     U'"',
     {"", "a", "", "c", ""}},
    {"control_character_delimiter_beside_blanks",
     "a \x01 \x01\x02"
     "b",
     U'\x01',
     U'"',
     {"a ", "", "b"}},
    // NUL is an ordinary character, in unquoted and quoted values alike.
    {"nul_in_unquoted_value", std::string("1,x\0y,3", 7), U',', U'"', {"1", std::string("x\0y", 3), "3"}},
    {"nul_at_end_of_value", std::string("a,b\0,c", 6), U',', U'"', {"a", std::string("b\0", 2), "c"}},
    {"nul_in_quoted_value", std::string("\"p\0q\",r", 7), U',', U'"', {std::string("p\0q", 3), "r"}},
    {"nul_with_general_delimiter",
     std::string("a\0\xC2\xA7z", 5),
     U'\u00A7',
     U'"',
     {std::string("a\0", 2), "z"}},
    {"utf8_values", "\xC3\xA4\xC3\xB6,\xE2\x82\xAC", U',', U'"', {"\xC3\xA4\xC3\xB6", "\xE2\x82\xAC"}},
    {"non_ascii_delimiter",
     "a\xC2\xA7"
     "b\xC2\xA7",
     U'\u00A7',
     U'"',
     {"a", "b", ""}},
    {"non_ascii_delimiter_lead_byte_in_value", "\xC2\xA9\xC2\xA7x", U'\u00A7', U'"', {"\xC2\xA9", "x"}},
    {"non_ascii_quote", "\xC2\xABx,\xC2\xAB\xC2\xAB\xC2\xAB,y", U',', U'\u00AB', {"x,\xC2\xAB", "y"}},
    {"semicolon", "a;b,c", U';', U'"', {"a", "b,c"}},
    {"no_delimiter", "a,b", 0, U'"', {"a,b"}},
};

class SplitTest : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(SplitTest, GivesFields) {
    const TSplitCase& c = GetParam();
    EXPECT_EQ(Split(c.Text, c.Delimiter, c.Quote), c.Fields);
}

// Each instance is named after its case's Name.
INSTANTIATE_TEST_SUITE_P(LineTextParser, SplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LineTextParser, ReusesFieldListAcrossTexts) {
    TLineTextParser parser;
    TFieldList fields;
    parser.Quote = U'"';
    // The delimiter is left at its default here, which splits on commas, as the four fields show.
    parser.Split("a long first value that needs storage,b,c,d", fields);
    ASSERT_EQ(fields.Count(), 4u);
    parser.Split("x", fields);
    // A second Split replaces the list's content rather than appending, so the count falls from 4
    // to 1.
    ASSERT_EQ(fields.Count(), 1u);
    EXPECT_EQ(fields[0], "x");
    parser.Delimiter = U';';
    // With ';' as the delimiter, the comma is ordinary text.
    parser.Split("p,q;r", fields);
    EXPECT_EQ(fields.ToVector(), (std::vector<std::string>{"p,q", "r"}));
}

// Whether a text ends inside a quoted field that has no closing quote, as the record assembly
// asks to keep a record open.
TEST(LineTextParser, EndedInQuote) {
    // A quote opens a field only at its start, so the inch mark in "TV,55\" screen,1" leaves
    // nothing open. A doubled quote stands for one quote, so "say \"\"" is still open and one more
    // quote closes it.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1,\"two", true},      {"1,\"two\",3", false},    {"TV,55\" screen,1", false},
        {"x,\"say \"\"", true}, {"x,\"say \"\"\"", false}, {"x,\"", true},
        {"\"a\",\"b", true},    {"a,b\"", false},          {"\"a\"b,\"c", true},
    };
    TLineTextParser parser;
    TFieldList fields;
    parser.Quote = U'"';
    for (const auto& [text, open] : cases)
        EXPECT_EQ((parser.Split(text, fields), parser.EndedInQuote()), open) << text;
    // The quote may be any code point, here the two-byte U+00AB.
    parser.Quote = U'\u00AB';
    parser.Split("1,\xC2\xAB"
                 "two",
                 fields);
    EXPECT_TRUE(parser.EndedInQuote());
    // Without a quote character, no field can be left open.
    parser.Quote = 0;
    parser.Split("1,\"two", fields);
    EXPECT_FALSE(parser.EndedInQuote());
}

TEST(DelimiterNames, ConvertBothWays) {
    // The names TAB and WHITESPACE give tab and space, matched case-sensitively. Any other name
    // gives its first code point, so "tab" gives 't' and ";x" gives ';'. An empty name gives 0,
    // and DelimiterToName maps these back.
    EXPECT_EQ(DelimiterFromName("TAB"), U'\t');
    EXPECT_EQ(DelimiterFromName("WHITESPACE"), U' ');
    EXPECT_EQ(DelimiterFromName(""), 0u);
    EXPECT_EQ(DelimiterFromName(";x"), U';');
    EXPECT_EQ(DelimiterFromName("tab"), U't');
    EXPECT_EQ(DelimiterFromName("\xC2\xA7"), U'\u00A7');
    EXPECT_EQ(DelimiterToName(U'\t'), "TAB");
    EXPECT_EQ(DelimiterToName(U' '), "WHITESPACE");
    EXPECT_EQ(DelimiterToName(0), "");
    EXPECT_EQ(DelimiterToName(U'|'), "|");
    EXPECT_EQ(DelimiterToName(U'\u00A7'), "\xC2\xA7");
    // QuoteFromName also takes the first code point, so "\"\"" gives one double quote.
    EXPECT_EQ(QuoteFromName(""), 0u);
    EXPECT_EQ(QuoteFromName("'"), U'\'');
    EXPECT_EQ(QuoteFromName("\"\""), U'"');
    EXPECT_EQ(QuoteToName(0), "");
    EXPECT_EQ(QuoteToName(U'"'), "\"");
}

TEST(CountCodePoint, CountsAsciiAndMultiByte) {
    // Counts the occurrences of one code point: "\"a\"\"b" holds three quotes, and code point 0
    // counts nothing.
    EXPECT_EQ(CountCodePoint("\"a\"\"b", U'"'), 3u);
    EXPECT_EQ(CountCodePoint("\xC2\xAB"
                             "a\xC2\xAB",
                             U'\u00AB'),
              2u);
    EXPECT_EQ(CountCodePoint("abc", 0), 0u);
}

} // namespace
} // namespace kestrin

namespace kestrin {
namespace {

/// The splitting rules written out character by character over code points, as the reference the
/// optimised splitter must agree with.
std::vector<std::string> ReferenceSplit(const std::u32string& text, char32_t delimiter, char32_t quote) {
    // at gives 0 past the end. Every quote and delimiter check first requires a non-zero
    // character, so the end never matches them, and blank rejects 0, so a NUL inside the text
    // stays ordinary.
    auto at = [&](std::size_t i) -> char32_t { return i < text.size() ? text[i] : 0; };
    // A blank is a code point from 1 to 32 other than tab, and not the delimiter unless the
    // delimiter is a space. A space delimiter thus makes a run of spaces one separator, while a
    // control-character delimiter still separates.
    auto blank = [&](char32_t c) {
        return c >= 1 && c <= 0x20 && c != 0x09 && (c != delimiter || delimiter == U' ');
    };
    auto utf8 = [](const std::u32string& s) {
        std::string out;
        for (char32_t c : s)
            AppendUtf8(out, c);
        return out;
    };
    std::vector<std::string> fields;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (blank(at(i)))
        ++i;
    while (i < n) {
        std::u32string field;
        // A quote counts only where a field begins, after blanks have been dropped.
        if (quote != 0 && at(i) == quote) {
            ++i;
            while (i < n) {
                if (at(i) == quote) {
                    // Two quotes in a row stand for one quote. A single quote closes the field,
                    // and any text after it starts the next field without a delimiter.
                    if (at(i + 1) == quote) {
                        field += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += at(i++);
            }
        } else {
            // An unquoted field runs to the delimiter or the end, keeping trailing blanks and
            // control characters.
            while (i < n && !(delimiter != 0 && at(i) == delimiter))
                field += at(i++);
        }
        fields.push_back(utf8(field));
        while (blank(at(i)))
            ++i;
        if (delimiter != 0 && at(i) == delimiter) {
            // A delimiter that is the last character adds an empty field. Otherwise the next pass
            // reads the field after it, unless only blanks follow.
            if (i + 1 >= n)
                fields.emplace_back();
            ++i;
            while (blank(at(i)))
                ++i;
        }
    }
    return fields;
}

TEST(LineTextParser, AgreesWithReferenceOnRandomTexts) {
    std::u32string alphabet = U"ab,;\"' \t\r\n\x01\u00e9\u00a7\u20ac";
    // NUL is appended on its own because building the string from the literal would stop at an
    // embedded NUL.
    alphabet += U'\0';
    // The settings pair delimiters with quotes, and include 0 for either, a space delimiter, a
    // control-character delimiter and multi-byte characters.
    const std::vector<std::pair<char32_t, char32_t>> settings = {
        {U',', U'"'},      {U' ', U'"'}, {U'\t', U'\''}, {U';', 0},      {U'\u00a7', U'\u20ac'},
        {U',', U'\u00e9'}, {0, U'"'},    {U',', 0},      {U'\x01', U'"'}};
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so each run sees the same texts; the
    // shift drops the low bits, which repeat with short periods.
    auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    TLineTextParser parser;
    TFieldList fields;
    for (int round = 0; round < 20000; ++round) {
        std::u32string text;
        // Up to 200 characters: fields and doubled quotes cross the 64-byte steps of the scan.
        const std::size_t length = next() % 200;
        // Long runs of plain letters exercise the vector scan.
        const bool plain = next() % 3 == 0;
        for (std::size_t k = 0; k < length; ++k)
            text += plain && next() % 8 != 0 ? U'x' : alphabet[next() % alphabet.size()];
        const auto [delimiter, quote] = settings[next() % settings.size()];
        std::string utf8;
        for (char32_t c : text)
            AppendUtf8(utf8, c);
        parser.Delimiter = delimiter;
        parser.Quote = quote;
        // The same parser and field list serve every round, so state left over from an earlier
        // text would show as a mismatch.
        parser.Split(utf8, fields);
        // Stops at the first disagreement and prints the UTF-8 text and the delimiter's code
        // point.
        ASSERT_EQ(fields.ToVector(), ReferenceSplit(text, delimiter, quote))
            << "text: " << utf8 << " delimiter: " << static_cast<std::uint32_t>(delimiter);
    }
}

} // namespace
} // namespace kestrin
