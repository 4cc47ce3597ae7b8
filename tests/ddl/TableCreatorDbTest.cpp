/*
 * Integration tests that build tables in a live PostgreSQL database through the Postgres table
 * creator, then read them back. The fixture connects, registers the Postgres classes, makes a
 * dictionary and an SQL executor, and creates a fresh schema for each test. Each test fills a
 * TTableInfo with columns, keys, defaults and indexes, hands it to the creator with SetTableInfo
 * and calls CreateTable. It then checks the generated SQL, the dictionary's view and the system
 * catalogs. Further cases cover defaults, keyword and hostile names, and failures part way
 * through; the last feeds TTableCreateHelper's inferred types into a creator.
 */
#include "ddl/DdlTestSupport.h"
#include "ddl/PostgresTableCreator.h"
#include "ddl/TableCreateHelper.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBDictionary.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PgConnection.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "pgaccess/UniSqlExecutor.h"
#include "platform/TextConv.h"
#include "support/TestSupport.h"

#include <unistd.h>

namespace kestrin {
namespace {

/// A table creator made by name, with an SQL executor on the test database and a schema of the
/// test's own, dropped afterwards.
class TableCreatorDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes first so the factory can build the Postgres classes by name below.
        RegisterPostgresDBClasses();
        Connection = test::ConnectTestDatabase();
        Dictionary = TDBObjectFactory::CreateDBDictionary(Connection.get());
        Executor = TDBObjectFactory::CreateSqlExecutor(Connection.get());
        // The test name plus the process id keeps schemas of parallel runs apart. The space in the
        // name means every use must go through QuoteIdentifier.
        Schema = std::string("Ddl ") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                 std::to_string(getpid());
        // Dropping first clears a schema of the same name left behind by an aborted run.
        Pg().Exec("DROP SCHEMA IF EXISTS " + Pg().QuoteIdentifier(Schema) + " CASCADE");
        Pg().Exec("CREATE SCHEMA " + Pg().QuoteIdentifier(Schema));
        Creator = TDBObjectFactory::CreateTableCreator("Postgres");
        // The creator runs its statements through this executor, which is built on the test's own
        // connection.
        Creator->SetSqlExecutor(Executor.get());
    }
    void TearDown() override {
        // Skips cleanup when there is no live connection, since Exec needs one.
        if (Connection && Connection->Connected()) {
            Pg().Exec("DROP SCHEMA IF EXISTS " + Pg().QuoteIdentifier(Schema) + " CASCADE");
        }
    }
    TPgConnection& Pg() { return Connection->Pg(); }

    TTableInfo NewTable(const std::string& name) const {
        TTableInfo info;
        info.SchemaName = Schema;
        info.TableName = name;
        return info;
    }
    // Key flags use the "-1"/"0" strings that the dictionary also returns, and FieldNames keeps
    // the order in which columns are added.
    static void AddColumn(TTableInfo& info, const std::string& name, const std::string& type,
                          bool key = false, const std::string& defaultValue = "") {
        info.FieldNames.push_back(name);
        info.FieldTypes.SetValue(name, type);
        info.PrimaryKeys.SetValue(name, key ? "-1" : "0");
        info.Defaults.SetValue(name, defaultValue);
    }
    static void AddIndex(TTableInfo& info, const std::string& name, const std::string& columns, bool unique) {
        info.IndexColumns.SetValue(name, columns);
        info.Kinds.SetValue(name, unique ? "UNIQUE" : "NON_UNIQUE");
    }
    /// One value of a catalog query with the schema as $1.
    std::string Query(const std::string& sql, std::vector<TPgParam> params = {}) {
        // The schema is always $1, so extra parameters start at $2. A query with no rows gives ""
        // instead of failing.
        params.insert(params.begin(), Schema);
        const auto result = Pg().ExecParams(sql, params);
        return result.RowCount() > 0 ? result.Value(0, 0) : "";
    }

