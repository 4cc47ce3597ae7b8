// The destination table's structure read from the test PostgreSQL, and the table that turns its
// column types into field-type codes.

#include "values/DBTableStruct.h"

#include "app/Log.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PgConnection.h"
#include "pgaccess/PostgresConvertClassInit.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "support/TestSupport.h"
#include "values/PgFieldTypeMap.h"
#include "values/PostgresDateFormatParser.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrin {
namespace {

// Fixture that registers the PostgreSQL classes, connects to the test server and gives each test a
// schema of its own, dropped again in TearDown.
class DBTableStructTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both registrations come before the factory is built from the name "Postgres".
        RegisterPostgresDBClasses();
        RegisterPostgresConvertClasses();
        Factory = std::make_unique<TDBObjectFactory>("Postgres");
        // The test server's settings must be applied to the connection before Connect.
        test::UsePgTestServer(*Factory->GetConnection());
        Factory->GetConnection()->Connect();
        // Tests run in parallel: every test gets schema names of its own.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // For example "ts_RefillingReplacesTheColumns_4242"; the capitals of the test name stay,
        // so every statement quotes the schema through Quoted.
        Schema = "ts_" + std::string(info->name()) + "_" + std::to_string(::getpid());
        Exec("CREATE SCHEMA " + Quoted(Schema));
    }

    void TearDown() override {
        // Nothing to drop without a connection; IF EXISTS lets a second call pass, as when a test
        // calls TearDown itself and the framework calls it again.
        if (Factory && Factory->Connected()) {
            Exec("DROP SCHEMA IF EXISTS " + Quoted(Schema) + " CASCADE");
        }
    }

    void Exec(const std::string& sql) { Factory->GetConnection()->Pg().Exec(sql); }
    // Uses the connection's identifier quoting, so "Mixed Case" or the schema name keeps its
    // spelling and a name holding quotes stays one identifier.
    std::string Quoted(const std::string& name) {
        return Factory->GetConnection()->Pg().QuoteIdentifier(name);
    }

    std::unique_ptr<TDBObjectFactory> Factory;
    std::string Schema;
};

// Creates one column per listed type and checks the name, field-type code and dictionary text
// FillStruct gives for each, in declared order.
TEST_F(DBTableStructTest, EveryColumnTypeGetsItsFieldType) {
    struct TColumn {
        const char* Name;
        const char* Type;
        TFieldType Expected;
        const char* DBType; // as the data dictionary reports it
    };
    using enum TFieldType;
    // Aliases come back under the dictionary's spelling: serial as integer, decimal as numeric,
    // the domain as its base integer; timetz, interval, arrays and inet fall back to ftString.
    const std::vector<TColumn> columns = {
        {"c_int2", "smallint", ftSmallint, "smallint"},
        {"c_int4", "integer", ftInteger, "integer"},
        {"c_serial", "serial", ftInteger, "integer"},
        {"c_int8", "bigint", ftLargeint, "bigint"},
        {"c_numeric", "numeric(10,2)", ftBCD, "numeric(10,2)"},
        {"c_decimal", "decimal(5,0)", ftBCD, "numeric(5,0)"},
        {"c_float4", "real", ftFloat, "real"},
        {"c_float8", "double precision", ftFloat, "double precision"},
        {"c_money", "money", ftCurrency, "money"},
        {"c_bool", "boolean", ftBoolean, "boolean"},
        {"c_date", "date", ftDate, "date"},
        {"c_time", "time", ftTime, "time without time zone"},
        {"c_timestamp", "timestamp(3)", ftDateTime, "timestamp without time zone"},
        {"c_timestamptz", "timestamptz", ftTimeStampOffset, "timestamp with time zone"},
        {"c_bytea", "bytea", ftBlob, "bytea"},
        {"c_text", "text", ftMemo, "text"},
        {"c_json", "json", ftMemo, "json"},
        {"c_jsonb", "jsonb", ftMemo, "jsonb"},
        {"c_xml", "xml", ftMemo, "xml"},
        {"c_char", "char(3)", ftString, "character"}, // the dictionary gives no length here
        {"c_varchar", "varchar(20)", ftString, "character varying(20)"},
        {"c_uuid", "uuid", ftGuid, "uuid"},
        {"c_domain", "ts_positive", ftInteger, "integer"},
        {"c_timetz", "timetz", ftString, "time with time zone"},
        {"c_interval", "interval", ftString, "interval"},
        {"c_array", "integer[]", ftString, "array"},
        {"c_inet", "inet", ftString, "inet"},
        {"Mixed Case", "integer", ftInteger, "integer"},
    };
    // The search path puts the unqualified CREATE DOMAIN into the test schema and lets the column
    // type ts_positive resolve there.
    Exec("SET search_path TO " + Quoted(Schema));
    Exec("CREATE DOMAIN ts_positive AS integer CHECK (VALUE > 0)");
    // "Orders" is quoted to keep its capital, so TableName must match it exactly.
    std::string create = "CREATE TABLE " + Quoted(Schema) + ".\"Orders\" (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Every column after the first is preceded by a comma.
        create += (i ? ", " : "") + Quoted(columns[i].Name) + " " + columns[i].Type;
    }
    Exec(create + ")");

    TDBTableStruct structure;
    structure.SetObjectFactory(Factory.get());
    EXPECT_EQ(structure.ObjectFactory(), Factory.get());
    EXPECT_EQ(structure.DBType(), "Postgres");
    EXPECT_NE(dynamic_cast<TPostgresDateFormatParser*>(&structure.DateParser()), nullptr);
    structure.SchemaName = Schema;
    structure.TableName = "Orders";
    // A stale list checks that FillStruct replaces FieldNames with all the column names.
    structure.FieldNames = {"stale"};
    structure.FillStruct();

    // ASSERT stops the test before the loop indexes past a short list.
    ASSERT_EQ(structure.AllFieldNames.size(), columns.size());
    EXPECT_EQ(structure.FieldNames, structure.AllFieldNames);
    EXPECT_EQ(structure.FieldTypes.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        EXPECT_EQ(structure.AllFieldNames[i], c.Name);
        // Comparing type names instead of codes gives readable failures; at() throws, failing the
        // test, if a column is missing.
        EXPECT_EQ(FieldTypeName(structure.FieldTypes.at(c.Name)), FieldTypeName(c.Expected)) << c.Name;
        EXPECT_EQ(structure.FieldDBTypes.Value(c.Name), c.DBType) << c.Name;
    }
    // IsDateField follows the field type: timestamptz is a date field, timetz, mapped to ftString,
    // is not.
    EXPECT_TRUE(structure.IsDateField("c_timestamptz"));
    EXPECT_FALSE(structure.IsDateField("c_timetz"));
}

