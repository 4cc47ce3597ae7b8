/*
 * Checks the SQL that TPostgresTableCreator writes for a table and the names it cleans and checks.
 * A TTableBuilder fills a TTableInfo column by column. Each statement test hands that info to the
 * creator with SetTableInfo, runs BuildSql, and only then reads CreateTableSql, IndexSqlList,
 * GetSql or FieldNames. BuildSql also writes back into the info it was given, as the NotNulls
 * checks show, so the builder must outlive the build. The naming tests call the GetValid and Check
 * name methods directly, with no table set.
 */
#include "ddl/DdlTestSupport.h"
#include "ddl/PostgresTableCreator.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <set>

namespace kestrin {
namespace {

using ::testing::MatchesRegex;

/// A table description built column by column.
struct TTableBuilder {
    // Per-name maps filled by Column and Index. Kinds is keyed by both column and index names, so
    // an index that shares a column's name overwrites that column's kind.
    TTableInfo Info;
    TTableBuilder(const std::string& schema, const std::string& table) {
        Info.SchemaName = schema;
        Info.TableName = table;
    }
    // Appends one column, and FieldNames order is the column order of the CREATE TABLE. Flags go
    // in as the text "-1" for true and "0" for false. An empty type takes the default type, and an
    // empty default writes no DEFAULT clause.
    TTableBuilder& Column(const std::string& name, const std::string& type, bool key = false,
                          const std::string& defaultValue = "", bool notNull = false) {
        Info.FieldNames.push_back(name);
        Info.FieldTypes.SetValue(name, type);
        Info.PrimaryKeys.SetValue(name, key ? "-1" : "0");
        Info.NotNulls.SetValue(name, notNull ? "-1" : "0");
        Info.Defaults.SetValue(name, defaultValue);
        Info.Kinds.SetValue(name, "No");
        return *this;
    }
    // Columns are one comma-separated text. Blanks after the commas are dropped when the statement
    // is written, so "a, b" gives ("a","b").
    TTableBuilder& Index(const std::string& name, const std::string& columns, bool unique = false) {
        Info.IndexColumns.SetValue(name, columns);
        Info.Kinds.SetValue(name, unique ? "UNIQUE" : "NON_UNIQUE");
        return *this;
    }
};

class PostgresTableCreatorTest : public ::testing::Test {
protected:
    // Declared before Creator so the empty configured default type is already in place when
    // Creator is constructed, and is removed only after Creator is destroyed. With it, DefaultType
    // is varchar(255).
    test::TScopedDefaultFieldType NoDefault{""};
    TPostgresTableCreator Creator;

