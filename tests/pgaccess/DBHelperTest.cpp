/*
 * Tests the SQL dialect helpers and the DBUtil text functions without a database, always comparing
 * exact strings. TPostgresDBHelper is checked for quoting, escaping, limits and upsert text, and
 * the TDBHelper base defaults through a small subclass. The DBUtil functions cover parameter
 * names, null and empty markers, date macros and elapsed-time formatting. Any change to spacing,
 * quoting or line ends in these functions fails here.
 */
#include "pgaccess/DBUtil.h"
#include "pgaccess/PostgresDBHelper.h"

#include <ctime>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

// A name already fully quoted, with its inner quotes doubled, stays as it is, even as a dotted
// pair. Anything else is wrapped, with each quote doubled: "half gets its one quote doubled inside
// new outer quotes.
TEST(PostgresDBHelperTest, QuoteNameKeepsEveryNameInsideItsQuotes) {
    const TPostgresDBHelper helper;
    const struct {
        const char* Name;
        const char* Quoted;
    } cases[] = {
        {"orders", "\"orders\""},
        {"Order Date", "\"Order Date\""},
        // Already quoted names, alone or qualified, stay as they are.
        {"\"Orders\"", "\"Orders\""},
        {"\"a\"\"b\"", "\"a\"\"b\""},
        {"\"public\".\"orders\"", "\"public\".\"orders\""},
        // Any other double quote is doubled: the name cannot end its quoting early.
        {"x\"; drop table t; --", "\"x\"\"; drop table t; --\""},
        {"\"half", "\"\"\"half\""},
        {"a\"", "\"a\"\"\""},
        {"\"\"", "\"\"\"\"\"\""},
        {"\"a\"b\"", "\"\"\"a\"\"b\"\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helper.QuoteName(c.Name), c.Quoted) << c.Name;
    }
    // UnquoteName strips one pair of outer quotes and undoes the doubling, but leaves a qualified
    // name untouched.
    EXPECT_EQ(UnquoteName("\"a\"\"b\""), "a\"b");
    EXPECT_EQ(UnquoteName("plain"), "plain");
    EXPECT_EQ(UnquoteName("\"s\".\"t\""), "\"s\".\"t\"");
}

TEST(PostgresDBHelperTest, DialectAnswers) {
    const TPostgresDBHelper helper;
    // Each single quote is doubled for use inside a SQL string literal.
    EXPECT_EQ(helper.EscapeString("O'Brien"), "O''Brien");
    EXPECT_EQ(helper.EscapeString("''"), "''''");
    EXPECT_EQ(helper.AddLimit("select * from t", 100), "select * from t limit 100");
    // PostgreSQL reports no transaction use, while the base default checked in BaseDialect is
    // true.
    EXPECT_FALSE(helper.UseTransaction());
    EXPECT_EQ(helper.GetCommitCount(), 1000);
    // The placeholder is the parameter name after a colon, whatever type is given.
    EXPECT_EQ(helper.GetParamExpr("p_a_0", "integer"), ":p_a_0");
    EXPECT_EQ(helper.GetLobParamExpr("p_b_0", "bytea"), ":p_b_0");
    EXPECT_EQ(helper.GetDateKeyword(), "");
    EXPECT_TRUE(helper.HasStringToDateFunction());
    EXPECT_EQ(helper.GetStringToDateFunction(11), "to_timestamp");
    EXPECT_EQ(helper.GetTestSql(), "select now()");
    EXPECT_EQ(helper.GetBlobTypeName(), "BYTEA");
    EXPECT_EQ(helper.GetClobTypeName(), "TEXT");
    EXPECT_EQ(helper.QuoteTableName("t"), "\"t\"");
    EXPECT_EQ(helper.QuoteFieldName("f"), "\"f\"");
    EXPECT_TRUE(helper.CanGetRecordCount(nullptr, "select 1"));
    // Both parts are trimmed, and a blank schema is left out.
    EXPECT_EQ(helper.GetFullTableName(" public ", " orders "), "\"public\".\"orders\"");
    EXPECT_EQ(helper.GetFullTableName("  ", "orders"), "\"orders\"");
    EXPECT_EQ(helper.GetQuotedNameList({"a", "B c", "d\"e"}), "\"a\",\"B c\",\"d\"\"e\"");
}

// A dialect that claims a conversion function but names none.
class TForgetfulHelper : public TDBHelper {
public:
    // Returns an empty statement, which BaseDialect never asks for.
    std::string GetUpsertSql(const std::string&, const std::string&, const std::vector<std::string>&,
                             const std::vector<std::string>&, const std::string&) const override {
        return {};
    }
    // Claims a date conversion but leaves GetStringToDateFunction to the base, which throws.
    bool HasStringToDateFunction() const override { return true; }
};

TEST(DBHelperTest, BaseDialect) {
    const TForgetfulHelper helper;
    // The base quotes nothing, AddLimit leaves the text unchanged and the full name joins with a
    // bare dot.
    EXPECT_EQ(helper.QuoteName("a\"b"), "a\"b");
    EXPECT_TRUE(helper.UseTransaction());
    EXPECT_EQ(helper.AddLimit("select 1", 5), "select 1");
    EXPECT_EQ(helper.GetBlobTypeName(), "BLOB");
    EXPECT_EQ(helper.GetFullTableName("s", "t"), "s.t");
    try {
        helper.GetStringToDateFunction(11);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        // The message carries the runtime class name, TForgetfulHelper, not the base's.
        EXPECT_STREQ(e.what(), "Class: TForgetfulHelper Should implement GetStringToDateFunction");
    }
}

TEST(PostgresDBHelperTest, UpsertStatementText) {
    const TPostgresDBHelper helper;
    // The upsert is a WITH clause that updates the row matched by the key and inserts only when
    // that update returned nothing, with the two parts joined by CRLF. Values are pasted as given,
    // so placeholders and literals both work.
    EXPECT_EQ(
        helper.GetUpsertSql("public", "orders", {"id", "Name", "qty"}, {":p_id_0", ":p_Name_0", ":p_qty_0"},
                            "id"),
        "WITH upsert AS (UPDATE \"public\".\"orders\" SET \"Name\"=:p_Name_0,\"qty\"=:p_qty_0 WHERE "
        "\"id\"=:p_id_0 RETURNING *)\r\nINSERT INTO \"public\".\"orders\" (\"id\",\"Name\",\"qty\") SELECT "
        ":p_id_0,:p_Name_0,:p_qty_0 WHERE NOT EXISTS (SELECT * FROM upsert)");
    // Key last: no trailing comma in the SET list.
    EXPECT_EQ(helper.GetUpsertSql("", "t", {"a", "b", "k"}, {"1", "'x'", "7"}, "k"),
              "WITH upsert AS (UPDATE \"t\" SET \"a\"=1,\"b\"='x' WHERE \"k\"=7 RETURNING *)\r\n"
              "INSERT INTO \"t\" (\"a\",\"b\",\"k\") SELECT 1,'x',7 WHERE NOT EXISTS (SELECT * FROM upsert)");
    // Key as the only column: the SET list must not be empty.
    EXPECT_EQ(helper.GetUpsertSql("", "t", {"k"}, {"7"}, "k"),
              "WITH upsert AS (UPDATE \"t\" SET \"k\"=7 WHERE \"k\"=7 RETURNING *)\r\n"
              "INSERT INTO \"t\" (\"k\") SELECT 7 WHERE NOT EXISTS (SELECT * FROM upsert)");
    // A key not among the fields throws std::out_of_range.
    EXPECT_THROW(helper.GetUpsertSql("", "t", {"a"}, {"1"}, "missing"), std::out_of_range);
}

// MakeParamName keeps ASCII letters, digits and "_", turns each other character into "_" and drops
// CR and LF. It stops at the first slash, cuts the name to 26 and wraps it as p_..._0. So "Order
// Date" gives p_Order_Date_0 and "km/h" gives p_km_0.
TEST(DBUtilTest, ParamNames) {
    const struct {
        const char* Field;
        const char* Param;
    } cases[] = {
        {"Order Date", "p_Order_Date_0"},
        {"a.b-c:d\"e\\f?g|h`i~j!k@l#m$n%o^p&q*r(s)t[u]v<w>x'y", "p_a_b_c_d_e_f_g_h_i_j_k_l_m__0"},
        {"line\r\nbreak", "p_linebreak_0"},
        {"km/h", "p_km_0"},
        {"/lead", "p__0"},
        {"exactly_twenty_six_chars_x", "p_exactly_twenty_six_chars_x_0"},
        {"a_much_longer_column_name_than_allowed", "p_a_much_longer_column_name__0"},
        {"", "p__0"},
        // Only ASCII letters, digits and "_" reach a placeholder name.
        {"a,b;c=d+e{f}g\th'i", "p_a_b_c_d_e_f_g_h_i_0"},
        {"Stra\xC3\x9F"
         "e \xE2\x82\xAC",
         "p_Stra_e___0"}, // one "_" per character, not per byte
        // Thirty letters, cut after 26 like any other name.
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"
         "\xC3\xA4\xC3\xA4\xC3\xA4"
         "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"
         "\xC3\xA4\xC3\xA4\xC3\xA4",
         "p____________________________0"},
        {"bad\xFFutf", "p_bad_utf_0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeParamName(c.Field), c.Param) << c.Field;
    }
}

TEST(DBUtilTest, NullAndEmptyTexts) {
    // The null markers are exact: only lower-case null and (null), with no trimming.
    EXPECT_TRUE(IsNullText("null"));
    EXPECT_TRUE(IsNullText("(null)"));
    EXPECT_FALSE(IsNullText("NULL"));
    EXPECT_FALSE(IsNullText(" null"));
    for (const char* text : {"", "-", "--", "N/A", "n/a", "N/a"}) {
        EXPECT_TRUE(IsEmptyValueText(text)) << text;
    }
    for (const char* text : {" ", "---", "NA", "0"}) {
        EXPECT_FALSE(IsEmptyValueText(text)) << text;
    }
    // The test is on the word "varchar", not on the type it stands for.
    EXPECT_FALSE(IsVarcharWithLength("character varying(50)"));
    EXPECT_TRUE(IsVarcharWithLength("varchar(10)"));
    EXPECT_FALSE(IsVarcharWithLength("varchar"));
    EXPECT_FALSE(IsVarcharWithLength("char(10)"));
}

TEST(DBUtilTest, DateMacros) {
    // Names without a known #...# macro come back unchanged.
    EXPECT_EQ(ExpandDateMacros("plain_name.csv"), "plain_name.csv");
    EXPECT_EQ(ExpandDateMacros("#unknown#"), "#unknown#");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string expanded = ExpandDateMacros("f_#YYYY#-#mm#-#Dd#_#hh##MI##ss#.csv");
    // The date part does not change within the test, short of midnight.
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    // Only the length is checked against a sample, since the time moves, while the date at offset
    // 2 must be today's.
    ASSERT_EQ(expanded.size(), std::string("f_2024-01-02_030405.csv").size()) << expanded;
    EXPECT_EQ(expanded.substr(2, 10), date);
    EXPECT_EQ(expanded.find('#'), std::string::npos);
}

TEST(DBUtilTest, ElapsedAndRemaining) {
    // FormatElapsed takes milliseconds and rounds to the nearest second: 1499 gives 1 and 59600
    // rounds up to a minute, and hours go past 24. EstimateRemaining(25, 100, 10) scales 10 for 25
    // done to the 75 left, giving 30, and zero done or zero total gives 0.
    EXPECT_EQ(FormatElapsed(0), "00:00:00");
    EXPECT_EQ(FormatElapsed(1499), "00:00:01");
    EXPECT_EQ(FormatElapsed(61500), "00:01:02");
    EXPECT_EQ(FormatElapsed(59600), "00:01:00");
    EXPECT_EQ(FormatElapsed(3600000LL * 26 + 5000), "26:00:05");
    EXPECT_DOUBLE_EQ(EstimateRemaining(25, 100, 10), 30);
    EXPECT_DOUBLE_EQ(EstimateRemaining(0, 100, 10), 0);
    EXPECT_DOUBLE_EQ(EstimateRemaining(5, 0, 10), 0);
}

} // namespace
} // namespace kestrin
