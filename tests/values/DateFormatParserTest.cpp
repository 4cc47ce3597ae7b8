/*
 * Tests the date format parsers: TDateFormatParser keeps format names as written, while
 * TPostgresDateFormatParser turns them into PostgreSQL templates through its ToDBFormat rule. A
 * parser is built from regional settings, given directly or read from the machine's locale, and
 * builds its format list, name lookup and expression maps after construction through the virtual
 * rule, once. NormalizeValue uses those maps, the regional month and AM/PM names and caches of
 * formats it has learnt, to turn a value into text its template can read. The column methods
 * choose a format from sample rows, and ParseDate and SerialDateText read single values into parts
 * or text.
 */
#include "support/TestSupport.h"
#include "values/PostgresDateFormatParser.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace kestrin {
namespace {

using test::TScopedEnv;

/// A PostgreSQL parser under a named locale of the machine.
class DateParserLocaleTest : public ::testing::Test {
protected:
    // LC_ALL holds the locale only while the parser is constructed; the parser keeps the regional
    // names read then, and each call replaces the parser returned before.
    TPostgresDateFormatParser& Parser(const char* locale) {
        const TScopedEnv env("LC_ALL", std::string(locale));
        FParser = std::make_unique<TPostgresDateFormatParser>();
        return *FParser;
    }

private:
    std::unique_ptr<TPostgresDateFormatParser> FParser;
};

struct TTextCase {
    const char* Input;
    const char* Expected;
};

// Lone T letters are quoted, those inside GMT and UTC too; one to three "f" become MS, six or nine
// become US; the special names are only upper-cased.
TEST(PostgresDateFormatParserTest, ToDBFormatTurnsNamesIntoTemplates) {
    const TPostgresDateFormatParser parser(TRegionalSettings{});
    const std::vector<TTextCase> cases = {
        {"yyyy-mm-ddThh24:mi:ss.fff", R"(YYYY-MM-DD"T"HH24:MI:SS.MS)"},
        {"yyyy-mm-dd hh24:mi:ss.ffffff", "YYYY-MM-DD HH24:MI:SS.US"},
        {"yyyy-mm-dd hh24:mi:ss.f", "YYYY-MM-DD HH24:MI:SS.MS"},
        {"yyyy-mm-dd hh24:mi:ss.fffffffff", "YYYY-MM-DD HH24:MI:SS.US"},
        {"dd/mon/yyyy:hh24:mi:ss TZR", "DD/MON/YYYY:HH24:MI:SS TZR"},
        {"dy mon dd yyyy hh24:mi:ss GMTTZR", R"(DY MON DD YYYY HH24:MI:SS GM"T"TZR)"},
        {"yyyy-mm-dd hh24:mi:ss UTC", R"(YYYY-MM-DD HH24:MI:SS U"T"C)"},
        {"yyyy-mm-ddThh24:mi:ss.fffTZR", R"(YYYY-MM-DD"T"HH24:MI:SS.MSTZR)"},
        {"mon dd yyyy hh:mi:ss:fffAM", "MON DD YYYY HH:MI:SS:MSAM"},
        {"Excel DateTime", "EXCEL DATETIME"},
        {"Excel Time", "EXCEL TIME"},
        {"ISODate", "ISODATE"},
        {"Cannot Detect", "CANNOT DETECT"},
        {"yyyy-mm-dd hh24:mi:ss", "YYYY-MM-DD HH24:MI:SS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parser.ToDBFormat(c.Input), c.Expected) << c.Input;
    }
    EXPECT_EQ(parser.DefaultDBFormat(), "YYYY-MM-DD HH24:MI:SS");
}

// A TZR part and the blank before it are dropped, and the spreadsheet forms become plain date,
// date-time or time templates.
TEST(PostgresDateFormatParserTest, ToDBParamFormatGivesTheToTimestampTemplate) {
    const TPostgresDateFormatParser parser(TRegionalSettings{});
    const std::vector<TTextCase> cases = {
        {"DD/MON/YYYY:HH24:MI:SS TZR", "DD/MON/YYYY:HH24:MI:SS"},
        {"YYYY-MM-DD HH24:MI:SSTZR", "YYYY-MM-DD HH24:MI:SS"},
        {"EXCEL DATE", "YYYY-MM-DD"},
        {"EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS"},
        {"EXCEL TIME", "HH24:MI:SS"},
        // Only the upper-case spelling is replaced.
        {"Excel Date", "Excel Date"},
        {"ISODATE", R"(YYYY-MM-DD"T"HH24:MI:SS.MS)"},
        {"isodate", R"(YYYY-MM-DD"T"HH24:MI:SS.MS)"},
        // A column format is a template already: its quoted T is quoted once more.
        {R"(YYYY-MM-DD"T"HH24:MI:SS)", R"(YYYY-MM-DD""T""HH24:MI:SS)"},
        {"YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD HH24:MI:SS"},
        {"yyyy-mm-dd hh24:mi:ss.ffffff", "YYYY-MM-DD HH24:MI:SS.US"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parser.ToDBParamFormat(c.Input), c.Expected) << c.Input;
    }
}

// Names that share a template appear once, so this list is shorter than the neutral parser's.
TEST(PostgresDateFormatParserTest, FormatListHoldsEveryDistinctTemplateOnce) {
    TPostgresDateFormatParser parser(TRegionalSettings{});
    const auto& list = parser.FormatList();
    ASSERT_EQ(list.size(), 85u);
    EXPECT_EQ(list[0], "Auto Detect");
    EXPECT_EQ(list[1], "DD/MON/YYYY:HH24:MI:SS TZR");
    EXPECT_EQ(list[2], "MON DD YYYY HH:MIAM");
    EXPECT_EQ(list[3], "MM/DD/YYYY");
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size());

    // ".f", ".ff" and ".fff" share a template: the last name wins, the place of the first stays.
    EXPECT_EQ(list[22], "YYYY-MM-DD HH24:MI:SS.MS");
    // FormatNameOf goes back from a template to the last name that gave it and ignores case, as
    // the lower-case ".us" lookup shows; an unknown template gives nullopt.
    EXPECT_EQ(parser.FormatNameOf("YYYY-MM-DD HH24:MI:SS.MS"), "yyyy-mm-dd hh24:mi:ss.fff");
    EXPECT_EQ(list[48], "YYYY-MM-DD HH24:MI:SS.US");
    EXPECT_EQ(parser.FormatNameOf("yyyy-mm-dd hh24:mi:ss.us"), "yyyy-mm-dd hh24:mi:ss.fffffffff");
    EXPECT_EQ(parser.FormatNameOf("excel date"), "Excel Date");
    EXPECT_EQ(parser.FormatNameOf("YYYY-MM-DD HH24:MI:SS.FF"), std::nullopt);
    EXPECT_EQ(list.back(), "EXCEL DATETIME");
}

// The neutral parser's lists follow the detector table name for name, and its parameter format
// passes text through unchanged.
TEST(DateFormatParserTest, NeutralParserKeepsNamesAsTheyAre) {
    TDateFormatParser parser(TRegionalSettings{});
    EXPECT_EQ(parser.FormatList().size(), 89u);
    EXPECT_EQ(parser.FormatList()[1], "dd/mon/yyyy:hh24:mi:ss TZR");
    EXPECT_EQ(parser.DefaultDBFormat(), "yyyy-mm-dd hh24:mi:ss");
    EXPECT_EQ(parser.ToDBParamFormat("DD/MON/YYYY TZR"), "DD/MON/YYYY TZR");
    // No dialect clean-up, but spreadsheet serials are still converted.
    EXPECT_EQ(parser.NormalizeValue("2019-03-01 10:00:00+01", "yyyy-mm-dd hh24:mi:ssTZR"),
              "2019-03-01 10:00:00+01");
    EXPECT_EQ(parser.NormalizeValue("43831", "excel date"), "2020-01-01");
    // TokenMap maps each expression fragment to the name of its constant.
    EXPECT_EQ(parser.TokenMap().size(), 14u);
    EXPECT_EQ(parser.TokenMap().at(R"((\d{4}))"), "YEAR_4_REG");
    EXPECT_EQ(parser.FormatRegexMap().size(), 88u);
}

/// A dialect whose rule marks every name, to see which rule builds the maps.
class TMarkingParser : public TDateFormatParser {
public:
    // Marks every database format with "db:" and counts how often the maps are built.
    TMarkingParser() : TDateFormatParser(TRegionalSettings{}) {}
    std::string ToDBFormat(std::string_view name) const override { return "db:" + std::string(name); }
    int MapsBuilt = 0;

protected:
    void AfterMapsBuilt() override { ++MapsBuilt; }
};

TEST(DateFormatParserTest, DerivedRuleBuildsTheMapsOnce) {
    TMarkingParser parser;
    // The marked entry shows the maps were built through the override, which a virtual call made
    // during the base constructor could not reach.
    EXPECT_EQ(parser.FormatList()[1], "db:dd/mon/yyyy:hh24:mi:ss TZR");
    EXPECT_EQ(parser.FormatNameOf("DB:EXCEL DATE"), "Excel Date");
    EXPECT_EQ(parser.NormalizeValue("43831", "db:excel date"), "2020-01-01");
    EXPECT_EQ(parser.DefaultDBFormat(), "db:yyyy-mm-dd hh24:mi:ss");
    // Four calls that each need the maps built them only once.
    EXPECT_EQ(parser.MapsBuilt, 1);
}

struct TNormalizeCase {
    const char* Value;
    const char* Format;
    const char* Expected;
};

// Applies NormalizeValue to each case and prints value and format when one differs.
void ExpectNormalized(TDateFormatParser& parser, const std::vector<TNormalizeCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(parser.NormalizeValue(c.Value, c.Format), c.Expected)
            << "[" << c.Value << "] as " << c.Format;
    }
}

