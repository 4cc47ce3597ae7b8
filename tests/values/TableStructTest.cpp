// Type inference from a sample, the sampling of date formats and number columns, and the failure
// texts, under a full-stop and a comma locale.

#include "values/TableStruct.h"

#include "pgaccess/PostgresConvertClassInit.h"
#include "support/TestSupport.h"
#include "values/PostgresDateFormatParser.h"
#include "values/SampleColumnTests.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace kestrin {
namespace {

using test::TScopedEnv;

/// One column of sample values and the type inferred under each kind of locale.
struct TInferCase {
    // Values of the single column "f" in sample order; FullStop is expected under en_US, Comma
    // under de_DE and fr_FR.
    std::vector<std::string> Values;
    TFieldType FullStop;
    TFieldType Comma;
};

// Each value becomes a one-field record, so the sample has a single column.
TSampleRows ColumnRows(const std::vector<std::string>& values) {
    TSampleRows rows;
    for (const auto& value : values) {
        rows.push_back({value});
    }
    return rows;
}

std::string Repeat(const std::string& piece, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += piece;
    }
    return result;
}

// Built once and shared by both locales and both database types. N/A and empty values are skipped,
// a fraction in the other locale's form makes the column ftString, and integers beyond 32 bits
// become ftFloat. Text over 255 characters gives ftMemo, counted in characters, not bytes.
const std::vector<TInferCase>& InferCases() {
    using enum TFieldType;
    static const std::vector<TInferCase> cases = {
        {{"1", "2", "N/A", ""}, ftInteger, ftInteger},
        {{"1", "2.5"}, ftFloat, ftString},
        {{"1", "2,5"}, ftString, ftFloat},
        {{"-3.25e2", "4"}, ftFloat, ftString},
        {{"1", "abc"}, ftString, ftString},
        {{"abc", "1"}, ftString, ftString},
        {{"", "n/a", "N/A"}, ftString, ftString},
        {{"", ""}, ftString, ftString},
        {{"12345", "678"}, ftInteger, ftInteger},
        {{"2147483647", "-2147483648"}, ftInteger, ftInteger},
        {{"2147483648"}, ftFloat, ftFloat},
        {{"9223372036854775807"}, ftFloat, ftFloat},
        {{"2019-01-02", "2019-01-02 10:30:00"}, ftDateTime, ftDateTime},
        {{"2019-01-02 10:30:00", "2019-01-02"}, ftDateTime, ftDateTime},
        {{"190101", "190102"}, ftInteger, ftInteger},
        {{"201901", "201902"}, ftInteger, ftInteger},
        {{"20190102"}, ftDateTime, ftDateTime},
        {{"05/01/2019", "N/A"}, ftString, ftString}, // the last non-empty value decides the date test
        {{"N/A", "05/01/2019"}, ftDateTime, ftDateTime},
        {{Repeat("x", 256), "1"}, ftMemo, ftMemo},
        {{"1", Repeat("x", 255)}, ftString, ftString},
        {{Repeat("\xC3\xA4", 256)}, ftMemo, ftMemo},
        {{Repeat("\xC3\xA4", 128)}, ftString, ftString}, // 256 bytes, 128 characters
        {{"2019-01-02", Repeat("x", 300)}, ftMemo, ftMemo},
    };
    return cases;
}

// One structure is reused for every case, so each ReadSourceSampleForFieldTypes call must replace
// the previous case's types. Registration comes before SetDBType("Postgres"), here and in each
// test that sets that type.
void ExpectInference(const char* locale, bool commaLocale) {
    const TScopedEnv env("LC_ALL", std::string(locale));
    RegisterPostgresConvertClasses();
    for (const std::string dbType : {"", "Postgres"}) {
        TTableStruct structure;
        structure.SetDBType(dbType);
        // The separator comes from the locale in force when the structure is built, and it decides
        // which fraction form counts as a float.
        ASSERT_EQ(structure.Regional().DecimalSeparator, commaLocale ? "," : ".") << locale;
        for (const auto& c : InferCases()) {
            structure.SetFieldNames({"f"});
            structure.ReadSourceSampleForFieldTypes(ColumnRows(c.Values));
            const TFieldType expected = commaLocale ? c.Comma : c.FullStop;
            EXPECT_EQ(FieldTypeName(structure.FieldTypes.at("f")), FieldTypeName(expected))
                << locale << " [" << dbType << "] first value [" << c.Values.front().substr(0, 20) << "] of "
                << c.Values.size();
        }
    }
}

