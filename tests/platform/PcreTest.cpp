/*
 * Tests TPcreRegex. A match gives byte offsets, the whole text and numbered groups; FindAll lists
 * every match; and a start offset skips the text before it. Classes such as \w stay ASCII and
 * matching is case sensitive. A dot takes one whole UTF-8 character, ill-formed bytes match
 * nothing, and a bad pattern throws std::invalid_argument.
 */
#include "platform/Pcre.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace kestrin {
namespace {

TEST(PcreTest, MatchGivesSpansAndGroups) {
    const TPcreRegex regex(R"((\d{4})-(\d{2})(X)?$)");
    const auto match = regex.Match("on 2019-03");
    ASSERT_TRUE(match);
    // Offsets count bytes from the start of the subject, and "on " is three of them.
    EXPECT_EQ(match->Begin(), 3u);
    EXPECT_EQ(match->End(), 10u);
    EXPECT_EQ(match->Text(), "2019-03");
    EXPECT_EQ(match->GroupCount(), 3u);
    EXPECT_EQ(match->Group(1), "2019");
    EXPECT_EQ(match->Group(2), "03");
    EXPECT_FALSE(match->GroupMatched(3));
    // A group that did not match, or one the pattern lacks, gives an empty string.
    EXPECT_EQ(match->Group(3), "");
    EXPECT_EQ(match->Group(9), "");
    EXPECT_FALSE(regex.IsMatch("2019-3"));
}

TEST(PcreTest, FindAllAndStartOffset) {
    const TPcreRegex pieces(R"(\([^\(]*\))");
    EXPECT_EQ(pieces.FindAll(R"(^(\d{4})-(1[0-2]|0?[0-9])\s+(GMT)$)"),
              (std::vector<std::string>{R"((\d{4}))", "(1[0-2]|0?[0-9])", "(GMT)"}));
    EXPECT_TRUE(pieces.FindAll("none").empty());
    const TPcreRegex digit(R"(\d)");
    EXPECT_EQ(digit.Match("a1b2", 2)->Text(), "2");
    // A start offset past the end gives no match rather than an error.
    EXPECT_FALSE(digit.Match("a1", 5));
}

TEST(PcreTest, AsciiClassesCaseAndBadInput) {
    const TPcreRegex word(R"(^\w+$)");
    EXPECT_FALSE(word.IsMatch("M\xC3\xA4r")) << "\\w keeps its ASCII meaning";
    EXPECT_FALSE(TPcreRegex("^abc$").IsMatch("ABC"));
    EXPECT_FALSE(TPcreRegex("^.a$").IsMatch("\xFF"
                                            "a"))
        << "an ill-formed sequence is no character";
    EXPECT_TRUE(TPcreRegex("a").IsMatch("\xFF"
                                        "a"))
        << "the well-formed rest still matches";
    EXPECT_TRUE(TPcreRegex("^.{3}$").IsMatch("M\xC3\xA4r")) << "a dot takes a whole character";
    EXPECT_THROW(TPcreRegex("(unclosed"), std::invalid_argument);
}

} // namespace
} // namespace kestrin