TEST_F(DateParserLocaleTest, NormalizeValueUnderEnglishNames) {
    auto& parser = Parser("en_US.UTF-8");
    // An empty value stays empty under every format; an offset is cut and leaves its blank behind;
    // English month names are lower-cased; ISODate loses its wrapper and any numeric offset but
    // keeps Z.
    ExpectNormalized(
        parser, {
                    {"", "YYYY-MM-DD", ""},
                    {"", "EXCEL DATE", ""},
                    {"", "detect per record", ""},
                    {"43831", "EXCEL DATE", "2020-01-01"},
                    {"43831.5", "EXCEL DATETIME", "2020-01-01 12:00:00"},
                    {"0.75", "EXCEL TIME", "18:00:00"},
                    // "Oct" is a regional short month name here, so it becomes the English abbreviation.
                    {"10/Oct/2000:13:55:36 -0700", "DD/MON/YYYY:HH24:MI:SS TZR", "10/oct/2000:13:55:36 "},
                    {"2019-03-01 10:00:00+01", "YYYY-MM-DD HH24:MI:SSTZR", "2019-03-01 10:00:00"},
                    {"2019-03-01 10:00:00-05:30", "YYYY-MM-DD HH24:MI:SSTZR", "2019-03-01 10:00:00"},
                    {R"(ISODate("2019-03-01T10:00:00.000Z"))", "ISODATE", "2019-03-01T10:00:00.000Z"},
                    {R"(ISODate("2019-03-01T10:00:00.000+01:00"))", "ISODATE", "2019-03-01T10:00:00.000"},
                    {"Jan 5 2019 10:30AM", "MON DD YYYY HH:MIAM", "jan 5 2019 10:30AM"},
                    // Only names with an offset have their zone dropped.
                    {"2019-03-01 10:00:00 UTC", R"(YYYY-MM-DD HH24:MI:SS U"T"C)", "2019-03-01 10:00:00 UTC"},
                    // Formats the map does not know pass the value through.
                    {"1.3.2019", "D.M.YYYY", "1.3.2019"},
                    {"2019-03-01", "YYYY-MM-DD", "2019-03-01"},
                });
}

