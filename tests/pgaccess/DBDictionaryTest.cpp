/*
 * Checks the PostgreSQL dictionary against a live test database, in a schema of its own named
 * after the process id. SetUp registers the PostgreSQL classes before the factory builds a
 * dictionary from the connection's raw pointer. It then points the search path at the new schema,
 * so the unqualified tables, indexes and view created afterwards land there. TearDown drops the
 * schema with CASCADE, which takes every object in it along.
 */
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "pgaccess/PostgresDBDictionary.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <unistd.h>

namespace kestrin {
namespace {

/// A dictionary on the test database with a schema of its own, dropped afterwards.
class PostgresDBDictionaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes before the factory call, as in the factory test at the end of this
        // file.
        RegisterPostgresDBClasses();
        Connection = test::ConnectTestDatabase();
        Dictionary = TDBObjectFactory::CreateDBDictionary(Connection.get());
        // The process id in the name keeps runs sharing one server apart, and the DROP first
        // clears a schema left by an earlier run with the same id.
        Schema = "Dict_" + std::to_string(getpid());
        Pg().Exec("DROP SCHEMA IF EXISTS " + Pg().QuoteIdentifier(Schema) + " CASCADE");
        Pg().Exec("CREATE SCHEMA " + Pg().QuoteIdentifier(Schema));
        // The CREATE statements below name no schema and reach the test schema only through this
        // path, which GetDefaultSchema is expected to report.
        Pg().Exec("SET search_path TO " + Pg().QuoteIdentifier(Schema));
        // "Orders" and "No" are quoted to keep their case, and the primary key lists "No" before
        // region, the reverse of column order.
        Pg().Exec("CREATE TABLE \"Orders\" (region varchar(50) NOT NULL, \"No\" integer NOT NULL, "
                  "amount numeric, price numeric(10,2) DEFAULT 0, code char(3), note text, "
                  "PRIMARY KEY (\"No\", region))");
        // Besides the primary key there are three indexes: a two-column unique one whose columns
        // run against table order, a one-column unique one and a plain one.
        Pg().Exec("CREATE UNIQUE INDEX orders_code_note ON \"Orders\" (note, code)");
        Pg().Exec("CREATE UNIQUE INDEX orders_code ON \"Orders\" (code)");
        Pg().Exec("CREATE INDEX orders_amount ON \"Orders\" (amount)");
        Pg().Exec("CREATE TABLE plain (id int)");
        Pg().Exec("CREATE VIEW order_view AS SELECT * FROM \"Orders\"");
    }
    // Drops the schema only while connected, since one test disconnects and a failed reconnect
    // would leave no link to run SQL on.
    void TearDown() override {
        if (Connection && Connection->Connected()) {
            Pg().Exec("DROP SCHEMA IF EXISTS " + Pg().QuoteIdentifier(Schema) + " CASCADE");
        }
    }
    TPgConnection& Pg() { return Connection->Pg(); }

    // Dictionary is created from Connection's raw pointer, and being declared later it is
    // destroyed first.
    std::unique_ptr<TDBConnection> Connection;
    std::unique_ptr<TDBDictionary> Dictionary;
    std::string Schema;
};

