/*
 * Tests the script macro handling. CollectDefines gathers name=value pairs from DEFINE lines,
 * ApplyDefines replaces &&name references with them, and FindMacros lists &name macros outside
 * quotes and comments. Substitute combines all three, asking AskMacroValue for each &name.
 */
#include "pgaccess/DefinedValuesParser.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

using TDefs = std::vector<TDefinedValuesParser::TDefinition>;

TEST(DefinedValuesParserTest, CollectDefinesReadsNameValueWords) {
    struct TCase {
        const char* Script;
        TDefs Expected;
    };
    // Each case starts with a fresh parser, so definitions from one script never leak into the
    // next.
    const TCase cases[] = {
        {"DEFINE t = orders\nselect 1", {{"t", "orders"}}},
        {"DEFINE a=1 b =2 c= 3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        // A quoted part belongs to its word and loses its quotes.
        {"DEFINE title=\"big orders\" x=\"\"", {{"title", "big orders"}, {"x", ""}}},
        // The match runs from DEFINE to the line end, letter case as written.
        {"-- DEFINE n=5\ndefine m=6\nDEFINE\n", {{"n", "5"}}},
        {"DEFINE p=1\r\nDEFINE q=2\r\n", {{"p", "1"}, {"q", "2"}}},
        {"select 1", {}},
    };
    for (const auto& c : cases) {
        TDefinedValuesParser parser;
        parser.CollectDefines(c.Script);
        EXPECT_EQ(parser.Definitions(), c.Expected) << c.Script;
    }
}

TEST(DefinedValuesParserTest, SplitParamWordsSkipsQuotePairsAndControlCharacters) {
    // Empty quote pairs vanish, a tab or \x01 ends a word, and c"d e"f joins into the single word
    // "cd ef".
    EXPECT_EQ(SplitParamWords("\"\" \"\"a\tb\x01 c\"d e\"f"), (std::vector<std::string>{"a", "b", "cd ef"}));
    EXPECT_TRUE(SplitParamWords("   ").empty());
}

TEST(DefinedValuesParserTest, ApplyDefinesReplacesReferencesAsWritten) {
    TDefinedValuesParser parser;
    parser.CollectDefines("DEFINE t = orders");
    EXPECT_EQ(parser.ApplyDefines("select * from &&T where &&T.id > 0"),
              "select * from orders where orders.id > 0");

    // &&abc is a reference of its own and is not defined, but replacing &&ab changes its start.
    parser.CollectDefines("DEFINE ab=X");
    EXPECT_EQ(parser.ApplyDefines("&&ab &&abc &&zz"), "X Xc &&zz");

    TDefinedValuesParser none;
    none.CollectDefines("select 1");
    // With no definitions collected, &&x is left exactly as written.
    EXPECT_EQ(none.ApplyDefines("select &&x"), "select &&x");
}

TEST(DefinedValuesParserTest, MacrosOutsideQuotesAndCommentsAreAskedFor) {
    // Only the bare &a and &G1 count. The names inside quotes or comments, after &&, or after a
    // lone & with a space are skipped, and a repeated &a is listed once.
    EXPECT_EQ(TDefinedValuesParser::FindMacros("select &a, '&b', \"&c\", &&d, x & 1, &a -- &e\n/* &f */ &G1"),
              (std::vector<std::string>{"a", "G1"}));

    TDefinedValuesParser parser;
    std::vector<std::string> asked;
    parser.AskMacroValue = [&](const std::string& name) {
        asked.push_back(name);
        return name == "lim" ? std::string("10") : std::string();
    };
    // The DEFINE line disappears but its newline stays. '&lim' inside quotes is untouched, and an
    // empty answer for &empty removes the name, leaving the space before it.
    EXPECT_EQ(parser.Substitute("DEFINE t=orders\nselect * from &&t where '&lim' <> '' limit &lim &empty"),
              "\nselect * from orders where '&lim' <> '' limit 10 ");
    // Each macro is asked for once, in order of appearance, and the quoted '&lim' never triggers a
    // question.
    EXPECT_EQ(asked, (std::vector<std::string>{"lim", "empty"}));
}

} // namespace
} // namespace kestrin