TEST_F(DateParserLocaleTest, DetectPerRecordNormalisesEachValueByItsOwnFormat) {
    auto& parser = Parser("en_US.UTF-8");
    // Each value is detected on its own and normalised by what it matches; the format name is
    // matched regardless of case, and a value nothing fits passes through.
    ExpectNormalized(
        parser, {
                    {"2019-03-01", "detect per record", "2019-03-01"},
                    {"03/01/2019", "Detect Per Record", "03/01/2019"},
                    {"43831", "detect per record", "2020-01-01"},
                    {"10/Oct/2000:13:55:36 -0700", "detect per record", "10/oct/2000:13:55:36 "},
                    {"Tue, 05 Jan 2019 10:30:00 +0100", "detect per record", "Tue, 05 jan 2019 10:30:00 "},
                    {"Mon Jan 05 2019 10:30:00 GMT+0100", "detect per record", "Mon jan 05 2019 10:30:00 "},
                    {R"(isodate("2019-03-01T10:00:00Z"))", "detect per record", "2019-03-01T10:00:00Z"},
                    {"not a date", "detect per record", "not a date"},
                });
}

TEST_F(DateParserLocaleTest, TimeZoneStepKeepsClockDigitsThatAreNoOffset) {
    auto& parser = Parser("en_US.UTF-8");
    // Only a real offset is cut, so the seconds of a clock without one stay; in the Unix form the
    // cut offset leaves two blanks before the year.
    ExpectNormalized(parser,
                     {
                         // Without an offset the seconds and minutes of the clock stay.
                         {"2019-03-01 10:00:00", "YYYY-MM-DD HH24:MI:SSTZR", "2019-03-01 10:00:00"},
                         {R"(ISODate("2019-03-01T10:00:00"))", "ISODATE", "2019-03-01T10:00:00"},
                         // An offset without sign counts when it stands apart.
                         {"10/Oct/2000:13:55:36 0700", "DD/MON/YYYY:HH24:MI:SS TZR", "10/oct/2000:13:55:36 "},
                         // The offset before the year of the Unix date form goes, the year stays.
                         {"Tue Jan 05 10:30:00 +0100 2019", "detect per record", "Tue jan 05 10:30:00  2019"},
                     });
}