TEST(TableStructInferenceTest, FullStopLocale) {
    ExpectInference("en_US.UTF-8", false);
}

TEST(TableStructInferenceTest, CommaLocales) {
    ExpectInference("de_DE.UTF-8", true);
    ExpectInference("fr_FR.UTF-8", true);
}

// A millisecond fraction gives ftTimeStamp with the default parser but ftDateTime with the
// Postgres one. The Postgres format for such a value is the upper-case YYYY-MM-DD HH24:MI:SS.MS,
// as the sampling test below shows.
TEST(TableStructInferenceTest, FractionFormatsGiveTimeStampOnlyWithLowerCaseDatabaseFormats) {
    const TScopedEnv env("LC_ALL", std::string("en_US.UTF-8"));
    RegisterPostgresConvertClasses();
    const TSampleRows rows = ColumnRows({"2019-01-02 10:30:00.123"});
    TTableStruct plain;
    plain.SetFieldNames({"t"});
    plain.ReadSourceSampleForFieldTypes(rows);
    EXPECT_EQ(plain.FieldTypes.at("t"), TFieldType::ftTimeStamp);

    TTableStruct postgres;
    postgres.SetDBType("Postgres");
    postgres.SetFieldNames({"t"});
    postgres.ReadSourceSampleForFieldTypes(rows);
    EXPECT_EQ(postgres.FieldTypes.at("t"), TFieldType::ftDateTime);
}

// Fields are matched to columns by position: "b" takes column 0 and "a" column 1, and the third
// column, which has no field, adds no entry.
TEST(TableStructInferenceTest, FieldsAreJudgedByTheirPositionInTheSample) {
    const TScopedEnv env("LC_ALL", std::string("en_US.UTF-8"));
    TTableStruct structure;
    structure.SetFieldNames({"b", "a"});
    structure.ReadSourceSampleForFieldTypes({{"1", "x", "2019-01-02"}, {"2", "y", "2019-01-03"}});
    EXPECT_EQ(structure.FieldTypes.at("b"), TFieldType::ftInteger);
    EXPECT_EQ(structure.FieldTypes.at("a"), TFieldType::ftString);
    EXPECT_EQ(structure.FieldTypes.size(), 2U);
}

// An empty sample still rebuilds the type map: the stale "old" entry goes, and each named field
// becomes ftString.
TEST(TableStructInferenceTest, EmptySampleLeavesEveryFieldString) {
    TTableStruct structure;
    structure.FieldTypes["old"] = TFieldType::ftInteger;
    structure.SetFieldNames({"a", "b"});
    structure.ReadSourceSampleForFieldTypes({});
    EXPECT_EQ(structure.FieldTypes.size(), 2U);
    EXPECT_EQ(structure.FieldTypes.at("a"), TFieldType::ftString);
    EXPECT_EQ(structure.FieldTypes.at("b"), TFieldType::ftString);
}

// FieldTypeNames follows the order given to SetFieldNames and writes each type by its enum name.
TEST(TableStructInferenceTest, FieldTypeNamesListsTheFieldsInOrder) {
    TTableStruct structure;
    structure.SetFieldNames({"a", "b"});
    structure.ReadSourceSampleForFieldTypes({{"x", "2019-01-02 10:30:00"}});
    const TNameValueList names = structure.FieldTypeNames();
    ASSERT_EQ(names.Count(), 2U);
    EXPECT_EQ(names.Pairs()[0], (TNameValueList::TPair{"a", "ftString"}));
    EXPECT_EQ(names.Pairs()[1], (TNameValueList::TPair{"b", "ftDateTime"}));
}

