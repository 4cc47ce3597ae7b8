// The templates and cleaned values of the PostgreSQL date parser, read back by the server's own
// to_timestamp: what each source form finally stores.

#include "pgaccess/PgConnection.h"
#include "support/TestSupport.h"
#include "values/PostgresDateFormatParser.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

// One round trip: the raw source value, the column's date format, and the text the server gives
// back once to_timestamp has read the sent value.
struct TStoredCase {
    const char* Value;
    const char* ColumnFormat;
    const char* Stored; // to_char(..., 'YYYY-MM-DD HH24:MI:SS.MS')
};

class DateParserServerTest : public ::testing::Test {
protected:
    // Each test in the fixture needs a live PostgreSQL connection built from the shared test
    // parameters.
    void SetUp() override {
        const TPgConnectParams params = test::PgTestParams();
        FConn.Connect(params);
    }

    // Each value is normalized and its format turned into a to_timestamp template, then both go to
    // the server as parameters. A server error becomes a failure carrying the same context, so the
    // remaining cases still run.
    void ExpectStored(TPostgresDateFormatParser& parser, const std::vector<TStoredCase>& cases) {
        for (const auto& c : cases) {
            const std::string value = parser.NormalizeValue(c.Value, c.ColumnFormat);
            const std::string templ = parser.ToDBParamFormat(c.ColumnFormat);
            try {
                const auto result = FConn.ExecParams(
                    "SELECT to_char(to_timestamp($1, $2), 'YYYY-MM-DD HH24:MI:SS.MS')", {value, templ});
                EXPECT_EQ(result.Value(0, 0), c.Stored)
                    << "[" << c.Value << "] sent as [" << value << "] with template [" << templ << "]";
            } catch (const EPgError& e) {
                ADD_FAILURE() << "[" << c.Value << "] sent as [" << value << "] with template [" << templ
                              << "]: " << e.what();
            }
        }
    }

    TPgConnection FConn;
};

TEST_F(DateParserServerTest, EnglishLocale) {
    // The locale is set before the parser is built, so its month names and designators are the
    // English ones.
    const test::TScopedEnv env("LC_ALL", std::string("en_US.UTF-8"));
    TPostgresDateFormatParser parser;
    // The expected texts keep the clock time as written whatever offset the source carries, and
    // six fraction digits come back as three because to_char prints MS.
    ExpectStored(
        parser,
        {
            {"43831", "EXCEL DATE", "2020-01-01 00:00:00.000"},
            {"43831.5", "EXCEL DATETIME", "2020-01-01 12:00:00.000"},
            {"10/Oct/2000:13:55:36 -0700", "DD/MON/YYYY:HH24:MI:SS TZR", "2000-10-10 13:55:36.000"},
            {"2019-03-01 10:00:00+01", "YYYY-MM-DD HH24:MI:SSTZR", "2019-03-01 10:00:00.000"},
            {R"(ISODate("2019-03-01T10:00:00.250Z"))", "ISODATE", "2019-03-01 10:00:00.250"},
            {"2019-01-02T10:30:00", R"(YYYY-MM-DD"T"HH24:MI:SS)", "2019-01-02 10:30:00.000"},
            {"2019-01-02T10:30:00.123", R"(YYYY-MM-DD"T"HH24:MI:SS.MS)", "2019-01-02 10:30:00.123"},
            {"Jan 5 2019 10:30PM", "MON DD YYYY HH:MIAM", "2019-01-05 22:30:00.000"},
            {"Tue, 05 Jan 2019 10:30:00 +0100", "DY, DD MON YYYY HH24:MI:SS TZR", "2019-01-05 10:30:00.000"},
            {"2019-03-01 10:00:00.123456", "YYYY-MM-DD HH24:MI:SS.US", "2019-03-01 10:00:00.123"},
            {"01/02/2019", "MM/DD/YYYY", "2019-01-02 00:00:00.000"},
            {"13/02/2019", "DD/MM/YYYY", "2019-02-13 00:00:00.000"},
            {"20190102", "YYYYMMDD", "2019-01-02 00:00:00.000"},
            {"12/31/99 11:59:59 PM", "MM/DD/YY HH:MI:SS AM", "1999-12-31 23:59:59.000"},
        });
}

TEST_F(DateParserServerTest, GermanLocale) {
    const test::TScopedEnv env("LC_ALL", std::string("de_DE.UTF-8"));
    TPostgresDateFormatParser parser;
    // Local month names and a comma in a serial day number must be rewritten by NormalizeValue,
    // because the server's MON field reads English names.
    ExpectStored(parser,
                 {
                     {"10/Okt/2000:13:55:36 +0200", "DD/MON/YYYY:HH24:MI:SS TZR", "2000-10-10 13:55:36.000"},
                     {"05 M\xC3\xA4r 2019", "DD MON YYYY", "2019-03-05 00:00:00.000"},
                     {"24-Dez-19", "DD-MON-YY", "2019-12-24 00:00:00.000"},
                     {"43831,5", "EXCEL DATETIME", "2020-01-01 12:00:00.000"},
                 });
}

TEST_F(DateParserServerTest, RegionalDesignators) {
    TRegionalSettings regional;
    regional.TimeAMString = "vorm.";
    regional.TimePMString = "nachm.";
    // Designators from regional settings replace the locale's, so both the PM and the AM forms
    // must map to the right 24-hour time.
    TPostgresDateFormatParser parser(regional);
    ExpectStored(parser, {
                             {"12/31/99 11:59:59 nachm.", "MM/DD/YY HH:MI:SS AM", "1999-12-31 23:59:59.000"},
                             {"12/31/99 11:59:59 vorm.", "MM/DD/YY HH:MI:SS AM", "1999-12-31 11:59:59.000"},
                         });
}

// The server's own timestamp cast is the reference: each value must come out of to_timestamp
// exactly as the cast rounds a fraction longer than six digits.
TEST_F(DateParserServerTest, FractionsBeyondMicrosecondsRoundAsTheServerReadsText) {
    TPostgresDateFormatParser parser;
    const std::string format = "YYYY-MM-DD HH24:MI:SS.US";
    // The leading TZH field is matched by the '+00 ' prefix, and the result is read at UTC, so the
    // session time zone cannot shift the comparison.
    const std::string templ = "TZH " + parser.ToDBParamFormat(format);
    for (const char* value :
         {"2019-02-13 13:45:56.1234565", "2019-02-13 13:45:56.0000005", "2019-02-13 13:45:56.0000015",
          "2019-02-13 13:45:56.000000499", "2019-12-31 23:59:59.9999995", "2020-02-28 23:59:59.999999999",
          "2019-02-28 23:59:59.9999999", "2019-02-13 09:05:59.99999951 +01:00"}) {
        const std::string sent = parser.NormalizeValue(value, format);
        const auto result =
            FConn.ExecParams("SELECT (to_timestamp('+00 ' || $1, $2) at time zone 'UTC')::text, "
                             "cast($3 as timestamp)::text",
                             {sent, templ, std::string(value).substr(0, std::string(value).find(" +"))});
        EXPECT_EQ(result.Value(0, 0), result.Value(0, 1)) << value << " sent as " << sent;
    }
}

} // namespace
} // namespace kestrin
