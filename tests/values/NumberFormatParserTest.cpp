/*
 * Checks the number parser in three ways. DetectFormat picks one of the TNumberFormat shapes for a
 * text, and ConvertNumber rewrites the text in that shape for the "SQL" or the "DB" target.
 * ReadNumber checks strictly whether a text fits a given shape and returns nullopt when it does
 * not. The parser's decimal separator, given to the constructor or taken from the locale, decides
 * how the DB target writes a fraction.
 */
#include "values/NumberFormatParser.h"

#include "support/TestSupport.h"

#include <optional>

namespace kestrin {
namespace {

struct NumberCase {
    const char* text;
    TNumberFormat format;
    const char* sql; // "SQL" target
    const char* db;  // "DB" target
};

// Shapes are compared by name so that a failure prints readable text; each case checks the
// detection and both targets.
void CheckCases(const TNumberFormatParser& parser, std::initializer_list<NumberCase> cases) {
    for (const auto& c : cases) {
        const TNumberFormat format = parser.DetectFormat(c.text);
        EXPECT_EQ(NumberFormatName(format), NumberFormatName(c.format)) << c.text;
        EXPECT_EQ(parser.ConvertNumber(c.text, format, "SQL"), c.sql) << c.text;
        EXPECT_EQ(parser.ConvertNumber(c.text, format, "DB"), c.db) << c.text;
    }
}

using enum TNumberFormat;

// A trailing minus moves to the front. ConvertNumber writes sixteen Fs as -1, while ReadNumber
// below gives the unsigned value. "numberint(42)" is still detected as nfNumberInt but converts to
// empty text.
TEST(NumberFormatParserTest, FullStopLocale) {
    CheckCases(TNumberFormatParser("."), {
                                             {"1.234,56", nfNethedland, "1234.56", "1234.56"},
                                             {"1.234,56-", nfNethedland, "-1234.56", "-1234.56"},
                                             {"12-", nfNethedland, "-12", "-12"},
                                             {"0,5", nfNethedland, "0.5", "0.5"},
                                             {"0,125", nfNethedland, "0.125", "0.125"},
                                             {"1,234", nfNormal, "1234", "1234"},
                                             {"1,234,567", nfNormal, "1234567", "1234567"},
                                             {"-12", nfNormal, "-12", "-12"},
                                             {"", nfNormal, "", ""},
                                             {"Yes", nfBoolean, "1", "1"},
                                             {" no ", nfBoolean, "0", "0"},
                                             {"是", nfBoolean, "1", "1"},
                                             {"1F", nfHex, "31", "31"},
                                             {"ABC", nfHex, "2748", "2748"},
                                             {"FFFFFFFFFFFFFFFF", nfHex, "-1", "-1"},
                                             {"123", nfNormal, "123", "123"},
                                             {"ff", nfNormal, "ff", "ff"},
                                             {"$1234.50", nfDollar, "1234.50", "1234.50"},
                                             {"US$12", nfDollar, "12", "12"},
                                             {"NumberInt(42)", nfNumberInt, "42", "42"},
                                             {"numberint(42)", nfNumberInt, "", ""},
                                             {"NumberLong(77)", nfNumberLong, "77", "77"},
                                             {"'12'", nfNormal, "12", "12"},
                                             {"\"7.5\"", nfNormal, "7.5", "7.5"},
                                         });
}

// Under a comma separator the SQL target uses a full stop while the DB target writes the comma. A
// lone "1,234" is detected as nfNethedland and read as 1.234, not as 1234 as under a full stop.
TEST(NumberFormatParserTest, CommaLocale) {
    CheckCases(TNumberFormatParser(","), {
                                             {"1,234", nfNethedland, "1.234", "1,234"},
                                             {"1.234,56", nfNethedland, "1234.56", "1.234,56"},
                                             {"1234.5", nfNormal, "1234.5", "1234,5"},
                                             {"0,5", nfNethedland, "0.5", "0,5"},
                                         });
}

// Shapes the simple tests would misread, and what they give instead.
TEST(NumberFormatParserTest, AmbiguousShapesKeepTheirValue) {
    // "12E3" is detected as nfNormal and passed through as written. "1E", with no exponent digits,
    // counts as hex and gives 30.
    CheckCases(TNumberFormatParser("."), {
                                             // a thousands comma before a decimal point
                                             {"1,234.56", nfNormal, "1234.56", "1234.56"},
                                             // an exponent, not hexadecimal digits
                                             {"12E3", nfNormal, "12E3", "12E3"},
                                             {"1E", nfHex, "30", "30"},
                                             // thousands separators of a dollar amount
                                             {"$1,234.50", nfDollar, "1234.50", "1234.50"},
                                         });
    // The dollar amount's thousands commas are dropped before the DB target writes the decimal
    // comma.
    CheckCases(TNumberFormatParser(","), {{"$1,234.50", nfDollar, "1234.50", "1234,50"}});
}

// A value is read only in a shape it has: every separator must sit where that shape puts it.
TEST(NumberFormatParserTest, ReadNumberTakesOnlyTextsOfTheShape) {
    // ReadNumber guesses nothing: in nfNormal, commas must split off groups of exactly three
    // digits, so "2,5", "1,2345" and "12,34,567" all give nullopt.
    const TNumberFormatParser parser(".");
    struct TCase {
        const char* Text;
        TNumberFormat Format;
        std::optional<std::string> Expected;
    };
    const TCase cases[] = {
        {"12.50", nfNormal, "12.50"},
        {"1,234,567.5", nfNormal, "1234567.5"},
        {" -1,234 ", nfNormal, "-1234"},
        {"+.5", nfNormal, "0.5"},
        {"1.5e-3", nfNormal, "1.5e-3"},
        {"'12'", nfNormal, "12"},
        {"1.234,56", nfNormal, std::nullopt}, // the decimal-comma shape
        {"2,5", nfNormal, std::nullopt},      // no group of three after the comma
        {"12,34,567", nfNormal, std::nullopt},
        {"1,2345", nfNormal, std::nullopt},
        {"12 kg", nfNormal, std::nullopt},
        {"", nfNormal, std::nullopt},
        {"-", nfNormal, std::nullopt},
        {"1.234,56", nfNethedland, "1234.56"},
        {"1.234,56-", nfNethedland, "-1234.56"},
        {"-0,5", nfNethedland, "-0.5"},
        {"2.5", nfNethedland, std::nullopt}, // the full-stop shape
        {"1,234.5", nfNethedland, std::nullopt},
        {"-12-", nfNethedland, std::nullopt},
        {"1e3", nfNethedland, std::nullopt},
        {"Yes", nfBoolean, "1"},
        {"n", nfBoolean, "0"},
        {"maybe", nfBoolean, std::nullopt},
        {"12", nfBoolean, std::nullopt},
        {"1F", nfHex, "31"},
        {"ff", nfHex, "255"},
        {"FFFFFFFFFFFFFFFF", nfHex, "18446744073709551615"}, // unsigned, not -1
        {"1FFFFFFFFFFFFFFFF", nfHex, std::nullopt},
        {"1.5", nfHex, std::nullopt},
        {"$1,234.50", nfDollar, "1234.50"},
        {"-US$12", nfDollar, "-12"},
        {"$-12", nfDollar, "-12"},
        {"1234.5", nfDollar, "1234.5"},
        {"$12,50", nfDollar, std::nullopt},
        {"NumberInt(42)", nfNumberInt, "42"},
        {"numberlong( -7 )", nfNumberLong, "-7"},
        {"NumberInt(4x)", nfNumberInt, std::nullopt},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(parser.ReadNumber(c.Text, c.Format), c.Expected)
            << c.Text << " " << NumberFormatName(c.Format);
    }
}

// Seventeen hex digits are beyond 64 bits, so ConvertNumber throws where ReadNumber returns
// nullopt.
TEST(NumberFormatParserTest, HexBeyondSixtyFourBitsFails) {
    const TNumberFormatParser parser(".");
    EXPECT_THROW(parser.ConvertNumber("1FFFFFFFFFFFFFFFF", nfHex, "SQL"), std::invalid_argument);
}

// The default constructor reads the separator from LC_ALL; the second scoped variable is set on
// top of the first, and the two unwind in reverse order.
TEST(NumberFormatParserTest, DecimalSeparatorComesFromTheLocale) {
    const test::TScopedEnv german("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(TNumberFormatParser().DecimalSeparator, ",");
    const test::TScopedEnv c("LC_ALL", "C");
    EXPECT_EQ(TNumberFormatParser().DecimalSeparator, ".");
}

} // namespace
} // namespace kestrin