/// The exact message of a field position beyond the sample.
void ExpectFieldIndexError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const ETableStructError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// The message gives the zero-based field index and the column count of the first record; the
// longer second record does not help. Each sampling entry point names itself in the text.
TEST(TableStructFailureTest, FieldBeyondTheSampleColumns) {
    TTableStruct structure;
    structure.SetFieldNames({"a", "b", "c"});
    const TSampleRows rows = {{"1", "2"}, {"3", "4", "5"}};
    ExpectFieldIndexError([&] { structure.ReadSourceSampleForFieldTypes(rows); },
                          "TTableStruct.ReadSourceSampleForFieldTypes, FieldName: c FieldIndex: 2 >  Source "
                          "Column Count: 2 - 1");
    ExpectFieldIndexError(
        [&] { structure.ReadSourceSampleForToFile(rows); },
        "TTableStruct.ReadSourceSampleForToFile, FieldName: c FieldIndex: 2 >  Source Column "
        "Count: 2 - 1");
    // ReadSourceSample only samples fields that have a date format. Key "C" matches field "c"
    // ignoring case, and the message uses the key as written.
    structure.DateFormats.SetValue("C", "Auto Detect");
    ExpectFieldIndexError(
        [&] { structure.ReadSourceSample(rows); },
        "TTableStruct.ReadSourceSample, FieldName: C FieldIndex: 2 >  Source Column Count: 2 "
        "- 1");
    // An empty first record gives a column count of 0, so even field "a" is out of range.
    ExpectFieldIndexError([&] { structure.ReadSourceSampleForFieldTypes({{}}); },
                          "TTableStruct.ReadSourceSampleForFieldTypes, FieldName: a FieldIndex: 0 >  Source "
                          "Column Count: 0 - 1");
}

// Locale is a member, so LC_ALL is set before SetUp and before each test body, and restored when
// the fixture is destroyed.
class TableStructSampleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { RegisterPostgresConvertClasses(); }
    TScopedEnv Locale{"LC_ALL", std::string(GetParam())};
};

TEST_P(TableStructSampleTest, AutoDetectFormatsComeFromTheSample) {
    TTableStruct structure;
    structure.SetDBType("Postgres");
    structure.SetFieldNames({"x", "d", "e", "n"});
    // Keys match field names ignoring case, and "auto detect" is recognised in any case.
    structure.DateFormats.SetValue("D", "auto detect");
    structure.DateFormats.SetValue("e", "AUTO DETECT");
    structure.DateFormats.SetValue("f", "auto detect"); // not a field that takes part
    structure.DateFormats.SetValue("n", "DD.MM.YYYY");
    // True while a format is still set to "auto detect".
    EXPECT_TRUE(structure.NeedsSample());

    // In both locales, "d" gets MM/DD/YYYY from its one date and "e", with only N/A and empty
    // text, ends with YYYY-MM-DD HH24:MI:SS. "n" has a fixed format and is left alone, even though
    // its values are not dates.
    structure.ReadSourceSample({{"1", "05/01/2019", "N/A", "x"}, {"2", "", "", "y"}});
    EXPECT_EQ(structure.DateFormats.Value("d"), "MM/DD/YYYY");
    EXPECT_EQ(structure.DateFormats.Value("e"), "YYYY-MM-DD HH24:MI:SS");
    // "f" names no field, so it is neither sampled nor changed and raises no index error.
    EXPECT_EQ(structure.DateFormats.Value("f"), "auto detect");
    EXPECT_EQ(structure.DateFormats.Value("n"), "DD.MM.YYYY");
}

TEST_P(TableStructSampleTest, AutoDetectFormatsStayWithoutSample) {
    TTableStruct structure;
    structure.SetDBType("Postgres");
    structure.SetFieldNames({"d"});
    structure.DateFormats.SetValue("d", "auto detect");
    // With no records nothing is detected and no error is raised, so the format stays "auto
    // detect" and a sample is still needed.
    structure.ReadSourceSample({});
    EXPECT_EQ(structure.DateFormats.Value("d"), "auto detect");
    EXPECT_TRUE(structure.NeedsSample());

    TTableStruct noFormats;
    EXPECT_FALSE(noFormats.NeedsSample());
    // A structure with no date formats and no fields reads a sample without adding any format.
    noFormats.ReadSourceSample({{"1"}});
    EXPECT_TRUE(noFormats.DateFormats.Empty());
}

