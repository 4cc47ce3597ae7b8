/*
 * Checks the detector that turns one date or time text into the name of its format, or "Cannot
 * Detect" when nothing fits. The detector holds an ordered table of named regular expressions,
 * most of them built from the format names by DateFormatExpression, and the first entry that
 * matches the prepared text gives the answer. The tests therefore fix the table's order and its
 * fixed-width exceptions, the preparation of the text (trimming, quote removal, upper-casing), the
 * handling of long runs of blanks, and use of separate detectors from several threads.
 */
#include "values/DateFormatDetector.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kestrin {
namespace {

// One detection case: the raw input and the format name Detect must return for it.
struct TDetectCase {
    const char* Value;
    const char* Expected;
};

// A single const detector serves every case, so Detect must work on a const object; the value is
// printed in brackets so leading and trailing blanks show in a failure.
void ExpectDetected(const std::vector<TDetectCase>& cases) {
    const TDateFormatDetector detector;
    for (const auto& c : cases) {
        EXPECT_EQ(detector.Detect(c.Value), c.Expected) << "value: [" << c.Value << "]";
    }
}

TEST(DateFormatDetectorTest, DocumentedExamples) {
    // Slashes with a first part of 01 read month first, but 13 cannot be a month, so "13/02/2019"
    // turns day first; up to five digits count as a spreadsheet serial, while "123456" fits
    // neither the serial nor the year-month or two-digit-year forms that "201901" and "190101"
    // match.
    ExpectDetected({
        {"01/02/2019", "mm/dd/yyyy"},
        {"13/02/2019", "dd/mm/yyyy"},
        {"01-02-2019", "dd-mm-yyyy"},
        {"12-31-2019", "mm-dd-yyyy"},
        {"01.02.2019", "dd.mm.yyyy"},
        {"2019.01.02", "yyyy.mm.dd"},
        {"2019-01-02", "yyyy-mm-dd"},
        {"2019-01-02 10:30:00", "yyyy-mm-dd hh24:mi:ss"},
        {"2019-13-01", "Cannot Detect"},
        {"20190102", "yyyymmdd"},
        {"19991231", "yyyymmdd"},
        {"30190102", "Cannot Detect"},
        {"201901", "yyyymm"},
        {"190101", "yymmdd"},
        {"1", "Excel Date"},
        {"12345", "Excel Date"},
        {"123456", "Cannot Detect"},
        {"0.5", "Excel Time"},
        {"43831.5", "Excel DateTime"},
        {"10:30:00", "hh24:mi:ss"},
        {"10:30", "Cannot Detect"},
        {"2019-01-02t10:30:00.123z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
        {"2019-01-02T10:30:00.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
        {"Jan 5 2019 10:30AM", "mon dd yyyy hh:miAM"},
        {"5-Jan-19", "dd-mon-yy"},
        {"12/31/99 11:59:59 PM", "mm/dd/yy hh:mi:ss AM"},
        {"Tue, 05 Jan 2019 10:30:00 +0100", "dy, dd mon yyyy hh24:mi:ss TZR"},
        {"Mon Jan 05 2019 10:30:00 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
        {"10/Oct/2000:13:55:36 -0700", "dd/mon/yyyy:hh24:mi:ss TZR"},
        {"ISODate(\"2019-01-02T10:30:00Z\")", "ISODate"},
        {"isodate(\"2019-01-02T10:30:00Z\")", "ISODate"},
        {"IsoDate", "ISODate"},
        {"'2019-01-02'", "yyyy-mm-dd"},
        {"\"2019-01-02\"", "yyyy-mm-dd"},
        {"2019/01/02 10:30:00.123", "yyyy.mm.dd hh24:mi:ss.fff"},
        {"15-06-45 10:30", "dd-mm-yy hh24:mi"},
    });
}

// Texts that more than one expression would accept: the earlier entry has to win, and widths
// fixed by the exceptions have to hold.
TEST(DateFormatDetectorTest, TableOrderAndFixedWidths) {
    // For example "2019-01-02 10:30" must not fall to a date-only entry, and the count of "f"
    // follows the count of fraction digits: ".5" gives ".f" and ".123456" gives ".ffffff".
    ExpectDetected({
        {"2019-01-02 10:30", "yyyy-mm-dd hh24:mi"},
        {"2019-01-02 10:30:00.5", "yyyy-mm-dd hh24:mi:ss.f"},
        {"2019-01-02 10:30:00.12", "yyyy-mm-dd hh24:mi:ss.ff"},
        {"2019-01-02 10:30:00.123456", "yyyy-mm-dd hh24:mi:ss.ffffff"},
        {"2019-01-02 10:30:00.1234567 +02:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
        {"2019-01-02T10:30:00", "yyyy-mm-ddThh24:mi:ss"},
        {"2019-01-02T10:30:00+0200", "yyyy-mm-ddThh24:mi:ssTZR"},
        {"2019-01-02 10:30:00 UTC", "yyyy-mm-dd hh24:mi:ss UTC"},
        {"20190102 10:30:00", "yyyymmdd hh24:mi:ss"},
        {"20190102103000", "yyyymmddhh24miss"},
        {"2019-01", "yyyy-mm"},
        {"2019-1", "Cannot Detect"}, // the month needs two digits here
        {"1/2/19", "mm/dd/yy"},      // slashes: month first
        {"13/2/19", "dd/mm/yy"},
        {"1-2-19", "dd-mm-yy"}, // hyphens: day first
        {"12-31-19", "mm-dd-yy"},
        {"02.01.2019.", "dd.mm.yyyy."}, // the trailing full stop is a full stop, not any character
        {"02.01.2019x", "Cannot Detect"},
        {"2019:01:02 10:30:00", "yyyy:mm:dd hh24:mi:ss"},
        {"2019_01_02 10_30_00", "yyyy_mm_dd hh24_mi_ss"},
        {"00001", "Excel Date"},
    });
}

TEST(DateFormatDetectorTest, PreparationOfTheText) {
    // Surrounding blanks, the tab included, are cut and ASCII letters upper-cased.
    EXPECT_EQ(PrepareDateText("  jan 5\t"), "JAN 5");
    // Inside enclosing double quotes a doubled double quote becomes a single one.
    EXPECT_EQ(PrepareDateText("\"a\"\"b\""), "A\"B");
    EXPECT_EQ(PrepareDateText("\"'x'\""), "X");     // double quotes first, then single
    EXPECT_EQ(PrepareDateText("'\"x\"'"), "\"X\""); // single quotes are removed last, once
    EXPECT_EQ(PrepareDateText("\"x'"), "\"X'");     // not enclosed
    EXPECT_EQ(PrepareDateText("\""), "\"");
    EXPECT_EQ(PrepareDateText("Mär"), "MäR"); // only ASCII letters change

    // Detection runs on the prepared text: the CR LF goes with the trim, both quote layers come
    // off, quotes that do not pair stay and then match nothing, and the non-ASCII month still
    // reads as "mon".
    ExpectDetected({
        {"  2019-01-02\r\n", "yyyy-mm-dd"},
        {"\"'2019-01-02'\"", "yyyy-mm-dd"},
        {"'2019-01-02\"", "Cannot Detect"},
        {"05 Mär 2019", "dd mon yyyy"},
        // Any character, multi-byte ones included, may separate year, month and day here.
        {"2019\xC2\xB7"
         "01\xC2\xB7"
         "02 10:30:00.123",
         "yyyy.mm.dd hh24:mi:ss.fff"},
    });
}

TEST(DateFormatDetectorTest, CannotDetect) {
    // Empty input, blanks alone or a pair of quotes leave nothing to match; a sign, an exponent,
    // hour 25 or a leading letter each rule out every entry.
    ExpectDetected({
        {"", "Cannot Detect"},
        {"   ", "Cannot Detect"},
        {"''", "Cannot Detect"},
        {"hello", "Cannot Detect"},
        {"-1", "Cannot Detect"},
        {"1.5e3", "Cannot Detect"},
        {"2019-01-02 25:00:00", "Cannot Detect"},
        {"x2019-01-02", "Cannot Detect"},
        {"\xFF\xFE"
         "2019",
         "Cannot Detect"}, // ill-formed UTF-8 matches nothing and throws nothing
    });
}

// Long runs of blanks are cut short before the tries; a run must still count as more than one
// character where a single "." would take one blank.
TEST(DateFormatDetectorTest, BlankRunsAndLongValues) {
    // Runs of 200000 blanks or tabs and texts of a million characters check that long input is
    // still answered, and answered right.
    const std::string blanks(200000, ' ');
    const std::string tabs(200000, '\t');
    ExpectDetected({
        {"2019 01 02 10:30:00.123", "yyyy.mm.dd hh24:mi:ss.fff"},
        {"2019  01  02 10:30:00.123", "Cannot Detect"},
        {"2019     01     02 10:30:00.123", "Cannot Detect"},
        {"2019 01 02 \t\r\n 10:30:00.123", "yyyy.mm.dd hh24:mi:ss.fff"},
    });
    const TDateFormatDetector detector;
    // The huge runs stand where the expression has \s+, so shortening them must keep the match.
    EXPECT_EQ(detector.Detect("MON" + tabs + "JAN" + blanks + "05 2019 10:30:00 GMT+0100"),
              "dy mon dd yyyy hh24:mi:ss GMTTZR");
    EXPECT_EQ(detector.Detect("MON" + tabs + "X"), "Cannot Detect");
    EXPECT_EQ(detector.Detect("JAN" + blanks + "5 2019 10:30AM"), "mon dd yyyy hh:miAM");
    // Any number of fraction digits after "0." still reads as a time serial.
    EXPECT_EQ(detector.Detect("0." + std::string(1000000, '7')), "Excel Time");
    // The ISODATE expression is anchored only at the start, so whatever follows the word matches.
    EXPECT_EQ(detector.Detect("isodate" + blanks + "x"), "ISODate");
    EXPECT_EQ(detector.Detect(std::string(1000000, 'a') + " 1"), "Cannot Detect");
}

TEST(DateFormatDetectorTest, ExpressionsFromNames) {
    // Each date part becomes its fragment, a blank becomes \s+, other characters stay as they are,
    // and the whole is anchored with ^ and $.
    EXPECT_EQ(
        DateFormatExpression("yyyy-mm-dd hh24:mi:ss"),
        R"(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):)"
        R"((0?[0-9]|[1-5][0-9])$)");
    EXPECT_EQ(DateFormatExpression("dy, dd mon yyyy hh24:mi:ss TZR"),
              std::string("^") + std::string(WEEKDAY_REG) + R"(,\s+)" + std::string(DAY_REG) + R"(\s+)" +
                  std::string(MONTH_W_REG) + R"(\s+)" + std::string(YEAR_4_REG) + R"(\s+)" +
                  std::string(HOUR_REG) + ":" + std::string(MINUTE_REG) + ":" + std::string(SECOND_REG) +
                  R"(\s+)" + std::string(TZR_REG) + "$");
    // Parts touching another date part without a separator take fixed widths.
    EXPECT_EQ(DateFormatExpression("yymmdd"),
              "^" + std::string(YEAR_2_REG) + std::string(MONTH_D_2_REG) + std::string(DAY_2_REG) + "$");
    EXPECT_EQ(DateFormatExpression("yyyy mm dd"), "^" + std::string(YEAR_4_REG) + R"(\s+)" +
                                                      std::string(MONTH_D_REG) + R"(\s+)" +
                                                      std::string(DAY_REG) + "$");
    // Longest part first: "TZR" before a literal "T", "hh24" before "hh"; runs of "f" by length.
    EXPECT_EQ(DateFormatExpression("ssTZR"), "^" + std::string(SECOND_REG) + std::string(TZR_REG) + "$");
    EXPECT_EQ(DateFormatExpression("ddThh24"),
              "^" + std::string(DAY_REG) + "T" + std::string(HOUR_REG) + "$");
    // "GMT" is kept as a literal group in front of the zone fragment.
    EXPECT_EQ(DateFormatExpression("GMTTZR"), "^(GMT)" + std::string(TZR_REG) + "$");
    // One "f" takes exactly one digit and "ff" exactly two; longer runs map to their own fragments
    // below.
    EXPECT_EQ(DateFormatExpression("ss.f"), "^" + std::string(SECOND_REG) + R"(\.(\d)$)");
    EXPECT_EQ(DateFormatExpression("ss.ff"), "^" + std::string(SECOND_REG) + R"(\.(\d{2})$)");
    EXPECT_EQ(DateFormatExpression("fffAM"), "^" + std::string(F3_REG) + std::string(AM_REG) + "$");
    EXPECT_EQ(DateFormatExpression("ffffff_fffffff_fffffffff"),
              "^" + std::string(F6_REG) + "_" + std::string(F7_REG) + "_" + std::string(F9_REG) + "$");
}

// Fixes the size of the table, that no name occurs twice, and the exceptions that are not built
// from their names.
TEST(DateFormatDetectorTest, TableHoldsEveryNameOnceWithItsExceptions) {
    const TDateFormatDetector detector;
    const auto& entries = detector.Entries();
    ASSERT_EQ(entries.size(), 88u);
    std::set<std::string> names;
    for (const auto& entry : entries) {
        EXPECT_TRUE(names.insert(entry.Name).second) << entry.Name;
    }
    EXPECT_EQ(entries.front().Name, "dd/mon/yyyy:hh24:mi:ss TZR");
    // Fixed two-digit parts and a century of 19 or 20 are why "30190102" cannot be detected while
    // "19991231" is.
    EXPECT_EQ(entries[13].Name, "yyyymmdd");
    EXPECT_EQ(entries[13].Expression, R"(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)");
    // This exception needs a two-digit month, which is why "2019-1" is not detected.
    EXPECT_EQ(entries[38].Expression, R"(^(\d{4})-(1[0-2]|0[0-9])$)");
    // With no $ this entry matches any text that begins with ISODATE after preparation.
    EXPECT_EQ(entries[58].Expression, "^ISODATE");
    // This entry is the expression built from its name, unlike the exceptions above.
    EXPECT_EQ(entries[84].Expression, DateFormatExpression("yyyy-mm-dd hh24:mi:ss UTC"));
    EXPECT_EQ(entries.back().Name, "Excel DateTime");
}

// Each thread has its own detector and its own slot in failures, so no counter is written from two
// threads; the joins finish before the counts are compared.
TEST(DateFormatDetectorTest, DetectsFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            const TDateFormatDetector detector;
            for (int i = 0; i < 200; ++i) {
                if (detector.Detect("2019-01-02 10:30:00") != "yyyy-mm-dd hh24:mi:ss" ||
                    detector.Detect("13/02/2019") != "dd/mm/yyyy") {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
} // namespace kestrin