// Field names come back in table column order, and flags are the texts "-1" for true and "0" for
// false.
TEST_F(PostgresDBDictionaryTest, TableInfoOfMixedCaseTable) {
    const TTableInfo info = Dictionary->GetTableInfo(Schema, "Orders");
    EXPECT_EQ(info.SchemaName, Schema);
    EXPECT_EQ(info.TableName, "Orders");
    EXPECT_EQ(info.FieldNames, (std::vector<std::string>{"region", "No", "amount", "price", "code", "note"}));
    EXPECT_EQ(info.FieldTypes.Value("region"), "character varying(50)");
    EXPECT_EQ(info.FieldTypes.Value("No"), "integer");
    // An unconstrained numeric column shows empty precision and scale.
    EXPECT_EQ(info.FieldTypes.Value("amount"), "numeric(,)");
    EXPECT_EQ(info.FieldTypes.Value("price"), "numeric(10,2)");
    EXPECT_EQ(info.FieldTypes.Value("code"),
              "character"); // only char, varchar, character varying get a length
    EXPECT_EQ(info.NotNulls.Value("region"), "-1");
    EXPECT_EQ(info.NotNulls.Value("amount"), "0");
    EXPECT_EQ(info.Defaults.Value("price"), "0");
    EXPECT_EQ(info.Defaults.Value("amount"), "");
    // Both columns of the composite primary key, and no index entry for it.
    EXPECT_EQ(info.PrimaryKeys.Value("No"), "-1");
    EXPECT_EQ(info.PrimaryKeys.Value("region"), "-1");
    EXPECT_FALSE(info.PrimaryKeys.Contains("amount"));
    // The primary key shows up only in PrimaryKeys, so IndexColumns counts just the three other
    // indexes.
    EXPECT_FALSE(info.IndexColumns.Contains("Orders_pkey"));
    // Index columns keep index order, note before code, joined by a comma with no space.
    EXPECT_EQ(info.IndexColumns.Value("orders_code_note"), "note,code");
    EXPECT_EQ(info.Kinds.Value("orders_code_note"), "UNIQUE");
    EXPECT_EQ(info.Kinds.Value("orders_amount"), "NON_UNIQUE");
    EXPECT_EQ(info.Kinds.Value("amount"), "No");
    EXPECT_EQ(info.IndexColumns.Count(), 3u);

    // GetDBFieldTypes keeps the same column order, which the first pair, region, shows.
    const TNameValueList types = Dictionary->GetDBFieldTypes(Schema, "Orders");
    ASSERT_EQ(types.Count(), 6u);
    EXPECT_EQ(types.Pairs()[0], (TNameValueList::TPair{"region", "character varying(50)"}));
    EXPECT_EQ(types.Value("amount"), "numeric(,)");
}

// orders_code_note and the primary key both span two columns, so only code counts, while
// single_key's one-column primary key does count.
TEST_F(PostgresDBDictionaryTest, UniqueKeysAreSingleColumnUniqueIndexes) {
    auto keys = Dictionary->GetUniqueKeys(Schema, "Orders");
    EXPECT_EQ(keys, (std::vector<std::string>{"code"}));
    Pg().Exec("CREATE TABLE single_key (id int primary key, v text)");
    EXPECT_EQ(Dictionary->GetUniqueKeys(Schema, "single_key"), (std::vector<std::string>{"id"}));
}

TEST_F(PostgresDBDictionaryTest, UniqueKeysLeaveOutExpressionPartialAndIncludedColumns) {
    // Each index names a column that is not unique for every row on its own; only "plain" is.
    Pg().Exec("CREATE TABLE keyed (a text, b int, c int, d int, e int)");
    Pg().Exec("CREATE UNIQUE INDEX keyed_expr ON keyed (lower(a), b)");
    Pg().Exec("CREATE UNIQUE INDEX keyed_expr_only ON keyed (lower(a))");
    Pg().Exec("CREATE UNIQUE INDEX keyed_partial ON keyed (c) WHERE c > 0");
    Pg().Exec("CREATE UNIQUE INDEX keyed_include ON keyed (d) INCLUDE (c)");
    Pg().Exec("CREATE UNIQUE INDEX keyed_plain ON keyed (e)");
    // c in keyed_include's INCLUDE list is not part of the key, so that index still yields d.
    EXPECT_EQ(Dictionary->GetUniqueKeys(Schema, "keyed"), (std::vector<std::string>{"d", "e"}));
}

