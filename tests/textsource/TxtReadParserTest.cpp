/*
 * Checks TTxtReadParser, which reads the first lines of a file and proposes a delimiter, quote,
 * header flag, column count and multi-line setting wherever the caller has not given one. The
 * fixture writes each content to a temporary file read with "Auto Detect". TakeDetected copies the
 * proposals back into the params, so a later Update sees them as given values and turns those
 * detections off. Parameterised suites walk the delimiter trial and quote detection case by case.
 * The remaining tests cover which detections stop, how StartRow and a change of file affect them,
 * and the error for a missing file.
 */
#include "textsource/TxtReadParser.h"

#include "support/TestSupport.h"
#include "textsource/DataReader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrin {
namespace {

using test::TTempDir;
using test::WriteFile;

class TxtReadParserTest : public ::testing::Test {
protected:
    // Each call overwrites the file of that name in the fixture's directory. Tests that need two
    // files at once pass a second name.
    TTxtParseParams Params(const std::string& content, const std::string& name = "d.txt") {
        TTxtParseParams params;
        params.FileName = Dir.File(name);
        WriteFile(params.FileName, content);
        params.EncodingName = "Auto Detect";
        return params;
    }
    /// Writes the detected values back as the parse-options page does.
    static void TakeDetected(TTxtParseParams& params, const TTxtReadParser& parser) {
        params.Delimiter = parser.DetectedDelimiter;
        params.Quote = parser.DetectedQuote;
        params.Header = parser.DetectedHeader;
        params.ColumnCount = parser.DetectedColumnCount;
    }
    TTempDir Dir;
};

TEST_F(TxtReadParserTest, ProposesCommaHeaderAndColumnCount) {
    TTxtReadParser parser;
    TTxtParseParams params = Params("id,name,created_date\n1,Ann,2019-01-02\n2,Bob,2019-01-03\n");
    parser.Update(params);
    EXPECT_EQ(parser.DetectedDelimiter, U',');
    EXPECT_TRUE(parser.DetectedHeader);
    // No quote character appears in the sample, so the proposed quote is 0. FirstLine and
    // SecondLine hold the first two lines without their line ends.
    EXPECT_EQ(parser.DetectedQuote, 0u);
    EXPECT_EQ(parser.DetectedColumnCount, 3);
    EXPECT_EQ(parser.FieldNames, (std::vector<std::string>{"id", "name", "created_date"}));
    EXPECT_EQ(parser.FirstLine, "id,name,created_date");
    EXPECT_EQ(parser.SecondLine, "1,Ann,2019-01-02");
}

// A quoted value that goes on in the next line proposes multi-line records; a quote inside a value
// does not. Once the user sets the flag, it is no longer proposed.
TEST_F(TxtReadParserTest, ProposesMultiLineForQuotedLineBreaks) {
    // A quoted value closed on a later line proposes multi-line records. A quote left open at the
    // end of the file does not, and neither does a quote inside an unquoted value.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"id,note\n1,\"first\nsecond\"\n2,x\n", true},
        {"a,\"b\nc\",d\n", true},
        {"id,size\n1,55\" screen\n2,\"x\"\n", false},
        {"id,note\n1,\"open at the end\n", false},
        {"a,b\n1,2\n", false},
    };
    for (const auto& [content, multiLine] : cases) {
        TTxtReadParser parser;
        parser.Update(Params(content));
        EXPECT_EQ(parser.DetectedMultiLine, multiLine) << content;
    }
    TTxtReadParser parser;
    TTxtParseParams params = Params("id,note\n1,\"first\nsecond\"\n2,x\n");
    parser.Update(params);
    ASSERT_TRUE(parser.DetectedMultiLine);
    EXPECT_EQ(parser.FieldNames, (std::vector<std::string>{"id", "note"}));
    // After the proposals are taken back and MultiLine is given as false, the parser neither
    // proposes it nor reports that it still needs it.
    TakeDetected(params, parser);
    params.MultiLine = false;
    parser.Update(params);
    EXPECT_FALSE(parser.DetectedMultiLine);
    EXPECT_FALSE(parser.NeedsMultiLine);
    // Never proposed off: a multi-line setting given with a file stays.
    TTxtParseParams given = Params("a,b\n1,2\n", "given.txt");
    given.MultiLine = true;
    TTxtReadParser other;
    other.Update(given);
    EXPECT_TRUE(other.DetectedMultiLine);
}

