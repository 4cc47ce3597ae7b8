/*
 * Tests how TDelphiFieldTypeMap turns field type names into column types for a selected database
 * kind. It checks every TFieldType code in one table-driven pass, then spelling edge cases, then
 * how SetDBType picks or keeps a table, then how the default text type in TDBImportSettings
 * changes only ftString. Each test first clears that default with a scoped guard, so results
 * depend neither on the machine's configuration nor on an earlier test.
 */
#include "ddl/DelphiFieldTypeMap.h"

#include "ddl/DdlTestSupport.h"
#include "support/TestSupport.h"
#include "values/FieldType.h"

#include <map>

namespace kestrin {
namespace {

TEST(DelphiFieldTypeMapTest, EveryFieldTypeMapsToItsPostgresColumnType) {
    const test::TScopedDefaultFieldType noDefault("");
    const std::map<std::string, std::string> ownRows = {
        {"ftInteger", "integer"},
        {"ftLargeint", "bigint"},
        {"ftBytes", "bit(127)"},
        {"ftBoolean", "boolean"},
        {"ftString", "varchar(255)"},
        {"ftDateTime", "timestamp"},
        {"ftDate", "date"},
        {"ftTime", "time"},
        {"ftFloat", "numeric"},
        {"ftBlob", "bytea"},
        {"ftWideString", "varchar(255)"},
        {"ftMemo", "text"},
        {"ftTimeStamp", "timestamp"},
        {"ftUnknown", "varchar(255)"},
    };
    TDelphiFieldTypeMap map;
    map.SetDBType("Postgres");
    // Walks codes 0 to FieldTypeCount-1 and converts each to its name, so a type added to the enum
    // is checked without editing this table.
    for (int code = 0; code < FieldTypeCount; ++code) {
        const std::string name(FieldTypeName(static_cast<TFieldType>(code)));
        const auto own = ownRows.find(name);
        // Every field type without a row of its own (ftSmallint, ftCurrency, ftBCD, ...) falls back.
        const std::string expected = own != ownRows.end() ? own->second : "varchar(255)";
        EXPECT_EQ(map.GetDBFieldType(name), expected) << name;
    }
}

TEST(DelphiFieldTypeMapTest, LookupEdgeCases) {
    const test::TScopedDefaultFieldType noDefault("");
    const struct {
        const char* Name;
        const char* FieldType;
        const char* Expected;
    } cases[] = {
        {"upper_case", "FTSTRING", "varchar(255)"},
        {"mixed_case", "FtDaTeTiMe", "timestamp"},
        {"without_prefix", "Memo", "text"},
        {"every_ft_removed", "ftfloatft", "numeric"},
        {"empty_name", "", "varchar(255)"},
        {"unknown_name", "ftNoSuchType", "varchar(255)"},
        {"smallint_falls_back", "ftSmallint", "varchar(255)"},
        {"currency_falls_back", "ftCurrency", "varchar(255)"},
    };
    TDelphiFieldTypeMap map;
    map.SetDBType("Postgres");
    // The cases expect names to match without regard to case and with every "ft" ignored, so
    // "ftfloatft" reads as Float. Empty and unknown names get the same varchar(255) fallback as
    // types with no row.
    for (const auto& c : cases) {
        EXPECT_EQ(map.GetDBFieldType(c.FieldType), c.Expected) << c.Name;
    }
}

TEST(DelphiFieldTypeMapTest, TableSelectionByDatabaseType) {
    const test::TScopedDefaultFieldType noDefault("");
    TDelphiFieldTypeMap map;
    EXPECT_EQ(map.GetDBFieldType("ftString"), "") << "no table before SetDBType";
    map.SetDBType("MySql");
    EXPECT_EQ(map.GetDBFieldType("ftString"), "") << "a kind without a table selects nothing";
    EXPECT_EQ(map.DBType(), "MySql");

    // The "PostgreSQL" spelling selects the same table as "Postgres". A later kind with no table,
    // such as Oracle, only changes DBType() and leaves that table in use.
    map.SetDBType("PostgreSQL");
    EXPECT_EQ(map.GetDBFieldType("ftLargeint"), "bigint");
    map.SetDBType("Oracle");
    EXPECT_EQ(map.DBType(), "Oracle");
    EXPECT_EQ(map.GetDBFieldType("ftLargeint"), "bigint") << "a kind without a table keeps the selection";

    TDelphiFieldTypeMap lower;
    lower.SetDBType("postgres");
    EXPECT_EQ(lower.GetDBFieldType("ftBoolean"), "boolean");
}

TEST(DelphiFieldTypeMapTest, DefaultTextTypeOverridesStringOnlyAndIsReadAtEachLookup) {
    const test::TScopedDefaultFieldType noDefault("");
    TDelphiFieldTypeMap map;
    EXPECT_EQ(map.GetDBFieldType("ftString"), "");
    map.SetDBType("Postgres");
    EXPECT_EQ(map.GetDBFieldType("ftString"), "varchar(255)");

    // The setting changes after SetDBType yet takes effect on the next lookup, so the map reads it
    // at each call rather than at selection.
    TDBImportSettings::DefaultFieldType = "text";
    EXPECT_EQ(map.GetDBFieldType("ftString"), "text");
    EXPECT_EQ(map.GetDBFieldType("FTSTRING"), "text");
    // Only ftString is overridden; other text-like types and the fallback keep varchar(255).
    EXPECT_EQ(map.GetDBFieldType("ftWideString"), "varchar(255)");
    EXPECT_EQ(map.GetDBFieldType("ftFixedChar"), "varchar(255)");
    EXPECT_EQ(map.GetDBFieldType("ftUnknown"), "varchar(255)");

    TDelphiFieldTypeMap unselected;
    EXPECT_EQ(unselected.GetDBFieldType("ftString"), "") << "the default applies only with a table";
}

class DelphiFieldTypeMapConfigTest : public test::TPrivateHomeTest {};

TEST_F(DelphiFieldTypeMapConfigTest, DefaultTextTypeFromConfigIni) {
    // Load below overwrites the global default from the file; this guard restores the value it
    // saved at construction when the test ends.
    const test::TScopedDefaultFieldType restore("");
    // Writes a config file with CRLF line ends at the fixture's ConfigIniPath(), with
    // DefaultFieldType=text under the DBImport section.
    test::WriteFile(ConfigIniPath(), "[DBImport]\r\nDefaultFieldType=text\r\n");
    TDBImportSettings::Load();
    TDelphiFieldTypeMap map;
    map.SetDBType("Postgres");
    EXPECT_EQ(map.GetDBFieldType("ftString"), "text");
    EXPECT_EQ(map.GetDBFieldType("ftWideString"), "varchar(255)");
}

} // namespace
} // namespace kestrin