TEST_F(DateParserLocaleTest, GermanRegionalNames) {
    auto& parser = Parser("de_DE.UTF-8");
    // The regional names are read under de_DE: index 2 holds March and index 9 October.
    EXPECT_EQ(parser.Translator().LocalMonths()[2], "Mär");
    EXPECT_EQ(parser.Translator().LocalMonths()[9], "Okt");
    ExpectNormalized(
        parser,
        {
            // "Oct" is no German short name: it stays as written.
            {"10/Oct/2000:13:55:36 -0700", "DD/MON/YYYY:HH24:MI:SS TZR", "10/Oct/2000:13:55:36 "},
            {"10/Okt/2000:13:55:36 +0200", "DD/MON/YYYY:HH24:MI:SS TZR", "10/oct/2000:13:55:36 "},
            {"05 Mär 2019", "DD MON YYYY", "05 mar 2019"},
            {"24-Dez-19", "DD-MON-YY", "24-dec-19"},
            // German has no AM/PM designators: nothing to translate.
            {"Jan 5 2019 10:30AM", "MON DD YYYY HH:MIAM", "jan 5 2019 10:30AM"},
            // Serial numbers with the regional decimal comma, and with the full stop the detector knows.
            {"43831,5", "EXCEL DATETIME", "2020-01-01 12:00:00"},
            {"43831.5", "EXCEL DATETIME", "2020-01-01 12:00:00"},
            {"0,75", "EXCEL TIME", "18:00:00"},
            {"43831", "EXCEL DATE", "2020-01-01"},
        });
}

TEST_F(DateParserLocaleTest, FrenchRegionalNames) {
    auto& parser = Parser("fr_FR.UTF-8");
    // French short names carry a full stop, which goes with the translation; "Oct" stays as
    // written here as under German.
    ExpectNormalized(
        parser, {
                    {"05 févr. 2019", "DD MON YYYY", "05 feb 2019"},
                    {"24 déc. 2019", "dd mon yyyy", "24 dec 2019"},
                    {"10/Oct/2000:13:55:36 -0700", "DD/MON/YYYY:HH24:MI:SS TZR", "10/Oct/2000:13:55:36 "},
                    {"43831,25", "EXCEL DATETIME", "2020-01-01 06:00:00"},
                });
}

// Settings with the English short month names, so month translation changes nothing and only the
// designators differ.
TRegionalSettings SettingsWithDesignators(std::string am, std::string pm) {
    TRegionalSettings settings;
    settings.TimeAMString = std::move(am);
    settings.TimePMString = std::move(pm);
    settings.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return settings;
}