// InputDelimiter is the delimiter already in the params before Update; Expected is what the parser
// proposes.
struct TDelimiterCase {
    const char* Name;
    std::string FirstLine;
    char32_t InputDelimiter;
    char32_t Expected;
};

class DelimiterTrialTest : public TxtReadParserTest, public ::testing::WithParamInterface<TDelimiterCase> {};

TEST_P(DelimiterTrialTest, ProposesDelimiter) {
    const TDelimiterCase& c = GetParam();
    TTxtReadParser parser;
    TTxtParseParams params = Params(c.FirstLine + "\n");
    params.Delimiter = c.InputDelimiter;
    parser.Update(params);
    EXPECT_EQ(parser.DetectedDelimiter, c.Expected);
}

// The outcomes show the trial order. A given comma is kept when the line splits on it, but a
// semicolon in the same line wins over it. A given pipe or tab is kept. When the given delimiter
// leaves a single field, pipe, hash, tab and space are tried, with the first split stopping the
// trial, and a semicolon wins over a space. Comma is the last resort, and a delimiter inside
// quotes does not split.
INSTANTIATE_TEST_SUITE_P(
    TxtReadParser, DelimiterTrialTest,
    ::testing::Values(TDelimiterCase{"comma_kept", "a,b|c", U',', U','},
                      TDelimiterCase{"semicolon_beats_comma", "a;b,c", U',', U';'},
                      TDelimiterCase{"pipe_when_input_pipe", "a|b,c", U'|', U'|'},
                      TDelimiterCase{"tab_when_input_tab", "a\tb,c", U'\t', U'\t'},
                      TDelimiterCase{"pipe_when_one_field", "a|b|c", U',', U'|'},
                      TDelimiterCase{"hash_when_one_field", "a#b", U',', U'#'},
                      TDelimiterCase{"pipe_split_stops_hash_trial", "a|b#c", U'\t', U'|'},
                      TDelimiterCase{"tab_when_one_field", "a\tb", U',', U'\t'},
                      TDelimiterCase{"space_when_one_field", "a b c", U',', U' '},
                      TDelimiterCase{"semicolon_then_no_space", "a b;c d", U',', U';'},
                      TDelimiterCase{"comma_as_last_resort", "abc", U';', U','},
                      TDelimiterCase{"quoted_comma_is_one_field", "\"a,b\"", U'|', U','}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TQuoteCase {
    const char* Name;
    std::string FirstLine;
    char32_t Expected;
};

class QuoteDetectionTest : public TxtReadParserTest, public ::testing::WithParamInterface<TQuoteCase> {};

TEST_P(QuoteDetectionTest, ProposesQuote) {
    const TQuoteCase& c = GetParam();
    TTxtReadParser parser;
    parser.Update(Params(c.FirstLine + "\n"));
    EXPECT_EQ(parser.DetectedQuote, c.Expected);
}

// An apostrophe that opens a field is proposed as the quote, and a double quote anywhere in the
// line is too. A line with neither gives 0.
INSTANTIATE_TEST_SUITE_P(TxtReadParser, QuoteDetectionTest,
                         ::testing::Values(TQuoteCase{"apostrophe", "'a',b", U'\''},
                                           TQuoteCase{"double_quote", "\"a\",b", U'"'},
                                           TQuoteCase{"double_quote_anywhere", "a,b\"c", U'"'},
                                           TQuoteCase{"none", "a,b", 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The header is judged on the first line even though the quote appears only on the second, so the
// quote search must look beyond the first line.
TEST_F(TxtReadParserTest, HeaderFoundOnFirstLineQuoteOnSecond) {
    TTxtReadParser parser;
    parser.Update(Params("CustomerId;Total\n\"x\";1\n"));
    EXPECT_TRUE(parser.DetectedHeader);
    EXPECT_EQ(parser.DetectedDelimiter, U';');
    EXPECT_EQ(parser.DetectedQuote, U'"');
}

TEST_F(TxtReadParserTest, HeaderWords) {
    // Each line is followed by the data row "1,2". The outcomes show underscored names, quoted or
    // bare, and the word birthdate counting as header names, while single letters, a name with
    // brackets and identity do not.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"'customer_name',x", true}, {"\"order_sum\",x", true}, {"row_count,x", true},
        {"birthdate,x", true},       {"isodate(x),y", false},   {"a,b", false},
        {"identity,x", false},
    };
    for (const auto& [line, header] : cases) {
        TTxtReadParser parser;
        parser.Update(Params(line + "\n1,2\n"));
        EXPECT_EQ(parser.DetectedHeader, header) << line;
    }
}

TEST_F(TxtReadParserTest, UserSettingsStopTheirDetection) {
    TTxtReadParser parser;
    TTxtParseParams params = Params("a,b\n1,2\n");
    parser.Update(params);
    TakeDetected(params, parser);
    EXPECT_TRUE(parser.NeedsDelimiter);

    // Giving a delimiter stops only its own detection. The column count is still detected with the
    // given semicolon, which leaves "a,b" as one field.
    params.Delimiter = U';';
    parser.Update(params);
    EXPECT_FALSE(parser.NeedsDelimiter);
    EXPECT_TRUE(parser.NeedsColumnCount);
    EXPECT_EQ(parser.DetectedDelimiter, U';');
    EXPECT_EQ(parser.DetectedColumnCount, 1);
    EXPECT_EQ(parser.FieldNames, (std::vector<std::string>{"a,b"}));

    params.Header = true;
    parser.Update(params);
    EXPECT_FALSE(parser.NeedsHeader);
    EXPECT_TRUE(parser.DetectedHeader);

    params.ColumnCount = 7;
    parser.Update(params);
    EXPECT_FALSE(parser.NeedsColumnCount);
    EXPECT_EQ(parser.DetectedColumnCount, 7);

    // Another file switches every detection on again.
    params.FileName = Params("x|y\n", "other.txt").FileName;
    parser.Update(params);
    EXPECT_TRUE(parser.NeedsDelimiter && parser.NeedsHeader && parser.NeedsQuote && parser.NeedsColumnCount);
    EXPECT_EQ(parser.DetectedDelimiter, U'|');
}

TEST_F(TxtReadParserTest, MultiLineKeepsHeaderAndColumnCountAsGiven) {
    TTxtReadParser parser;
    TTxtParseParams params = Params("id,name\n1,a\n");
    params.MultiLine = true;
    params.Header = true;
    params.ColumnCount = 2;
    parser.Update(params);
    // Neither detection ran: the results keep their initial values.
    EXPECT_FALSE(parser.DetectedHeader);
    EXPECT_EQ(parser.DetectedColumnCount, 0);
    EXPECT_EQ(parser.DetectedDelimiter, U',');
    // The column names come from a reader with the given settings.
    EXPECT_EQ(parser.FieldNames, (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(parser.ColumnCount, 2);
}

TEST_F(TxtReadParserTest, StartRowPicksTheFirstLine) {
    TTxtReadParser parser;
    TTxtParseParams params = Params("title line\nid;name\n1;a\n");
    // StartRow counts from 1, so 2 skips the title line and every detection works from the second
    // line.
    params.StartRow = 2;
    parser.Update(params);
    EXPECT_EQ(parser.FirstLine, "id;name");
    EXPECT_EQ(parser.DetectedDelimiter, U';');
    EXPECT_TRUE(parser.DetectedHeader);
}

TEST_F(TxtReadParserTest, FewerLinesThanStartRowChangeNothing) {
    TTxtReadParser parser;
    TTxtParseParams params = Params("a;b\n");
    parser.Update(params);
    ASSERT_EQ(parser.DetectedDelimiter, U';');
    // With fewer lines than StartRow, Update keeps the earlier results instead of clearing them.
    params.StartRow = 5;
    parser.Update(params);
    EXPECT_EQ(parser.DetectedDelimiter, U';');
    EXPECT_EQ(parser.FirstLine, "a;b");
}

TEST_F(TxtReadParserTest, MissingFileRaises) {
    TTxtReadParser parser;
    TTxtParseParams params;
    params.FileName = Dir.File("none.txt");
    try {
        parser.Update(params);
        FAIL() << "no error";
    } catch (const EDataReaderError& e) {
        // The message matches the one TTxtParseOptions::ApplyTo gives for a missing file.
        EXPECT_EQ(std::string(e.what()), "Can not find file: " + params.FileName);
    }
}

} // namespace
} // namespace kestrin