    // Built with the fixture before SetUp and destroyed after TearDown, so every test here runs
    // with no default text type.
    test::TScopedDefaultFieldType NoDefault{""};
    std::unique_ptr<TDBConnection> Connection;
    std::unique_ptr<TDBDictionary> Dictionary;
    std::unique_ptr<TUniSqlExecutor> Executor;
    std::unique_ptr<TTableCreator> Creator;
    std::string Schema;
};

TEST_F(TableCreatorDbTest, OrdersWithKeyAndIndexesReadBackFromTheDictionary) {
    TTableInfo table = NewTable("orders");
    AddColumn(table, "id", "integer", true);
    AddColumn(table, "note", "text");
    AddColumn(table, "code", "char(255)");
    AddIndex(table, "idx", "note", false);
    AddIndex(table, "u_code", "code", true);
    // pk_dup repeats the primary key's column, and the expected index list below has no statement
    // for it.
    AddIndex(table, "pk_dup", "id", true);
    Creator->SetTableInfo(&table);
    ASSERT_TRUE(Creator->CreateTable());
    const std::string fullName = Pg().QuoteIdentifier(Schema) + ".\"orders\"";
    // Key and char columns get "not null" and the key becomes constraint pk_<table>. Each index
    // name gets the table name appended, e.g. idx becomes idx_orders.
    EXPECT_EQ(Creator->CreateTableSql(),
              "create table " + fullName +
                  " (\r\n\"id\" integer not null ,\r\n\"note\" text,\r\n"
                  "\"code\" char(255) not null ,\r\nCONSTRAINT pk_orders PRIMARY KEY(\"id\")\r\n)");
    EXPECT_EQ(Creator->IndexSqlList(),
              (std::vector<std::string>{"create index idx_orders on " + fullName + " (\"note\")",
                                        "create unique index u_code_orders on " + fullName + " (\"code\")"}));

    const TTableInfo read = Dictionary->GetTableInfo(Schema, "orders");
    EXPECT_EQ(read.FieldNames, (std::vector<std::string>{"id", "note", "code"}));
    EXPECT_EQ(read.FieldTypes.Value("code"), "character"); // the dictionary gives no length for char
    EXPECT_EQ(read.PrimaryKeys.Value("id"), "-1");
    EXPECT_EQ(read.NotNulls.Value("id"), "-1");
    EXPECT_EQ(read.NotNulls.Value("note"), "0");
    // code is not a key yet reads back as not null, matching the generated SQL for its char type.
    EXPECT_EQ(read.NotNulls.Value("code"), "-1");
    EXPECT_EQ(read.IndexColumns.Value("idx_orders"), "note");
    EXPECT_EQ(read.Kinds.Value("idx_orders"), "NON_UNIQUE");
    EXPECT_EQ(read.Kinds.Value("u_code_orders"), "UNIQUE");
    EXPECT_EQ(Query("SELECT conname FROM pg_constraint c JOIN pg_namespace n ON n.oid = c.connamespace "
                    "WHERE n.nspname = $1 AND c.contype = 'p'"),
              "pk_orders");
}

TEST_F(TableCreatorDbTest, DefaultsAreValuesOrNow) {
    TTableInfo table = NewTable("defaults");
    AddColumn(table, "id", "integer", true);
    // Date and timestamp defaults read back below as the current date and time, not as these
    // literals.
    AddColumn(table, "day", "date", false, "2020-01-01");
    AddColumn(table, "at", "timestamp", false, "2020-01-01 10:00");
    AddColumn(table, "v", "varchar(255)", false, "x");
    // Text defaults holding quotes, semicolons and backslashes must come back unchanged, so they
    // are stored as values and not run as SQL.
    AddColumn(table, "q", "text", false, "'); drop table orders; --");
    AddColumn(table, "p", "text", false, "C:\\dir\\'x");
    Creator->SetTableInfo(&table);
    ASSERT_TRUE(Creator->CreateTable());

    const std::string fullName = Pg().QuoteIdentifier(Schema) + ".\"defaults\"";
    // Inserting only id makes every other column take its default.
    Pg().Exec("INSERT INTO " + fullName + " (id) VALUES (1)");
    const auto row =
        Pg().Exec("SELECT day = current_date, at > now() - interval '1 hour', v, q, p FROM " + fullName);
    ASSERT_EQ(row.RowCount(), 1);
    EXPECT_EQ(row.Value(0, 0), "t");
    EXPECT_EQ(row.Value(0, 1), "t");
    EXPECT_EQ(row.Value(0, 2), "x");
    EXPECT_EQ(row.Value(0, 3), "'); drop table orders; --");
    EXPECT_EQ(row.Value(0, 4), "C:\\dir\\'x");
}