TEST(PostgresDateFormatParserTest, RegionalDesignatorsBecomeAmAndPm) {
    // The regional designators are replaced by AM and PM, also when the format is detected per
    // record.
    TPostgresDateFormatParser parser(SettingsWithDesignators("vorm.", "nachm."));
    ExpectNormalized(parser,
                     {
                         {"12/31/99 11:59:59 nachm.", "MM/DD/YY HH:MI:SS AM", "12/31/99 11:59:59 PM"},
                         {"12/31/99 09:15:00 vorm.", "MM/DD/YY HH:MI:SS AM", "12/31/99 09:15:00 AM"},
                         {"12/31/99 11:59:59 PM", "MM/DD/YY HH:MI:SS AM", "12/31/99 11:59:59 PM"},
                         {"01/02/2019 10:00:00 nachm.", "detect per record", "01/02/2019 10:00:00 PM"},
                         // Formats without AM/PM are not touched.
                         {"nachm. 2019-01-01", "YYYY-MM-DD", "nachm. 2019-01-01"},
                     });
}

TEST(PostgresDateFormatParserTest, TranslationCachesRememberFormatsUntilCleared) {
    TPostgresDateFormatParser parser(SettingsWithDesignators("vorm.", "nachm."));
    EXPECT_EQ(parser.NormalizeValue("12/31/99 11:59:59 PM", "MM/DD/YY HH:MI:SS AM"), "12/31/99 11:59:59 PM");
    // A value holding only English designators leaves the AM/PM cache empty.
    EXPECT_TRUE(parser.AmPmFormats().empty()) << "a value without a local designator teaches nothing";

    parser.NormalizeValue("12/31/99 11:59:59 nachm.", "MM/DD/YY HH:MI:SS AM");
    // The cache keys on the format with its date parts lower-cased, "AM" as written.
    EXPECT_EQ(parser.AmPmFormats(), (std::unordered_set<std::string>{"mm/dd/yy hh:mi:ss AM"}));
    // Known formats are translated without the test; a value without local names stays the same.
    EXPECT_EQ(parser.NormalizeValue("12/31/99 11:59:59 PM", "MM/DD/YY HH:MI:SS AM"), "12/31/99 11:59:59 PM");
    // The learnt format is looked up regardless of case, so the lower-case spelling still
    // translates.
    EXPECT_EQ(parser.NormalizeValue("01/01/99 01:00:00 vorm.", "mm/dd/yy hh:mi:ss am"),
              "01/01/99 01:00:00 AM");

    parser.NormalizeValue("05 Dec 2019", "DD MON YYYY");
    // Month formats are learnt even from a value with an English month name.
    EXPECT_EQ(parser.MonthFormats(), (std::unordered_set<std::string>{"dd mon yyyy"}));

    parser.ClearCaches();
    EXPECT_TRUE(parser.AmPmFormats().empty());
    EXPECT_TRUE(parser.MonthFormats().empty());

    parser.NormalizeValue("05 Dec 2019", "DD MON YYYY");
    ASSERT_FALSE(parser.MonthFormats().empty());
    // Detect on a single value empties the caches as well.
    EXPECT_EQ(parser.Detect("2019-01-01"), "yyyy-mm-dd");
    EXPECT_TRUE(parser.MonthFormats().empty()) << "Detect empties the caches";

    // Detection per record leaves the caches alone.
    parser.NormalizeValue("05 Dec 2019", "DD MON YYYY");
    parser.NormalizeValue("2019-01-01", "detect per record");
    EXPECT_FALSE(parser.MonthFormats().empty());
}