// A second FillStruct on another table must leave nothing of the first one behind.
TEST_F(DBTableStructTest, RefillingReplacesTheColumns) {
    Exec("CREATE TABLE " + Quoted(Schema) + ".a (x integer, y text)");
    Exec("CREATE TABLE " + Quoted(Schema) + ".b (z date)");
    TDBTableStruct structure;
    structure.SetObjectFactory(Factory.get());
    structure.SchemaName = Schema;
    structure.TableName = "a";
    // The appender collects log text only inside the block, so the second FillStruct is not logged
    // into it.
    TMemoryLogAppender log;
    {
        const TScopedAppender scoped(Global(), log);
        structure.FillStruct();
    }
    const std::string text = log.GetText();
    const std::string table = Schema + ".a";
    // The query with "where 1=0" gives column names and types without fetching any row.
    for (const std::string& line : {std::string("TDBTableStruct.FillStruct, DBType: Postgres"),
                                    "TDBTableStruct.FillStruct, GetFieldDBTypes: " + table,
                                    "TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: select * from \"" +
                                        Schema + "\".\"a\" where 1=0"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(structure.FieldNames, (std::vector<std::string>{"x", "y"}));
    structure.TableName = "b";
    structure.FillStruct();
    EXPECT_EQ(structure.AllFieldNames, (std::vector<std::string>{"z"}));
    EXPECT_EQ(structure.FieldTypes.size(), 1U);
    EXPECT_EQ(structure.FieldTypes.at("z"), TFieldType::ftDate);
    // Single entries in FieldTypes and FieldDBTypes show that the entries for x and y are gone.
    EXPECT_EQ(structure.FieldDBTypes.Count(), 1U);
}

TEST_F(DBTableStructTest, MissingTableOrConnectionFailsWithTheDatabaseError) {
    TDBTableStruct structure;
    // Without an object factory FillStruct throws before any SQL is sent.
    EXPECT_THROW(structure.FillStruct(), std::logic_error);
    structure.SetObjectFactory(Factory.get());
    structure.SchemaName = Schema;
    structure.TableName = "no_such_table";
    try {
        structure.FillStruct();
        ADD_FAILURE() << "no error for a missing table";
    } catch (const EPgError& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_table"), std::string::npos) << e.what();
        // The SQLSTATE the server reports for the missing table reaches the caller in the
        // exception.
        EXPECT_EQ(e.SqlState(), "42P01");
    }
    // A name that would end the statement early is read as a name.
    structure.TableName = "x\"; DROP SCHEMA \"" + Schema + "\" CASCADE; --";
    // The whole text is one quoted identifier, so the statement fails as a missing table; creating
    // still_there afterwards would throw if the schema had been dropped.
    EXPECT_THROW(structure.FillStruct(), EPgError);
    Exec("CREATE TABLE " + Quoted(Schema) + ".still_there (x integer)");

    // TearDown drops the schema while still connected; the framework's later call finds nothing to
    // drop thanks to IF EXISTS.
    TearDown();
    Factory->GetConnection()->Disconnect();
    structure.TableName = "still_there";
    // With the connection closed FillStruct still fails with EPgError.
    EXPECT_THROW(structure.FillStruct(), EPgError);
    // Reconnects so the framework's TearDown runs with a live connection.
    Factory->GetConnection()->Connect();
}

// Each table entry must give the same code by oid and by name; names match regardless of case,
// aliases such as decimal are known, and unknown names or array oids give ftString.
TEST(PgFieldTypeMapTest, NamesAndOidsGiveTheSameCodes) {
    for (const auto& entry : PgFieldTypeTable()) {
        EXPECT_EQ(FieldTypeOfPgOid(entry.Oid), entry.FieldType) << entry.TypeName;
        EXPECT_EQ(FieldTypeOfPgTypeName(entry.TypeName), entry.FieldType) << entry.TypeName;
    }
    using enum TFieldType;
    EXPECT_EQ(FieldTypeOfPgTypeName("INTEGER"), ftInteger);
    EXPECT_EQ(FieldTypeOfPgTypeName("character varying"), ftString);
    EXPECT_EQ(FieldTypeOfPgTypeName("timestamp with time zone"), ftTimeStampOffset);
    EXPECT_EQ(FieldTypeOfPgTypeName("decimal"), ftBCD);
    EXPECT_EQ(FieldTypeOfPgTypeName("double precision"), ftFloat);
    EXPECT_EQ(FieldTypeOfPgTypeName("point"), ftString);
    EXPECT_EQ(FieldTypeOfPgOid(1007), ftString); // int4[]
}

} // namespace
} // namespace kestrin