TEST_F(TableCreatorDbTest, IndexOnTheRenamedColumnNamedByAKeyword) {
    // The index name ends with the table's, so it is used as it stands: "user".
    TTableInfo table = NewTable("ser");
    AddColumn(table, "id", "integer", true);
    AddColumn(table, "Amount", "text");
    AddColumn(table, "amount", "integer");
    AddColumn(table, "At", "TIMESTAMP", false, "2020-01-01 10:00");
    AddIndex(table, "user", "amount", false);
    // "Select" does not end with "ser", so it becomes the lowercase "select_ser" that the catalog
    // query below looks up.
    AddIndex(table, "Select", "Amount", false);
    Creator->SetTableInfo(&table);
    ASSERT_TRUE(Creator->CreateTable());
    // Gives the table column number of the named index's first key column; with id, Amount,
    // amount, At the numbers run 1 to 4.
    const std::string indexType =
        "SELECT a.attnum::text FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_attribute a ON a.attrelid = i.indrelid "
        "AND a.attnum = i.indkey[0] WHERE n.nspname = $1 AND c.relname = $2";
    // Each index lands on the column made from the source column it names (by position).
    EXPECT_EQ(Query(indexType, {"user"}), "3");
    // Amount is column 2 and carries the Select index, while amount, column 3, carries the user
    // index.
    EXPECT_EQ(Query(indexType, {"select_ser"}), "2");

    const std::string fullName = Pg().QuoteIdentifier(Schema) + ".\"ser\"";
    Pg().Exec("INSERT INTO " + fullName + " (id) VALUES (1)");
    // A type written in capitals gets the current time as its default too.
    const auto row =
        Pg().Exec("SELECT count(*) FROM " + fullName + " WHERE \"At\" > now() - interval '1 hour'");
    EXPECT_EQ(row.Value(0, 0), "1");
}

TEST_F(TableCreatorDbTest, HostileNamesStayNames) {
    const std::string tableName = "x\"; drop table y; --";
    TTableInfo table = NewTable(tableName);
    AddColumn(table, "id", "integer", true);
    AddColumn(table, "a\"b); --", "text");
    AddIndex(table, "i;x", "a\"b); --", false);
    Creator->SetTableInfo(&table);
    ASSERT_TRUE(Creator->CreateTable());

    // Exactly one table exists, under the unchanged name, so the quote and semicolon did not end
    // the statement.
    EXPECT_EQ(
        Query("SELECT string_agg(table_name, '|') FROM information_schema.tables WHERE table_schema = $1"),
        tableName);
    const TTableInfo read = Dictionary->GetTableInfo(Schema, tableName);
    EXPECT_EQ(read.FieldNames, (std::vector<std::string>{"id", "a\"b); --"}));
    // The index name is "i;x" plus "_" plus the table name with its spaces removed, giving
    // "i;x_x\";droptabley;--".
    EXPECT_EQ(read.IndexColumns.Value("i;x_x\";droptabley;--"), "a\"b); --");
    // The constraint name drops the spaces too, and its "--" becomes "__".
    EXPECT_EQ(Query("SELECT conname FROM pg_constraint c JOIN pg_namespace n ON n.oid = c.connamespace "
                    "WHERE n.nspname = $1 AND c.contype = 'p'"),
              "pk_x\";droptabley;__");
}