    /// The statements for a table: CREATE TABLE, then the index statements.
    std::vector<std::string> Build(TTableBuilder& table) {
        // BuildSql works on this very Info: after it runs, key columns and single-column unique
        // index columns show "-1" in table.Info.NotNulls.
        Creator.SetTableInfo(&table.Info);
        Creator.BuildSql();
        std::vector<std::string> result{Creator.CreateTableSql()};
        result.insert(result.end(), Creator.IndexSqlList().begin(), Creator.IndexSqlList().end());
        return result;
    }
};

TEST_F(PostgresTableCreatorTest, CreatedByNameThroughTheRegistry) {
    // The name lookup below only succeeds once the Postgres classes are registered.
    RegisterPostgresDBClasses();
    auto creator = TDBObjectFactory::CreateTableCreator("Postgres");
    ASSERT_NE(dynamic_cast<TPostgresTableCreator*>(creator.get()), nullptr);
    EXPECT_EQ(creator->ClassName(), "TPostgresTableCreator");
    // 63 bounds field and index names and 255 bounds table names. NameLengths checks the same
    // limits through the cleaning and checking calls.
    EXPECT_EQ(creator->GetMaxFieldNameLength(), 63);
    EXPECT_EQ(creator->GetMaxTableNameLength(), 255);
}

TEST_F(PostgresTableCreatorTest, TypeListsAndSwitches) {
    // 31 types, with varchar(255) tenth (index 9). The switches below say Postgres gets defaults,
    // NOT NULL and index statements, but no auto-increment clause and no table options.
    ASSERT_EQ(Creator.DataTypes().size(), 31u);
    EXPECT_EQ(Creator.DataTypes().front(), "smallint");
    EXPECT_EQ(Creator.DataTypes()[9], "varchar(255)");
    EXPECT_EQ(Creator.DataTypes().back(), "macaddr");
    EXPECT_EQ(Creator.NonKeyTypes(), (std::vector<std::string>{"text", "bytea", "bit varying(n)"}));
    EXPECT_EQ(Creator.TypeModes(), (std::vector<std::string>{"varchar(255)", "text"}));
    EXPECT_EQ(Creator.DefaultType(), "varchar(255)");
    EXPECT_FALSE(Creator.IndexNamesPerTable());
    EXPECT_FALSE(Creator.SupportsAutoIncrement());
    EXPECT_TRUE(Creator.SupportsDefaultValue());
    EXPECT_TRUE(Creator.SupportsNotNull());
    EXPECT_TRUE(Creator.SupportsIndexes());
    EXPECT_EQ(Creator.GetAutoIncrementClause(), "");
    EXPECT_EQ(Creator.GetTableOptions(), "");
}

TEST_F(PostgresTableCreatorTest, ConfiguredDefaultTextTypeReplacesDefaultTypeOnly) {
    const test::TScopedDefaultFieldType text("text");
    // Built after the scoped setting, so it is constructed with text as the configured default.
    TPostgresTableCreator creator;
    EXPECT_EQ(creator.DefaultType(), "text");
    EXPECT_EQ(creator.TypeModes(), (std::vector<std::string>{"varchar(255)", "text"}));

    TTableBuilder table("", "t");
    table.Column("a", "");
    creator.SetTableInfo(&table.Info);
    creator.BuildSql();
    // The empty type of "a" takes the default type. With no schema only the quoted table name is
    // written, and the last column line ends with CRLF and no comma.
    EXPECT_EQ(creator.CreateTableSql(), "create table \"t\" (\r\n\"a\" text\r\n)");
}

TEST_F(PostgresTableCreatorTest, OrdersExampleWithPrimaryKey) {
    TTableBuilder table("public", "orders");
    // The key column gets " not null " with blanks on both sides before its comma. The key becomes
    // a constraint line named pk_<table> after the columns.
    table.Column("id", "integer", true).Column("note", "text");
    EXPECT_EQ(Build(table), (std::vector<std::string>{"create table \"public\".\"orders\" (\r\n"
                                                      "\"id\" integer not null ,\r\n"
                                                      "\"note\" text,\r\n"
                                                      "CONSTRAINT pk_orders PRIMARY KEY(\"id\")\r\n"
                                                      ")"}));
    // GetSql is every statement followed by CRLF; here there is just the one CREATE TABLE.
    EXPECT_EQ(Creator.GetSql(), Creator.CreateTableSql() + "\r\n");
    // BuildSql set the key column's NotNulls to "-1", and the plain column keeps "0".
    EXPECT_EQ(table.Info.NotNulls.Value("id"), "-1");
    EXPECT_EQ(table.Info.NotNulls.Value("note"), "0");
}

TEST_F(PostgresTableCreatorTest, StatementTexts) {
    // A key constraint is named pk_ plus the table name with blanks dropped and dashes made
    // underscores, so "Sales Data-2" gives pk_SalesData_2; it is quoted when other characters
    // remain. A double quote inside a name is doubled. Defaults are trimmed and quoted, with their
    // quotes doubled, and a backslash turns the literal into E'...' with doubled backslashes.
    // Lowercase date and timestamp with time zone columns get now() whatever the default, while
    // type DATE keeps '2020-01-01'. A type containing primary key drops the constraint line. An
    // index over a key column writes nothing.
    const struct {
        const char* Name;
        TTableBuilder Table;
        std::vector<std::string> Expected;
    } cases[] = {
        {"no_key_last_line_without_comma",
         TTableBuilder("", "plain").Column("a", "integer").Column("b", ""),
         {"create table \"plain\" (\r\n\"a\" integer,\r\n\"b\" varchar(255)\r\n)"}},
        {"composite_key_and_name_with_blank_and_dash",
         TTableBuilder("s", "Sales Data-2").Column("No", "integer", true).Column("region", "text", true),
         {"create table \"s\".\"Sales Data-2\" (\r\n\"No\" integer not null ,\r\n\"region\" text not null "
          ",\r\n"
          "CONSTRAINT pk_SalesData_2 PRIMARY KEY(\"No\",\"region\")\r\n)"}},
        {"defaults",
         TTableBuilder("", "d")
             .Column("day", "date", false, "2020-01-01")
             .Column("at", "timestamp with time zone", false, "yesterday")
             .Column("v", "varchar(255)", false, " x ")
             .Column("q", "text", false, "it's")
             .Column("n", "integer", false, "5", true)
             .Column("upper", "DATE", false, "2020-01-01"),
         {"create table \"d\" (\r\n"
          "\"day\" date DEFAULT now() ,\r\n"
          "\"at\" timestamp with time zone DEFAULT now() ,\r\n"
          "\"v\" varchar(255) DEFAULT 'x' ,\r\n"
          "\"q\" text DEFAULT 'it''s' ,\r\n"
          "\"n\" integer DEFAULT '5'  not null ,\r\n"
          "\"upper\" DATE DEFAULT '2020-01-01' \r\n)"}},
        {"default_with_backslash_is_an_escape_string",
         TTableBuilder("", "b").Column("p", "text", false, "C:\\dir\\'x"),
         {"create table \"b\" (\r\n\"p\" text DEFAULT E'C:\\\\dir\\\\''x' \r\n)"}},
        {"names_that_need_quoting_cannot_end_the_quotes",
         TTableBuilder("my schema", "x\"; drop table y; --")
             .Column("a\"b", "integer", true)
             .Index("i;x", "a\"b"),
         {"create table \"my schema\".\"x\"\"; drop table y; --\" (\r\n\"a\"\"b\" integer not null ,\r\n"
          "CONSTRAINT \"pk_x\"\";droptabley;__\" PRIMARY KEY(\"a\"\"b\")\r\n)"}},
        {"name_reading_primary_key_keeps_the_key",
         TTableBuilder("", "k")
             .Column("primary key", "integer", true)
             .Column("c", "text", false, "PRIMARY KEY"),
         {"create table \"k\" (\r\n\"primary key\" integer not null ,\r\n\"c\" text DEFAULT 'PRIMARY KEY' "
          ",\r\n"
          "CONSTRAINT pk_k PRIMARY KEY(\"primary key\")\r\n)"}},
        {"key_written_in_the_type_replaces_the_constraint",
         TTableBuilder("", "k").Column("id", "serial primary key", true).Column("c", "text"),
         {"create table \"k\" (\r\n\"id\" serial primary key not null ,\r\n\"c\" text\r\n)"}},
        {"caller_not_null_kept",
         TTableBuilder("", "n").Column("a", "integer", false, "", true).Column("b", "integer"),
         {"create table \"n\" (\r\n\"a\" integer not null ,\r\n\"b\" integer\r\n)"}},
    };
    // Each case is copied because Build takes a non-const builder and cases is const; BuildSql
    // writes into that copy.
    for (auto c : cases) {
        EXPECT_EQ(Build(c.Table), c.Expected) << c.Name;
    }
}

// Names are compared without regard to case, so the second and third spellings of amount get _2
// and _3. The 70-character name is cut to 63. The 64-character one also cuts to 63 and clashes
// with it, so it is cut to 61 and given _2, which keeps it at 63.
TEST_F(PostgresTableCreatorTest, ColumnNamesCutAndMadeUnique) {
    const std::string long70(70, 'c');
    const std::string long63(63, 'c');
    TTableBuilder table("", "t");
    table.Column("Amount", "numeric").Column("amount", "numeric").Column("AMOUNT", "numeric");
    table.Column(long70, "text").Column(long63 + "x", "text");
    Build(table);
    EXPECT_EQ(Creator.FieldNames(), (std::vector<std::string>{"Amount", "amount_2", "AMOUNT_3", long63,
                                                              std::string(61, 'c') + "_2"}));
    EXPECT_NE(Creator.CreateTableSql().find("\"amount_2\" numeric,\r\n"), std::string::npos);
    EXPECT_NE(Creator.CreateTableSql().find("\"" + long63 + "\" text,\r\n"), std::string::npos);
}

// Index names get _<table> unless they already end with the table name in any case. Blanks are
// removed and dots made underscores. A name cut to the 63 limit keeps no suffix, so 70 i's give
// 63. Indexes whose columns include a key column, unique or not, are left out, which leaves only
// u_ab in that case.
TEST_F(PostgresTableCreatorTest, IndexStatements) {
    const struct {
        const char* Name;
        TTableBuilder Table;
        std::vector<std::string> Indexes;
    } cases[] = {
        {"name_gets_table_suffix",
         TTableBuilder("public", "orders")
             .Column("id", "integer", true)
             .Column("note", "text")
             .Index("idx", "note"),
         {"create index idx_orders on \"public\".\"orders\" (\"note\")"}},
        {"name_ending_with_table_kept",
         TTableBuilder("", "orders").Column("id", "integer").Index("idx_ORDERS", "id"),
         {"create index idx_ORDERS on \"orders\" (\"id\")"}},
        {"unique_on_key_column_skipped",
         TTableBuilder("", "orders")
             .Column("id", "integer", true)
             .Column("a", "text")
             .Column("b", "text")
             .Index("u_id", "id", true)
             .Index("u_ab", "a, b", true)
             .Index("mixed", "a,id"),
         {"create unique index u_ab_orders on \"orders\" (\"a\",\"b\")"}},
        {"blanks_removed_dots_replaced",
         TTableBuilder("", "orders").Column("a", "text").Index("my idx.v2", "a"),
         {"create index myidx_v2_orders on \"orders\" (\"a\")"}},
        {"long_name_cut_to_63",
         TTableBuilder("", "orders").Column("a", "text").Index(std::string(70, 'i'), "a"),
         {"create index " + std::string(63, 'i') + " on \"orders\" (\"a\")"}},
    };
    for (auto c : cases) {
        std::vector<std::string> statements = Build(c.Table);
        // Drops the CREATE TABLE statement so that only index statements are compared.
        statements.erase(statements.begin());
        EXPECT_EQ(statements, c.Indexes) << c.Name;
    }
}

// A unique index on one column makes that column not null, both in the CREATE TABLE and in
// Info.NotNulls. The two-column unique index changes neither a nor b. Index statements follow in
// the order the indexes were added.
TEST_F(PostgresTableCreatorTest, UniqueSingleColumnIndexMakesItsColumnNotNull) {
    TTableBuilder table("", "orders");
    table.Column("code", "text").Column("a", "text").Column("b", "text");
    table.Index("u_code", "code", true).Index("u_ab", "a,b", true).Index("i_b", "b");
    Build(table);
    EXPECT_EQ(Creator.CreateTableSql(),
              "create table \"orders\" (\r\n\"code\" text not null ,\r\n\"a\" text,\r\n\"b\" text\r\n)");
    EXPECT_EQ(table.Info.NotNulls.Value("code"), "-1");
    EXPECT_EQ(table.Info.NotNulls.Value("a"), "0");
    EXPECT_EQ(Creator.GetSql(), Creator.CreateTableSql() + "\r\n" +
                                    "create unique index u_code_orders on \"orders\" (\"code\")\r\n" +
                                    "create unique index u_ab_orders on \"orders\" (\"a\",\"b\")\r\n" +
                                    "create index i_b_orders on \"orders\" (\"b\")\r\n");
}

// "x.y" becomes x_y_orders and "u" becomes u_orders. "x_y" and "u_orders" then clash with those
// names and come out as x_y_ord_ and u_ord_ followed by one or two random digits. "x y" becomes
// xy_orders, which is free.
TEST_F(PostgresTableCreatorTest, DuplicateIndexNamesGetARandomSuffix) {
    TTableBuilder table("", "orders");
    table.Column("a", "text").Column("b", "text");
    table.Index("x.y", "a").Index("x_y", "b").Index("x y", "a,b").Index("u", "a").Index("u_orders", "b");
    const auto statements = Build(table);
    ASSERT_EQ(statements.size(), 6u);
    EXPECT_EQ(statements[1], "create index x_y_orders on \"orders\" (\"a\")");
    EXPECT_THAT(statements[2], MatchesRegex("create index x_y_ord_[0-9]{1,2} on \"orders\" \\(\"b\"\\)"));
    EXPECT_THAT(statements[3], MatchesRegex("create index xy_orders on \"orders\" \\(\"a\",\"b\"\\)"));
    EXPECT_EQ(statements[4], "create index u_orders on \"orders\" (\"a\")");
    EXPECT_THAT(statements[5], MatchesRegex("create index u_ord_[0-9]{1,2} on \"orders\" \\(\"b\"\\)"));
}

// Two random digits give at most 100 suffixes, fewer than the 149 clashes here. The test only
// needs the build to end with 150 distinct names, one of them idx_t.
TEST_F(PostgresTableCreatorTest, MoreDuplicateIndexNamesThanRandomSuffixesStillFinish) {
    TTableBuilder table("", "t");
    table.Column("a", "text");
    // 150 index names that differ only in blanks, all made into idx_t.
    for (std::size_t blanks = 0; blanks < 150; ++blanks) {
        table.Index("i" + std::string(blanks, ' ') + "dx", "a");
    }
    const auto statements = Build(table);
    ASSERT_EQ(statements.size(), 151u);
    std::set<std::string> names;
    for (std::size_t i = 1; i < statements.size(); ++i) {
        // "create index " is 13 characters, so the name runs from position 13 to the next blank.
        names.insert(statements[i].substr(13, statements[i].find(' ', 13) - 13));
    }
    EXPECT_EQ(names.size(), 150u);
    EXPECT_TRUE(names.contains("idx_t"));
}

TEST_F(PostgresTableCreatorTest, ColumnTypeCannotEndTheStatement) {
    for (const char* type : {"integer); drop table x; --", "integer -- x", "int /* x */"}) {
        TTableBuilder table("", "t");
        table.Column("a", type);
        Creator.SetTableInfo(&table.Info);
        try {
            Creator.BuildSql();
            ADD_FAILURE() << type;
        } catch (const ETableCreatorError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid Data Type: ") + type);
        }
    }
}

// Both cleaners lowercase ASCII letters, turn separators, blanks, line-break tags and full-width
// parentheses into single underscores, and drop quotes, brackets and other symbols, keeping
// non-ASCII bytes. Only the field cleaner drops a dotted parent, and only when the parent is the
// child plus "s" in the same case, as in items.item or Orders.Order. Items.item therefore keeps
// its parent.
TEST_F(PostgresTableCreatorTest, CleanedNames) {
    const struct {
        const char* Name;
        const char* Input;
        const char* Table;
        const char* Field;
    } cases[] = {
        {"example_file_name", "Sales Data (2024).csv", "sales_data_2024_csv", "sales_data_2024_csv"},
        {"line_break_tag", "Line<br/>Two", "line_two", "line_two"},
        {"short_line_break_tag", " Line<br>Two ", "line_two", "line_two"},
        {"plural_parent", "items.item", "items_item", "item"},
        {"compound_parent", "Customer.Name", "customer_name", "customer_name"},
        {"nested_plural_parent", "Orders.Order.Id", "orders_order_id", "order_id"},
        {"dashed_parent", "order-item.item_id", "order_item_item_id", "order_item_id"},
        {"plural_case_counts", "Items.item", "items_item", "items_item"},
        {"quotes_and_brackets_removed", "\"Quoted\" [Name]", "quoted_name", "quoted_name"},
        {"invalid_chars_removed", "Price $#'(net)", "price_net", "price_net"},
        {"every_separator", "a|b/c,d;e:f-g+h\ti", "a_b_c_d_e_f_g_h_i", "a_b_c_d_e_f_g_h_i"},
        {"full_width_parentheses",
         "A\xEF\xBC\x88"
         "B\xEF\xBC\x89",
         "a_b_", "a_b_"},
        {"non_ascii_kept",
         "Stra\xC3\x9F"
         "e",
         "stra\xC3\x9F"
         "e",
         "stra\xC3\x9F"
         "e"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Creator.GetValidTableName(c.Input), c.Table) << c.Name;
        EXPECT_EQ(Creator.GetValidFieldName(c.Input), c.Field) << c.Name;
    }
}

// Limits count characters, not bytes. 69 N plus the two-byte é is 70 characters: kept whole as a
// table name, but cut to 63 n as a field name. 62 a plus é é cuts to 62 a plus one é, which is 63
// characters in 64 bytes.
TEST_F(PostgresTableCreatorTest, NameLengths) {
    const std::string name70 = std::string(69, 'N') + "\xC3\xA9";
    EXPECT_EQ(Creator.GetValidTableName(name70), std::string(69, 'n') + "\xC3\xA9");
    EXPECT_EQ(Creator.GetValidFieldName(name70), std::string(63, 'n'));
    EXPECT_EQ(Creator.GetValidFieldName(std::string(62, 'a') + "\xC3\xA9\xC3\xA9"),
              std::string(62, 'a') + "\xC3\xA9");
    EXPECT_EQ(Creator.GetValidTableName(std::string(300, 'a')), std::string(255, 'a'));
    EXPECT_EQ(Creator.CheckTableName(name70), "");
    EXPECT_EQ(Creator.CheckTableName(std::string(256, 'a')), "Table Name length can not > 255.");
    EXPECT_EQ(Creator.CheckFieldName(std::string(63, 'a')), "");
    EXPECT_EQ(Creator.CheckFieldName(name70), "Field Name length can not > 63.");
    EXPECT_EQ(Creator.CheckIndexName(std::string(64, 'a')), "Index Name length can not > 63.");
}

// Check messages list each offending character once, in the checker's own order rather than the
// name's, each followed by a blank. Quotes, brackets and full-width parentheses pass the check,
// and <br/> is reported along with its slash.
TEST_F(PostgresTableCreatorTest, NameCheckMessages) {
    const struct {
        const char* Name;
        const char* Input;
        const char* Table;
    } cases[] = {
        {"acceptable", "order_items2", ""},
        {"quotes_and_full_width_not_reported", "\"x\"[y]\xEF\xBC\x88", ""},
        {"blank", "a b", "Table Name can not contain char \"    \"."},
        {"list_order_not_name_order", "a-b(c)", "Table Name can not contain char \" ( ) -  \"."},
        {"tag_and_its_slash", "Line<br/>Two", "Table Name can not contain char \" <br/> /  \"."},
        {"each_char_once", "a$$b..c", "Table Name can not contain char \" $ .  \"."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Creator.CheckTableName(c.Input), c.Table) << c.Name;
    }
    // Field and index checks give the same message with their own label.
    EXPECT_EQ(Creator.CheckFieldName("a#b"), "Field Name can not contain char \" #  \".");
    EXPECT_EQ(Creator.CheckIndexName("a+b"), "Index Name can not contain char \" +  \".");
}

} // namespace
} // namespace kestrin