TEST_F(PostgresDBDictionaryTest, NamesAreParametersNotSqlText) {
    // A name with a quote finds nothing instead of breaking or changing the query.
    const std::string evil = "x' or '1'='1";
    EXPECT_TRUE(Dictionary->GetTableInfo(evil, evil).FieldNames.empty());
    EXPECT_TRUE(Dictionary->GetDBFieldTypes(Schema, evil).Empty());
    EXPECT_TRUE(Dictionary->GetTables(evil).empty());
    EXPECT_TRUE(Dictionary->GetFieldNames(Schema, "no_such_table").empty());
    EXPECT_TRUE(Dictionary->GetFieldNames(Schema, "x\"; drop table plain; --").empty());
    // Both tables are still there after the lookups, so the quoted texts were not run as SQL, and
    // the view is not listed as a table.
    EXPECT_EQ(Dictionary->GetTables(Schema), (std::vector<std::string>{"Orders", "plain"}));
}

TEST_F(PostgresDBDictionaryTest, SchemasTablesViewsAndStatements) {
    // Only names that need quoting get it; an upper-case letter is enough.
    EXPECT_EQ(Dictionary->QuoteIfNeeded("Orders"), "\"Orders\"");
    EXPECT_EQ(Dictionary->QuoteIfNeeded("orders"), "orders");
    EXPECT_EQ(Dictionary->GetDefaultSchema(), Schema);
    const auto schemas = Dictionary->GetSchemas();
    EXPECT_NE(std::find(schemas.begin(), schemas.end(), Schema), schemas.end());
    EXPECT_NE(std::find(schemas.begin(), schemas.end(), "public"), schemas.end());
    EXPECT_EQ(Dictionary->GetViews(Schema), (std::vector<std::string>{"order_view"}));
    EXPECT_EQ(Dictionary->GetFieldNames(Schema, "Orders"),
              (std::vector<std::string>{"region", "No", "amount", "price", "code", "note"}));
    // GetDatabases is reached through TUniDBDictionary, and its list holds the test database but
    // not template1.
    const auto databases = static_cast<TUniDBDictionary&>(*Dictionary).GetDatabases();
    EXPECT_NE(std::find(databases.begin(), databases.end(), Connection->Database), databases.end());
    EXPECT_EQ(std::find(databases.begin(), databases.end(), "template1"), databases.end());

    EXPECT_EQ(Dictionary->GetProviderName(), "PostgreSQL");
    EXPECT_TRUE(Dictionary->SupportsSchema());
    // Each name part is quoted, and an empty schema drops the qualifier.
    EXPECT_EQ(Dictionary->GetSelectAllSql("public", "orders"), "select * from \"public\".\"orders\"");
    EXPECT_EQ(Dictionary->GetCountSql("", "orders"), "select count(1) from \"orders\"");
    EXPECT_EQ(Dictionary->GetDropTableSql("s", "T"), "drop table \"s\".\"T\"");
    // The connection name has the form user@server:port:database.
    EXPECT_EQ(Dictionary->GetConnectionName(), Connection->Username + "@" + Connection->Server + ":" +
                                                   std::to_string(Connection->Port) + ":" +
                                                   Connection->Database);
}

// With the link closed, GetDefaultSchema falls back to public and GetFieldNames returns empty, but
// GetSchemas throws. The reconnect lets TearDown drop the schema.
TEST_F(PostgresDBDictionaryTest, DefaultSchemaIsPublicWhenUnreadable) {
    Connection->Disconnect();
    EXPECT_EQ(Dictionary->GetDefaultSchema(), "public");
    EXPECT_TRUE(Dictionary->GetFieldNames(Schema, "Orders").empty());
    EXPECT_THROW(Dictionary->GetSchemas(), EPgError);
    Connection->Connect();
}

// A null connection is refused with std::invalid_argument carrying the exact message.
TEST(DBObjectFactoryTest, DictionaryWithoutConnectionIsRefused) {
    RegisterPostgresDBClasses();
    try {
        static_cast<void>(TDBObjectFactory::CreateDBDictionary(nullptr));
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Can not create a database dictionary without a connection.");
    }
}

} // namespace
} // namespace kestrin