TEST_F(TableCreatorDbTest, FailingIndexKeepsTheTableAndStopsLaterIndexes) {
    TTableInfo table = NewTable("partial");
    AddColumn(table, "a", "text");
    // bad names a column that does not exist and is added before good.
    AddIndex(table, "bad", "missing", false);
    AddIndex(table, "good", "a", false);
    Creator->SetTableInfo(&table);
    try {
        Creator->CreateTable();
        FAIL() << "no error";
    } catch (const EPgError& e) {
        // The error comes back as EPgError and its message mentions the missing column.
        EXPECT_NE(e.Message().find("missing"), std::string::npos) << e.Message();
    }
    // The table survives the index failure, yet no index exists at all, so good never ran once bad
    // failed. The table has no key, so no key index is expected either.
    EXPECT_EQ(Dictionary->GetFieldNames(Schema, "partial"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Query("SELECT count(*) FROM pg_indexes WHERE schemaname = $1"), "0");
}

TEST_F(TableCreatorDbTest, FailingCreateTableRunsNoIndex) {
    // A table of the same name already exists, so the creator's CREATE TABLE fails.
    Pg().Exec("CREATE TABLE " + Pg().QuoteIdentifier(Schema) + ".taken (a int)");
    TTableInfo table = NewTable("taken");
    AddColumn(table, "a", "text");
    AddIndex(table, "i", "a", false);
    Creator->SetTableInfo(&table);
    EXPECT_THROW(Creator->CreateTable(), EPgError);
    // An index on the existing table's column a would have succeeded, so a count of zero shows no
    // index was attempted after the failure.
    EXPECT_EQ(Query("SELECT count(*) FROM pg_indexes WHERE schemaname = $1"), "0");
}

TEST_F(TableCreatorDbTest, TableFromInferredFieldTypes) {
    const struct {
        const char* Name;
        const char* DefaultText;
        const char* TextType;
    } cases[] = {
        {"built_in_types", "", "character varying(255)"},
        {"configured_text_type", "text", "text"},
    };
    for (const auto& c : cases) {
        const test::TScopedDefaultFieldType defaultText(c.DefaultText);
        TNameValueList source;
        source.SetValue("Name", "ftString");
        source.SetValue("Qty", "ftInteger");
        source.SetValue("Sold At", "ftDateTime");
        source.SetValue("Small", "ftSmallint");
        TTableCreateHelper helper;
        helper.SetColumns(source, "Postgres");

        // Each case gets its own creator on the fixture's executor.
        auto creator = TDBObjectFactory::CreateTableCreator("Postgres");
        creator->SetSqlExecutor(Executor.get());
        // The read-back below expects "Sales built_in_types" to end up as "sales_built_in_types",
        // with the space turned into an underscore and the case lowered.
        TTableInfo table = NewTable(creator->GetValidTableName(std::string("Sales ") + c.Name));
        for (const auto& [name, type] : helper.ColumnTypes) {
            // Field names go through the same cleaning, e.g. "Sold At" is read back as "sold_at".
            AddColumn(table, creator->GetValidFieldName(name), type);
        }
        creator->SetTableInfo(&table);
        ASSERT_TRUE(creator->CreateTable()) << c.Name;

        const TTableInfo read = Dictionary->GetTableInfo(Schema, AsciiLower(std::string("sales_") + c.Name));
        EXPECT_EQ(read.FieldNames, (std::vector<std::string>{"name", "qty", "sold_at", "small"})) << c.Name;
        // The dictionary reports varchar(255) as "character varying(255)". With the default set to
        // text, only Name changes, while Small stays varchar.
        EXPECT_EQ(read.FieldTypes.Value("name"), c.TextType) << c.Name;
        EXPECT_EQ(read.FieldTypes.Value("qty"), "integer") << c.Name;
        EXPECT_EQ(read.FieldTypes.Value("sold_at"), "timestamp without time zone") << c.Name;
        EXPECT_EQ(read.FieldTypes.Value("small"), "character varying(255)") << c.Name;
    }
}

} // namespace
} // namespace kestrin
