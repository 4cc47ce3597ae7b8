/*
 * Tests TTableCreateHelper::SetColumns. It takes column names paired with field type names, maps
 * each type through the helper's type map for the given database kind and stores the results in
 * ColumnTypes. The cases cover the configured default text type, replacing an earlier list,
 * keeping names that are empty or differ only in case, the log lines written, and the error for a
 * kind with no registered helper class. Each test calls RegisterPostgresDBClasses first so the
 * Postgres helper class can be found by name.
 */
#include "ddl/TableCreateHelper.h"

#include "app/Log.h"
#include "ddl/DdlTestSupport.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "pgaccess/RttiUtil.h"
#include "support/TestSupport.h"

namespace kestrin {
namespace {

// Appends each pair directly to the list, in order, so names that are empty or differ only in case
// are kept exactly as given.
TNameValueList Pairs(std::initializer_list<TNameValueList::TPair> pairs) {
    TNameValueList list;
    for (const auto& pair : pairs) {
        list.Pairs().push_back(pair);
    }
    return list;
}

TEST(TableCreateHelperTest, SetColumnsMapsInferredFieldTypes) {
    RegisterPostgresDBClasses();
    const struct {
        const char* Name;
        const char* DefaultText;
        TNameValueList Expected;
    } cases[] = {
        {"built_in", "",
         Pairs({{"Name", "varchar(255)"},
                {"Qty", "integer"},
                {"At", "timestamp"},
                {"Small", "varchar(255)"},
                {"Price", "numeric"},
                {"Note", "text"}})},
        {"configured_text_type", "text",
         Pairs({{"Name", "text"},
                {"Qty", "integer"},
                {"At", "timestamp"},
                {"Small", "varchar(255)"},
                {"Price", "numeric"},
                {"Note", "text"}})},
    };
    for (const auto& c : cases) {
        // Scoped to one loop pass, so the second case's "text" default is restored before later
        // tests run.
        const test::TScopedDefaultFieldType defaultText(c.DefaultText);
        TTableCreateHelper helper;
        helper.SetColumns(Pairs({{"Name", "ftString"},
                                 {"Qty", "ftInteger"},
                                 {"At", "ftDateTime"},
                                 {"Small", "ftSmallint"},
                                 {"Price", "ftFloat"},
                                 {"Note", "ftMemo"}}),
                          "Postgres");
        // Column order is kept and only the ftString column follows the default; ftSmallint falls
        // back to varchar(255) in both cases.
        EXPECT_EQ(helper.ColumnTypes.Pairs(), c.Expected.Pairs()) << c.Name;
        EXPECT_EQ(helper.TypeMap().DBType(), "Postgres");
    }
}

TEST(TableCreateHelperTest, SetColumnsReplacesTheListAndKeepsNamesDifferingInCase) {
    RegisterPostgresDBClasses();
    const test::TScopedDefaultFieldType noDefault("");
    TTableCreateHelper helper;
    helper.SetColumns(Pairs({{"Old", "ftInteger"}}), "Postgres");
    // The second list replaces the first, so "Old" is gone. Amount and amount stay separate, and
    // the empty name keeps its mapped type.
    helper.SetColumns(Pairs({{"Amount", "ftFloat"}, {"amount", "ftInteger"}, {"", "ftString"}}),
                      "PostgreSQL");
    EXPECT_EQ(helper.ColumnTypes.Pairs(),
              Pairs({{"Amount", "numeric"}, {"amount", "integer"}, {"", "varchar(255)"}}).Pairs());
}

TEST(TableCreateHelperTest, SetColumnsLogsBothLists) {
    RegisterPostgresDBClasses();
    const test::TScopedDefaultFieldType noDefault("");
    TMemoryLogAppender log;
    const TScopedAppender scoped(Global(), log);
    TTableCreateHelper helper;
    helper.SetColumns(Pairs({{"Price", "ftFloat"}}), "Postgres");
    const std::string text = log.GetText();
    const auto source = text.find("Source DB Type: Query");
    const auto sourceList = text.find("Price=ftFloat");
    const auto dest = text.find("Dest DB Type: Postgres");
    const auto destList = text.find("Price=numeric");
    // Only the first and last finds are asserted. A missing middle line yields npos, the largest
    // value, so one of the ordering checks then fails.
    ASSERT_NE(source, std::string::npos) << text;
    ASSERT_NE(destList, std::string::npos) << text;
    EXPECT_LT(source, sourceList);
    EXPECT_LT(sourceList, dest);
    EXPECT_LT(dest, destList);
}

TEST(TableCreateHelperTest, UnknownDatabaseTypeFailsWithTheClassName) {
    RegisterPostgresDBClasses();
    TTableCreateHelper helper;
    try {
        helper.SetColumns(Pairs({{"a", "ftString"}}), "Oracle");
        FAIL() << "no error";
    } catch (const ERttiError& e) {
        // An unregistered kind surfaces as an ERttiError whose message names the class looked up
        // for it.
        EXPECT_EQ(std::string(e.what()), "Can not find class type: UOracleDBHelper.TOracleDBHelper");
    }
}

} // namespace
} // namespace kestrin
