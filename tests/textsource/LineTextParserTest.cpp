#include "textsource/LineTextParser.h"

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

std::vector<std::string> Split(const std::string& text, char32_t delimiter, char32_t quote) {
    TLineTextParser parser;
    parser.Text = text;
    parser.Delimiter = delimiter;
    parser.Quote = quote;
    parser.Parse();
    return parser.Fields.ToVector();
}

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
    {"control_character_ends_field",
     "ab\x02"
     "cd,e",
     U',',
     U'"',
     {"ab", "cd", "e"}},
    {"nul_ends_text", std::string("a,b\0,c", 6), U',', U'"', {"a", "b"}},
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

INSTANTIATE_TEST_SUITE_P(LineTextParser, SplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LineTextParser, ReusesFieldListAcrossTexts) {
    TLineTextParser parser;
    TFieldList fields;
    parser.Quote = U'"';
    parser.Split("a long first value that needs storage,b,c,d", fields);
    ASSERT_EQ(fields.Count(), 4u);
    parser.Split("x", fields);
    ASSERT_EQ(fields.Count(), 1u);
    EXPECT_EQ(fields[0], "x");
    parser.Delimiter = U';';
    parser.Split("p,q;r", fields);
    EXPECT_EQ(fields.ToVector(), (std::vector<std::string>{"p,q", "r"}));
}

TEST(DelimiterNames, ConvertBothWays) {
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
    EXPECT_EQ(QuoteFromName(""), 0u);
    EXPECT_EQ(QuoteFromName("'"), U'\'');
    EXPECT_EQ(QuoteFromName("\"\""), U'"');
    EXPECT_EQ(QuoteToName(0), "");
    EXPECT_EQ(QuoteToName(U'"'), "\"");
}

TEST(CountCodePoint, CountsAsciiAndMultiByte) {
    EXPECT_EQ(CountCodePoint("\"a\"\"b", U'"'), 3u);
    EXPECT_EQ(CountCodePoint("\xC2\xAB"
                             "a\xC2\xAB",
                             U'\u00AB'),
              2u);
    EXPECT_EQ(CountCodePoint("abc", 0), 0u);
}

} // namespace
} // namespace kestrin