TEST_P(TableStructSampleTest, ToFileSamplingFindsDateFormatsAndNumberColumns) {
    TTableStruct structure;
    structure.SetDBType("Postgres");
    // The "old" entries are dropped, which shows that both lists are rebuilt from the sample.
    structure.SetFieldNames({"date", "num", "comma", "serial", "month", "text", "empty", "stamp"});
    structure.DateFormats.SetValue("old", "YYYY");
    structure.NumberColumns = {"old"};
    // Dates and timestamps get formats, .MS for a millisecond fraction. "num", "serial" and
    // "month" become number columns; "comma" does not in either locale, and neither does "empty"
    // or the mixed "text".
    structure.ReadSourceSampleForToFile({
        {"2019-01-01", "1.5", "1,5", "12345", "201901", "abc", "", "2019-01-02 10:30:00.123"},
        {"2019-01-02", "-2", "2", "678", "201902", "1", "N/A", "2019-01-02 10:30:00.124"},
    });
    const std::vector<TNameValueList::TPair> formats(structure.DateFormats.begin(),
                                                     structure.DateFormats.end());
    const std::vector<TNameValueList::TPair> expected = {{"date", "YYYY-MM-DD"},
                                                         {"stamp", "YYYY-MM-DD HH24:MI:SS.MS"}};
    EXPECT_EQ(formats, expected);
    EXPECT_EQ(structure.NumberColumns, (std::vector<std::string>{"num", "serial", "month"}));
}

