// Date formats proposed for mapped fields by the three matchers.

#include "values/DateFormatMatcher.h"

#include "pgaccess/PostgresConvertClassInit.h"
#include "support/TestSupport.h"
#include "values/PostgresDateFormatParser.h"
#include "values/TableStruct.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrin {
namespace {

using test::TScopedEnv;

struct TProposeCase {
    std::vector<std::string> Values;
    const char* Table; // proposal of the table matcher for a date field
    const char* File;  // proposal of the file matcher
};

// The Locale member is constructed before SetUp runs, so LC_ALL holds the parameter while the
// structure and its parser are built, and is restored with the fixture.
class DateFormatMatcherTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        RegisterPostgresConvertClasses();
        Structure = std::make_unique<TTableStruct>();
        // The "Postgres" type gives the structure the PostgreSQL parser, so table proposals are
        // upper-case templates.
        Structure->SetDBType("Postgres");
        Structure->FieldTypes["d"] = TFieldType::ftDate;
        Structure->FieldTypes["s"] = TFieldType::ftString;
    }

    static TSampleRows Rows(const std::vector<std::string>& values) {
        TSampleRows rows;
        for (const auto& value : values) {
            // The value sits at index 1 of each row, the column index passed to ProposeFormat.
            rows.push_back({"x", value});
        }
        return rows;
    }

    TScopedEnv Locale{"LC_ALL", std::string(GetParam())};
    std::unique_ptr<TTableStruct> Structure;
};

TEST_P(DateFormatMatcherTest, TableAndFileMatchers) {
    // The table matcher falls back to "YYYY-MM-DD HH24:MI:SS" when no value fits and still names
    // forms such as EXCEL DATE or YYYYMM where the file matcher leaves the proposal empty, so both
    // columns are checked apart.
    const std::vector<TProposeCase> cases = {
        {{"05/01/2019"}, "MM/DD/YYYY", "MM/DD/YYYY"},
        {{"2019-01-02", "2019-01-02 10:30:00"}, "detect per record", "YYYY-MM-DD HH24:MI:SS"},
        {{"05/01/2019", "N/A", ""}, "MM/DD/YYYY", ""},
        {{"", "N/A"}, "YYYY-MM-DD HH24:MI:SS", ""},
        {{"abc"}, "YYYY-MM-DD HH24:MI:SS", ""},
        {{"12345"}, "EXCEL DATE", ""},
        {{"201901"}, "YYYYMM", ""},
        {{"190101"}, "YYMMDD", "YYMMDD"},
    };
    TTableDateFormatMatcher table(*Structure);
    TFileDateFormatMatcher file(*Structure);
    for (const auto& c : cases) {
        const TSampleRows rows = Rows(c.Values);
        EXPECT_EQ(table.ProposeFormat("d", 1, rows), c.Table) << c.Values.front();
        // The table matcher proposes nothing for a string field or a name the structure does not
        // know.
        EXPECT_EQ(table.ProposeFormat("s", 1, rows), "") << c.Values.front();
        EXPECT_EQ(table.ProposeFormat("unknown", 1, rows), "") << c.Values.front();
        EXPECT_EQ(file.ProposeFormat("s", 1, rows), c.File) << c.Values.front();
    }
    // Both matchers use the structure's parser object itself, not a copy.
    EXPECT_EQ(table.Parser(), &Structure->DateParser());
    EXPECT_EQ(file.Parser(), &Structure->DateParser());
}

TEST_P(DateFormatMatcherTest, TheBaseMatcherProposesNothing) {
    // A matcher built without a parser has none and proposes nothing.
    TDateFormatMatcher withoutParser;
    EXPECT_EQ(withoutParser.Parser(), nullptr);
    EXPECT_EQ(withoutParser.ProposeFormat("d", 1, Rows({"05/01/2019"})), "");

    TDateFormatMatcher withParser(std::make_unique<TPostgresDateFormatParser>());
    EXPECT_FALSE(withParser.IsActive());
    EXPECT_FALSE(withParser.IsDateField("d"));
    EXPECT_EQ(withParser.ProposeFormat("d", 1, Rows({"05/01/2019"})), "");
    // MatchFormat reads the values even though the matcher is inactive and the field is no date
    // field.
    EXPECT_EQ(withParser.MatchFormat(1, Rows({"05/01/2019"})), "MM/DD/YYYY");
}

TEST_P(DateFormatMatcherTest, ProposalsFollowTheStructuresParser) {
    // The matcher is built before the type changes, yet its proposal follows the plain parser: it
    // reads the structure's parser at each call.
    TTableDateFormatMatcher table(*Structure);
    Structure->SetDBType("");
    // The plain parser's database formats are the format names themselves.
    EXPECT_EQ(table.ProposeFormat("d", 1, Rows({"05/01/2019"})), "mm/dd/yyyy");
}

INSTANTIATE_TEST_SUITE_P(Locales, DateFormatMatcherTest, ::testing::Values("en_US.UTF-8", "fr_FR.UTF-8"));

} // namespace
} // namespace kestrin