TEST(PostgresDateFormatParserTest, ColumnDetection) {
    TPostgresDateFormatParser parser(TRegionalSettings{});
    const TSampleRows dates = {{"x", "2019-01-01"}, {"y", ""}, {"z", "2019-01-02 10:30:00"}, {"w", ""}};
    // ColumnFormat reads the given column: the last value that is not empty gives the detector's
    // name.
    EXPECT_EQ(parser.ColumnFormat(dates, 1), "yyyy-mm-dd hh24:mi:ss");
    EXPECT_EQ(parser.ColumnDBFormat(dates, 1), "detect per record");
    // With no rows or a column past the records the answer is "CANNOT DETECT", while an
    // undetectable value gives the detector's "Cannot Detect".
    EXPECT_EQ(parser.ColumnFormat({}, 0), "CANNOT DETECT");
    EXPECT_EQ(parser.ColumnFormat(dates, 2), "CANNOT DETECT");
    // Without a usable value ColumnDBFormat gives the default template.
    EXPECT_EQ(parser.ColumnDBFormat({}, 0), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(parser.ColumnDBFormat(dates, 5), "YYYY-MM-DD HH24:MI:SS");

    // For ColumnFormat the last value decides, "N/A" taken as a value; ColumnDBFormat skips it and
    // values no format fits.
    EXPECT_EQ(parser.ColumnFormat({{"2019-01-01"}, {"abc"}}, 0), "Cannot Detect");
    EXPECT_EQ(parser.ColumnFormat({{"2019-01-01"}, {"n/a"}}, 0), "Cannot Detect");
    EXPECT_EQ(parser.ColumnDBFormat({{"2019-01-01"}, {"n/a"}, {"N/A"}}, 0), "YYYY-MM-DD");
    EXPECT_EQ(parser.ColumnDBFormat({{""}, {"N/A"}, {""}}, 0), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(parser.ColumnDBFormat({{"2019-01-01"}, {"abc"}}, 0), "YYYY-MM-DD");
    EXPECT_EQ(parser.ColumnDBFormat({{"abc"}}, 0), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(parser.ColumnDBFormat({{"43831"}, {"43832"}}, 0), "EXCEL DATE");
    EXPECT_EQ(parser.ColumnDBFormat({{"2019-01-02T10:30:00.123Z"}}, 0), R"(YYYY-MM-DD"T"HH24:MI:SS.MSZ)");
    // Records shorter than the first are passed over.
    EXPECT_EQ(parser.ColumnDBFormat({{"a", "01/02/2019"}, {"b"}}, 1), "MM/DD/YYYY");
    // Values in different formats: the most complete one that fits them all, else per record.
    const std::vector<std::pair<TSampleRows, std::string>> mixed = {
        {{{"2019-01-02 10:30:00"}, {"2019-01-03"}}, "detect per record"},
        {{{"2019-01-03"}, {"2019-01-02 10:30:00"}}, "detect per record"},
        {{{"01/02/2019"}, {"13/02/2019"}, {"02/03/2019"}}, "DD/MM/YYYY"},
        {{{"2019-01-02 10:30:00.5"}, {"2019-01-02 10:30:00.25"}}, "YYYY-MM-DD HH24:MI:SS.MS"},
        {{{"12/31/99"}, {"01/02/03"}}, "MM/DD/YY"},
    };
    for (const auto& [rows, format] : mixed) {
        EXPECT_EQ(parser.ColumnDBFormat(rows, 0), format) << rows.front().front();
    }

    // DetectDBFormat gives the template of one value, or the default when it is empty or
    // undetectable.
    EXPECT_EQ(parser.DetectDBFormat("10/Oct/2000:13:55:36 -0700"), "DD/MON/YYYY:HH24:MI:SS TZR");
    EXPECT_EQ(parser.DetectDBFormat("abc"), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(parser.DetectDBFormat(""), "YYYY-MM-DD HH24:MI:SS");
}

struct TParseCase {
    const char* Value;
    const char* Format;
    TDateTimeParts Expected;
};

TEST(DateFormatParserTest, ParseDateReadsTheTokensOfTheFormat) {
    TDateFormatParser parser(SettingsWithDesignators("AM", "PM"));
    // Two-digit years land in the 2000s (99 gives 2099); 12 PM is hour 12 and 12 AM hour 0;
    // microseconds are cut to milliseconds (123456 gives 123) and ".12" means 120; a bad month or
    // unknown format gives 1900-01-01; a missing day is 1.
    const std::vector<TParseCase> cases = {
        {"2019-03-01 10:20:30", "yyyy-mm-dd hh24:mi:ss", {2019, 3, 1, 10, 20, 30, 0}},
        {"1.3.2019", "dd.mm.yyyy", {2019, 3, 1, 0, 0, 0, 0}},
        {"03/01/19", "mm/dd/yy", {2019, 3, 1, 0, 0, 0, 0}},
        {"10/Oct/2000:13:55:36 -0700", "dd/mon/yyyy:hh24:mi:ss TZR", {2000, 10, 10, 13, 55, 36, 0}},
        {"2019-03-01T10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff", {2019, 3, 1, 10, 20, 30, 123}},
        {"2019-03-01 10:20:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", {2019, 3, 1, 10, 20, 30, 123}},
        {"2019-03-01 10:20:30.12", "yyyy-mm-dd hh24:mi:ss.ff", {2019, 3, 1, 10, 20, 30, 120}},
        {"19991231", "yyyymmdd", {1999, 12, 31, 0, 0, 0, 0}},
        {"12/31/99 11:59:59 PM", "mm/dd/yy hh:mi:ss AM", {2099, 12, 31, 23, 59, 59, 0}},
        {"12/31/99 12:30:00 PM", "mm/dd/yy hh:mi:ss AM", {2099, 12, 31, 12, 30, 0, 0}},
        {"12/31/99 12:30:00 AM", "mm/dd/yy hh:mi:ss AM", {2099, 12, 31, 0, 30, 0, 0}},
        {"Dec 24 2019 10:30PM", "mon dd yyyy hh:miAM", {2019, 12, 24, 22, 30, 0, 0}},
        {"2019-13-01", "yyyy-mm-dd", {1900, 1, 1, 0, 0, 0, 0}},
        {"2019-03-01", "no such format", {1900, 1, 1, 0, 0, 0, 0}},
        {"201903", "yyyymm", {2019, 3, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const TDateTimeParts parts = parser.ParseDate(c.Value, c.Format);
        EXPECT_EQ(parts, c.Expected) << c.Value << " as " << c.Format << ": " << parts.Year << "-"
                                     << parts.Month << "-" << parts.Day << " " << parts.Hour << ":"
                                     << parts.Minute << ":" << parts.Second << "." << parts.Millisecond;
    }
}

// Expected dates count days from 1899-12-30 as serial 0: 1 is 1899-12-31, 2 is 1900-01-01 and 61
// is 1900-03-01, with no 29 February between them.
TEST(DateFormatParserTest, SpreadsheetSerialNumbers) {
    TRegionalSettings comma;
    comma.DecimalSeparator = ",";
    TRegionalSettings dotTime;
    dotTime.TimeSeparator = ".";
    struct TSerialCase {
        const char* Value;
        const TRegionalSettings& Regional;
        std::optional<std::string> Expected;
    };
    const TRegionalSettings plain;
    // A decimal point turns a date into a date-time even with a zero fraction; 43831.999999999
    // rounds to the next midnight, while a fraction alone stays within the day at 23:59:59; the
    // output uses the given time separator.
    const std::vector<TSerialCase> cases = {
        {"43831", plain, "2020-01-01"},
        {"1", plain, "1899-12-31"},
        {"61", plain, "1900-03-01"},
        {"99999", plain, "2173-10-13"},
        {"43831.0", plain, "2020-01-01 00:00:00"},
        {"43831.999999999", plain, "2020-01-02 00:00:00"},
        {"43831,5", comma, "2020-01-01 12:00:00"},
        {"0.5", plain, "12:00:00"},
        {"0.75", dotTime, "18.00.00"},
        {"0.99999999999", plain, "23:59:59"},
        {"", plain, std::nullopt},
        {"x", plain, std::nullopt},
        {"#N/A", plain, std::nullopt},
        {" 2 ", plain, "1900-01-01"},
        {"1e9", plain, std::nullopt},
        {"-1000000", plain, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SerialDateText(c.Value, c.Regional), c.Expected) << "[" << c.Value << "]";
    }
    // A value such a column cannot hold is refused, never read as some other date.
    TPostgresDateFormatParser parser(plain);
    for (const auto& [value, format] :
         std::vector<std::pair<std::string, std::string>>{{"1e9", "EXCEL DATE"},
                                                          {"#N/A", "EXCEL DATETIME"},
                                                          {"abc", "EXCEL TIME"},
                                                          {"ISODate(2019-03-01)", "ISODATE"},
                                                          {"2019-03-01T10:00:00Z", "ISODATE"}}) {
        // Refusal comes as std::invalid_argument for serial forms and for ISODate text without the
        // quoted wrapper.
        EXPECT_THROW(parser.NormalizeValue(value, format), std::invalid_argument) << value << " " << format;
    }
}

} // namespace
} // namespace kestrin