// Without records, the existing formats and number columns stay as they were.
TEST_P(TableStructSampleTest, ToFileSamplingWithoutRecordsKeepsWhatWasThere) {
    TTableStruct structure;
    structure.SetFieldNames({"a"});
    structure.DateFormats.SetValue("a", "YYYY");
    structure.NumberColumns = {"a"};
    structure.ReadSourceSampleForToFile({});
    EXPECT_EQ(structure.DateFormats.Value("a"), "YYYY");
    EXPECT_EQ(structure.NumberColumns.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Locales, TableStructSampleTest, ::testing::Values("en_US.UTF-8", "de_DE.UTF-8"));

// The parser's address stays the same when "Postgres" is set a second time. An unknown type throws
// ERttiError and leaves both the type and the parser as they were; the empty type brings back a
// non-Postgres parser.
TEST(TableStructTest, SetDBTypeReplacesTheParserOnlyOnChange) {
    RegisterPostgresConvertClasses();
    TTableStruct structure;
    EXPECT_EQ(structure.DBType(), "");
    EXPECT_EQ(dynamic_cast<TPostgresDateFormatParser*>(&structure.DateParser()), nullptr);

    structure.SetDBType("Postgres");
    TDateFormatParser* postgres = &structure.DateParser();
    EXPECT_NE(dynamic_cast<TPostgresDateFormatParser*>(postgres), nullptr);
    structure.SetDBType("Postgres");
    EXPECT_EQ(&structure.DateParser(), postgres);

    EXPECT_THROW(structure.SetDBType("NoSuchBase"), ERttiError);
    EXPECT_EQ(structure.DBType(), "Postgres");
    EXPECT_EQ(&structure.DateParser(), postgres);

    structure.SetDBType("");
    EXPECT_EQ(dynamic_cast<TPostgresDateFormatParser*>(&structure.DateParser()), nullptr);
}

// ImportMode starts as "Replace" and Clear sets it back to that, while DBType survives Clear.
TEST(TableStructTest, ClearEmptiesEverythingButTheDatabaseType) {
    RegisterPostgresConvertClasses();
    TTableStruct structure;
    EXPECT_EQ(structure.ImportMode, "Replace");
    structure.SetDBType("Postgres");
    structure.DateFormats.SetValue("a", "YYYY");
    structure.NullIfs.SetValue("a", "-");
    structure.NumberColumns = {"a"};
    structure.AllFieldNames = {"a"};
    structure.FieldDBTypes.SetValue("a", "integer");
    structure.FieldTypes["a"] = TFieldType::ftInteger;
    structure.FieldNames = {"a"};
    structure.SchemaName = "s";
    structure.TableName = "t";
    structure.ImportMode = "Upsert";
    structure.UpdateKey = "a";
    structure.Clear();
    EXPECT_TRUE(structure.DateFormats.Empty());
    EXPECT_TRUE(structure.NullIfs.Empty());
    EXPECT_TRUE(structure.NumberColumns.empty());
    EXPECT_TRUE(structure.AllFieldNames.empty());
    EXPECT_TRUE(structure.FieldDBTypes.Empty());
    EXPECT_TRUE(structure.FieldTypes.empty());
    EXPECT_TRUE(structure.FieldNames.empty());
    EXPECT_EQ(structure.SchemaName + structure.TableName + structure.UpdateKey, "");
    EXPECT_EQ(structure.ImportMode, "Replace");
    EXPECT_EQ(structure.DBType(), "Postgres");
}

// ftOraTimeStamp is not a date field. IsDateField compares names exactly, while IndexOfName
// ignores case and gives -1 for an absent name.
TEST(TableStructTest, DateGroupAndNameLookups) {
    TTableStruct structure;
    using enum TFieldType;
    for (const auto& [type, isDate] : std::vector<std::pair<TFieldType, bool>>{{ftDate, true},
                                                                               {ftTime, true},
                                                                               {ftDateTime, true},
                                                                               {ftTimeStamp, true},
                                                                               {ftTimeStampOffset, true},
                                                                               {ftOraTimeStamp, false},
                                                                               {ftString, false},
                                                                               {ftInteger, false}}) {
        structure.FieldTypes["f"] = type;
        EXPECT_EQ(structure.IsDateField("f"), isDate) << FieldTypeName(type);
    }
    structure.FieldTypes["f"] = ftDate;
    EXPECT_FALSE(structure.IsDateField("F")); // the type map compares names exactly
    EXPECT_FALSE(structure.IsDateField("missing"));
    EXPECT_EQ(IndexOfName({"Alpha", "beta"}, "BETA"), 1);
    EXPECT_EQ(IndexOfName({"Alpha", "beta"}, "gamma"), -1);
}

// IsIntegerText takes its range as arguments, so 2147483648 fails the 32-bit bounds. IsFloatText
// takes only the given separator as the decimal point and needs digits after an exponent mark. It
// rejects thousands separators, hex, currency signs, trailing signs, spaces, inf and nan.
TEST(SampleColumnTest, NumberTexts) {
    struct TCase {
        const char* Text;
        bool Int32;
        bool FloatStop;
        bool FloatComma;
    };
    const std::vector<TCase> cases = {
        {"0", true, true, true},           {"+5", true, true, true},       {"-2147483648", true, true, true},
        {"2147483648", false, true, true}, {"1.5", false, true, false},    {"1,5", false, false, true},
        {".5", false, true, false},        {"5.", false, true, false},     {"1e5", false, true, true},
        {"1E-5", false, true, true},       {"1e", false, false, false},    {"-", false, false, false},
        {"", false, false, false},         {"1.2.3", false, false, false}, {"1,234.5", false, false, false},
        {"0x1A", false, false, false},     {"$12", false, false, false},   {"12-", false, false, false},
        {"inf", false, false, false},      {"nan", false, false, false},   {"1 000", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsIntegerText(c.Text, -2147483648LL, 2147483647LL), c.Int32) << c.Text;
        EXPECT_EQ(IsFloatText(c.Text, "."), c.FloatStop) << c.Text;
        EXPECT_EQ(IsFloatText(c.Text, ","), c.FloatComma) << c.Text;
    }
}

// A column missing from the first record, an empty sample, and a column of only N/A and empty
// values all give false.
TEST(SampleColumnTest, ColumnsWithoutValuesOrWithoutTheColumn) {
    const TSampleRows shortFirst = {{"a"}, {"a", "1"}};
    EXPECT_FALSE(IsIntegerColumn(shortFirst, 1));
    EXPECT_FALSE(IsLongColumn(shortFirst, 1));
    EXPECT_FALSE(IsIntegerColumn({}, 0));
    EXPECT_FALSE(IsNumericColumn({{"N/A"}, {""}}, 0));
    // A later record too short for the column counts as an empty value.
    EXPECT_TRUE(IsIntegerColumn({{"a", "1"}, {"b"}}, 1));
    // A value beyond 64-bit integer range below still counts as a float.
    EXPECT_TRUE(IsFloatColumn({{"1,5"}, {"-9223372036854775808"}}, 0, ","));
    EXPECT_FALSE(IsFloatColumn({{"1"}, {"1,5"}}, 0, "."));
}

} // namespace
} // namespace kestrin
