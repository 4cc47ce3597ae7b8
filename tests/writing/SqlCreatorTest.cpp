/*
 * Tests how TSqlCreator turns a table struct into statement texts, parameter names and placeholder
 * expressions, and how it renders or stages one source value for a column, along with the SQL text
 * helpers. SetTableStruct hands over the struct, and PrepareColumns builds the per-column names,
 * expressions and column classes. RenderValue then replaces one column's expression inside a
 * statement with a literal, and StageValueInto fills a TStagedValue. A number column keeps the
 * shape of its first number, so the order of values matters.
 */
#include "writing/SqlCreator.h"

#include "writing/CopyExecutor.h"
#include "writing/SqlText.h"
#include "writing/WritingTestSupport.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

using test::MakeStruct;
using test::TTestColumn;

constexpr const char* kFormat = "YYYY-MM-DD HH24:MI:SS";

// Integer, text and formatted timestamp columns, with id as the update key.
std::unique_ptr<TDBTableStruct> Orders(const std::string& mode = "Append") {
    auto s = MakeStruct("public", "orders",
                        {{"id", "integer", TFieldType::ftInteger, ""},
                         {"note", "text", TFieldType::ftString, ""},
                         {"created", "timestamp without time zone", TFieldType::ftDateTime, kFormat}},
                        mode);
    s->UpdateKey = "id";
    return s;
}

// ImportMode is changed after SetTableStruct and GetWriteSql follows it, so the creator reads the
// struct's current state. Update sets every column but the key, and Upsert updates in a CTE and
// inserts only when that returned no row.
TEST(SqlCreatorTest, StatementTextsByteForByte) {
    auto s = Orders();
    TSqlCreator creator;
    creator.SetTableStruct(*s);
    // The value and template get '+00 ' and TZH in front and are read at time zone UTC.
    const std::string created =
        "(to_timestamp('+00 ' || :p_created_0, 'TZH YYYY-MM-DD HH24:MI:SS') at time zone 'UTC')";
    const std::string values = "(:p_id_0,:p_note_0," + created + ") ";
    EXPECT_EQ(creator.GetWriteSql(),
              "insert into \"public\".\"orders\" (\"id\",\"note\",\"created\") \r\n  values " + values);
    EXPECT_EQ(creator.GetPlainInsertSql(), "insert into \"public\".\"orders\" (\"id\",\"note\",\"created\") "
                                           "\r\n  values (:p_id_0,:p_note_0,:p_created_0) ");
    EXPECT_EQ(creator.GetTruncateSql(), "truncate table \"public\".\"orders\"");
    EXPECT_EQ(creator.GetDeleteSql(), "delete from \"public\".\"orders\"");
    const std::string update = "update \"public\".\"orders\" set \"note\"=:p_note_0,\"created\"=" + created +
                               "\r\nwhere \"id\"=:p_id_0 ";
    EXPECT_EQ(creator.GetUpdateSql(), update);
    s->ImportMode = "Update";
    EXPECT_EQ(creator.GetWriteSql(), update);
    s->ImportMode = "Upsert";
    EXPECT_EQ(creator.GetWriteSql(),
              "WITH upsert AS (UPDATE \"public\".\"orders\" SET \"note\"=:p_note_0,\"created\"=" + created +
                  " WHERE \"id\"=:p_id_0 RETURNING *)\r\nINSERT INTO \"public\".\"orders\" "
                  "(\"id\",\"note\",\"created\") SELECT :p_id_0,:p_note_0," +
                  created + " WHERE NOT EXISTS (SELECT * FROM upsert)");
    s->ImportMode = "Replace";
    EXPECT_EQ(creator.GetWriteSql(), creator.GetInsertSql());
}

// A key naming no mapped field, or an empty key, makes GetWriteSql throw invalid_argument naming
// the key; ID still finds id, so the match ignores case.
TEST(SqlCreatorTest, UpdateWithoutItsKeyIsRefused) {
    auto s = Orders("Update");
    TSqlCreator creator;
    creator.SetTableStruct(*s);
    for (const std::string key : {"nothing", ""}) {
        s->UpdateKey = key;
        try {
            creator.GetWriteSql();
            FAIL() << "key '" << key << "' accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), "Update key not found in the mapped fields: " + key);
        }
    }
    s->UpdateKey = "ID";
    EXPECT_NE(creator.GetWriteSql().find("where \"id\"=:p_id_0 "), std::string::npos);
}

// Space, hyphen and dot become '_', so three names meet as p_a_b_0, and each clash appends _001 to
// the name it clashed with. The long names stay at 30 characters: p_ + 26 x + _0, then p_ + 24 x +
// _001 and _002.
TEST(SqlCreatorTest, ParameterNamesStayUnique) {
    const std::string longName(40, 'x');
    auto s = MakeStruct("public", "t",
                        {{"a b", "text"},
                         {"a-b", "text"},
                         {"a.b", "text"},
                         {longName, "text"},
                         {longName + "y", "text"},
                         {longName + "z", "text"}});
    TSqlCreator creator;
    creator.SetTableStruct(*s);
    creator.PrepareColumns();
    const std::string stem = "p_" + std::string(24, 'x');
    EXPECT_EQ(creator.ParamNames(),
              (std::vector<std::string>{"p_a_b_0", "p_a_b_0_001", "p_a_b_0_001_001",
                                        "p_" + std::string(26, 'x') + "_0", stem + "_001", stem + "_002"}));
}

/// The expected outcome of a value that must be refused.
const std::string kRejected = "<rejected>";

// Column index, source value, and the literal expected in place of the column's expression, or
// kRejected when invalid_argument is expected.
struct TRenderCase {
    std::size_t Column;
    std::string Value;
    std::string Expected;
};

TEST(SqlCreatorTest, RenderValueCases) {
    auto s = MakeStruct("public", "t",
                        {{"id", "integer", TFieldType::ftInteger, ""},
                         {"note", "text", TFieldType::ftString, ""},
                         {"created", "timestamp", TFieldType::ftDateTime, kFormat},
                         {"flag", "boolean", TFieldType::ftBoolean, ""},
                         {"plain", "timestamp", TFieldType::ftDateTime, "auto detect"},
                         {"amount", "numeric", TFieldType::ftFloat, ""}});
    TSqlCreator creator;
    creator.SetTableStruct(*s);
    creator.PrepareColumns();
    // Integers drop thousands commas, read parentheses as minus, unwrap NumberInt, accept 2.00 but
    // refuse 1.5. In text, only lowercase null and (null) give null, and a backslash makes an E
    // string. Date blanks, N/A and NULL give null, and auto detect takes a plain literal.
    const std::vector<TRenderCase> cases = {
        {0, "1,234", "1234"},
        {0, "(12)", "-12"},
        {0, "NumberInt(42)", "42"},
        {0, "n/a", "null"},
        {0, "NaN", "null"},
        {0, "-", "null"},
        {0, "", "null"},
        {0, "1); drop table t; --", kRejected},
        {0, "abc(12)", kRejected},
        {0, "1.5", kRejected},
        {0, "2.00", "2"},
        {1, "O'Brien", "'O''Brien'"},
        {1, "null", "null"},
        {1, "NULL", "'NULL'"},
        {1, "(null)", "null"},
        {1, "Tom'&Jerry", "'Tom''&Jerry'"},
        {1, std::string("a\0b", 3), kRejected},
        {1, "back\\slash'", "E'back\\\\slash'''"},
        {1, ":p_created_0 x", "':p_created_0 x'"},
        {2, "2019-01-01 10:00:00",
         "(to_timestamp('+00 ' || '2019-01-01 10:00:00', 'TZH YYYY-MM-DD HH24:MI:SS') at time zone 'UTC')"},
        {2, "1900-01-01", "null"},
        {2, "0000-00-00 00:00:00.0", "null"},
        {2, "N/A", "null"},
        {2, "", "null"},
        {2, "NULL", "null"},
        {3, "yes", "True"},
        {3, "0", "False"},
        {3, "", "null"},
        {3, "N/A", "null"},
        {3, "maybe", kRejected},
        {4, "2019-01-01 10:00:00", "'2019-01-01 10:00:00'"},
    };
    for (const TRenderCase& c : cases) {
        const std::string row = "(" + creator.ParamExprs()[c.Column] + ")";
        if (c.Expected == kRejected) {
            EXPECT_THROW(creator.RenderValue(row, c.Column, c.Value), std::invalid_argument) << c.Value;
        } else {
            EXPECT_EQ(creator.RenderValue(row, c.Column, c.Value), "(" + c.Expected + ")") << c.Value;
        }
    }
    // The first number of a column decides its shape for the run; a value of another shape is
    // refused rather than read again in the column's.
    const std::string amount = creator.ParamExprs()[5];
    // The first number, 1,5, fixes the decimal-comma shape, so 2.5 is refused and 1.234,5- reads
    // as -1234.5.
    EXPECT_EQ(creator.RenderValue(amount, 5, "1,5"), "1.5");
    try {
        creator.RenderValue(amount, 5, "2.5");
        ADD_FAILURE() << "2.5 read in the decimal-comma shape";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "'2.5' is written as nfNormal, but the numbers of column amount are written as "
                     "nfNethedland");
    }
    EXPECT_EQ(creator.RenderValue(amount, 5, "1.234,5-"), "-1234.5");
    // A literal put in earlier is never touched by a later replacement.
    std::string row = "(" + creator.ParamExprs()[1] + "," + creator.ParamExprs()[0] + ")";
    // The note's literal holds id's placeholder text inside quotes, and rendering id afterwards
    // replaces only the unquoted placeholder.
    row = creator.RenderValue(row, 1, ":p_id_0");
    EXPECT_EQ(creator.RenderValue(row, 0, "7"), "(':p_id_0',7)");
}

// The NullIf Null matches NULL and IsNullValue matches NOTE, so both ignore case; a column without
// a NullIf keeps an empty value.
TEST(SqlCreatorTest, NullIfAndEmptyDates) {
    auto s = MakeStruct("public", "t", {{"note", "text"}});
    s->NullIfs.SetValue("note", "Null");
    TSqlCreator creator;
    creator.SetTableStruct(*s);
    creator.PrepareColumns();
    EXPECT_EQ(creator.RenderValue(":p_note_0", 0, "NULL"), "null");
    EXPECT_TRUE(creator.IsNullValue("NOTE", "null"));
    EXPECT_FALSE(creator.IsNullValue("other", ""));
    for (const char* v :
         {"", "-", "--", "null", "n/a", "N/A", "1899-12-31", "1899-12-31 00:00:00", "1900-01-01",
          "1900-01-01 00:00:00", "0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0"}) {
        EXPECT_TRUE(TSqlCreator::IsEmptyDate(v)) << v;
    }
    EXPECT_FALSE(TSqlCreator::IsEmptyDate("NULL"));
    EXPECT_FALSE(TSqlCreator::IsEmptyDate("1900-01-02"));
}

// ftDate makes a date column, ftLargeint a number column, ftMemo and ftBlob lob columns; only the
// blob sets HasBinaryLob.
TEST(SqlCreatorTest, ColumnClassesAndLobs) {
    auto s = MakeStruct("public", "t",
                        {{"d", "date", TFieldType::ftDate, "YYYY-MM-DD"},
                         {"n", "bigint", TFieldType::ftLargeint},
                         {"m", "text", TFieldType::ftMemo},
                         {"b", "bytea", TFieldType::ftBlob}});
    TSqlCreator creator;
    creator.SetTableStruct(*s);
    creator.PrepareColumns();
    EXPECT_EQ(creator.DateColumns(), std::vector<std::string>{"d"});
    EXPECT_EQ(creator.NumberColumns(), std::vector<std::string>{"n"});
    EXPECT_EQ(creator.LobColumns(), (std::vector<std::string>{"m", "b"}));
    EXPECT_TRUE(creator.HasBinaryLob());
    EXPECT_EQ(creator.ParamExprs()[0],
              "(to_timestamp('+00 ' || :p_d_0, 'TZH YYYY-MM-DD') at time zone 'UTC')");
    // Without field types, dates come from the date formats and numbers from the file's list.
    s->FieldTypes.clear();
    creator.FileNumberColumns = {"n"};
    // PrepareColumns runs again to rebuild the classes; without field types the bytea column no
    // longer counts as a binary lob.
    creator.PrepareColumns();
    EXPECT_EQ(creator.DateColumns(), std::vector<std::string>{"d"});
    EXPECT_EQ(creator.NumberColumns(), std::vector<std::string>{"n"});
    EXPECT_FALSE(creator.HasBinaryLob());
}

// TZH is placed after a leading FX, and a quote in the template is doubled; a with-time-zone
// column without a format keeps the bare placeholder.
TEST(SqlCreatorTest, DateExpressionsReadTheClockTimeAtOffsetZero) {
    auto s = MakeStruct("public", "t",
                        {{"a", "timestamp with time zone", TFieldType::ftDateTime, "FXDD.MM.YYYY'"},
                         {"b", "timestamp with time zone", TFieldType::ftDateTime, ""},
                         {"c", "time without time zone", TFieldType::ftDateTime, "detect per record"}});
    TSqlCreator creator;
    creator.SetTableStruct(*s);
    creator.PrepareColumns();
    // "FX" stays first; the user's template is quoted.
    EXPECT_EQ(creator.ParamExprs()[0],
              "(to_timestamp('+00 ' || :p_a_0, 'FXTZH DD.MM.YYYY''') at time zone 'UTC')");
    EXPECT_EQ(creator.ParamExprs()[1], ":p_b_0");
    // The value is expected as template, tab, text: an empty template casts the text straight to
    // time, otherwise it goes through to_timestamp.
    const std::string perRecord = creator.ParamExprs()[2];
    EXPECT_EQ(perRecord,
              "(case when split_part(:p_c_0, chr(9), 1) = '' then cast(substr(:p_c_0, strpos(:p_c_0, "
              "chr(9)) + 1) as time) else cast(to_timestamp('+00 ' || substr(:p_c_0, strpos(:p_c_0, "
              "chr(9)) + 1), split_part(:p_c_0, chr(9), 1)) at time zone 'UTC' as time) end)");
    std::vector<std::string> names;
    // Every :p_c_0 becomes one numbered parameter, listed once.
    EXPECT_EQ(ConvertNamedParams(perRecord, names).find(":p_c_0"), std::string::npos);
    EXPECT_EQ(names, std::vector<std::string>{"p_c_0"});
    // Each value carries the template of its own format; one that no format fits carries none.
    EXPECT_EQ(creator.NormalizeDate("c", "13.02.2019 10:30:00"),
              "TZH DD.MM.YYYY HH24:MI:SS\t13.02.2019 10:30:00");
    EXPECT_EQ(creator.NormalizeDate("c", "noon"), "\tnoon");
    EXPECT_EQ(creator.RenderValue("(" + creator.ParamExprs()[0] + ")", 0, ""), "(null)");
    EXPECT_EQ(creator.RenderValue("(" + perRecord + ")", 2, "N/A"), "(null)");
}

// ClassifyColumns alone picks up ftFloat, turning 1,5 into 1.5; PrepareColumns likewise picks up
// the boolean type.
TEST(SqlCreatorTest, RenderFollowsColumnClassesRebuiltOnTheirOwn) {
    auto s = MakeStruct("public", "t", {{"n", "text", TFieldType::ftString}});
    TSqlCreator creator;
    creator.SetTableStruct(*s);
    creator.PrepareColumns();
    EXPECT_EQ(creator.RenderValue("(:p_n_0)", 0, "1,5"), "('1,5')");
    s->FieldTypes["n"] = TFieldType::ftFloat;
    creator.ClassifyColumns();
    EXPECT_EQ(creator.RenderValue("(:p_n_0)", 0, "1,5"), "(1.5)");
    s->FieldTypes["n"] = TFieldType::ftBoolean;
    creator.PrepareColumns();
    EXPECT_EQ(creator.RenderValue("(:p_n_0)", 0, "1"), "(True)");
}

// The short cuts for common values must stage every value exactly as the general reading does:
// each value of a column, in order (a number column's first number decides its shape), staged with
// and without them, gives the same literal or the same error. One staged value takes them all in
// turn, so text left over from an earlier value would show.
TEST(SqlCreatorTest, ShortCutsStageAsTheGeneralReading) {
    const std::vector<TTestColumn> columns = {
        {"id", "integer", TFieldType::ftInteger},
        {"amount", "numeric(12,2)", TFieldType::ftBCD},
        {"shaped", "numeric", TFieldType::ftFloat},
        {"at", "timestamp without time zone", TFieldType::ftDateTime, kFormat},
        {"clock", "timestamp without time zone", TFieldType::ftDateTime, "MM/DD/YYYY HH12:MI:SS AM"},
        {"each", "timestamp without time zone", TFieldType::ftDateTime, " detect per record"},
        {"fine", "timestamp without time zone", TFieldType::ftDateTime, "YYYY-MM-DD HH24:MI:SS.US"},
        {"flag", "boolean", TFieldType::ftBoolean},
        {"note", "text", TFieldType::ftString},
        {"raw", "bytea", TFieldType::ftBlob}};
    const std::vector<std::vector<std::string>> values = {
        {"12", "-7", "007", "1.0", "1.5", " 3", "+4", "1,234", "(5)", "", "null", "none", "NONE", "12e3", "-",
         "1.", std::string("5\0", 2)},
        {"123456789.12", "-0.5", "5.", ".5", "1,234.5", "1.2.3", "--5", "NaN", "-0", "0012.50", "$5"},
        {"1,5", "2.5", "7", "-3", "1.234,5-"},
        {"2019-03-04 10:11:12", " 2019-03-04 10:11:12 ", "1900-01-01", "1900-01-01 00:00:00", "N/a", "NULL",
         "", "2019-03-04\r\n10:11:12", "it's", "now", "0000-00-00 00:00:00.0", "(null)", "None", "-",
         std::string("2019-03-04\0", 11)},
        {"03/04/2019 10:11:12 PM", "03/04/2019 10:11:12", "1900-01-01"},
        {"2019-03-04 10:11:12", "04.03.2019", "noon"},
        {"2019-03-04 10:11:12.1234567", "2019-12-31 23:59:59.99999999", "2019-03-04 10:11:12.5"},
        {"true", "FALSE", " yes ", "t", "1", "0", "2.5", "maybe", "", "null", "N/A", "\xe6\x98\xaf", "none",
         "off", std::string("true\0", 5)},
        {"plain", "null", "NULL", "(null)", "none", "None", "tab\there", std::string("a\0b", 3), "",
         " padded "},
        {"abc", "null", "", std::string("\0\1", 2)}};
    // The two structs are built alike, so both creators fix matching number shapes as the same
    // values pass in the same order.
    auto fast = MakeStruct("public", "t", columns);
    auto general = MakeStruct("public", "t", columns);
    for (auto* s : {fast.get(), general.get()}) {
        s->NullIfs.SetValue("id", "none");
        s->NullIfs.SetValue("at", "None");
        s->NullIfs.SetValue("flag", "NONE");
        s->NullIfs.SetValue("note", "none");
    }
    TSqlCreator fastCreator;
    fastCreator.SetTableStruct(*fast);
    fastCreator.PrepareColumns();
    TSqlCreator generalCreator;
    generalCreator.SetTableStruct(*general);
    generalCreator.PrepareColumns();
    // Sets the static ShortCuts flag for one call and turns it back on; the kind, the text and any
    // error message must all match.
    const auto stage = [](TSqlCreator& creator, bool shortCuts, std::size_t i, const std::string& value,
                          TStagedValue& staged) {
        TSqlCreator::ShortCuts = shortCuts;
        std::string outcome;
        try {
            creator.StageValueInto(i, value, staged);
            outcome = std::to_string(static_cast<int>(staged.Kind)) + ":" + staged.Text;
        } catch (const std::exception& error) {
            outcome = std::string("error: ") + error.what();
        }
        TSqlCreator::ShortCuts = true;
        return outcome;
    };
    // Only the fast side reuses one TStagedValue, so text left from an earlier value would make
    // the two outcomes differ.
    TStagedValue reused;
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (const std::string& value : values[i]) {
            TStagedValue own;
            EXPECT_EQ(stage(fastCreator, true, i, value, reused), stage(generalCreator, false, i, value, own))
                << columns[i].Name << " '" << value << "'";
        }
    }
    // The values that take the short cuts are among them.
    reused = {};
    fastCreator.StageValueInto(1, "12.5", reused);
    EXPECT_EQ(reused.Text, "12.5");
    fastCreator.StageValueInto(3, "2019-03-04 10:11:12", reused);
    EXPECT_EQ(reused.Text, "2019-03-04 10:11:12");
}

// Backslash, tab, LF and CR gain a backslash; the UTF-8 and control bytes shown pass unchanged,
// and the appended text keeps the existing "x".
TEST(CopyTextTest, EscapesTheFourCharactersAnywhere) {
    struct TCase {
        std::string Text;
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        {"", ""},
        {"plain text longer than sixteen bytes", "plain text longer than sixteen bytes"},
        {"a\\b\tc\nd\re", "a\\\\b\\tc\\nd\\re"},
        {"sixteen bytes ok\\", "sixteen bytes ok\\\\"},
        {"\t0123456789abcdefghij\n", "\\t0123456789abcdefghij\\n"},
        {"0123456789abcdef0123456789\r\n\\", "0123456789abcdef0123456789\\r\\n\\\\"},
        {"\xc3\xa9t\xc3\xa9 \x01\x0b", "\xc3\xa9t\xc3\xa9 \x01\x0b"}};
    for (const TCase& c : cases) {
        std::string out = "x";
        AppendCopyText(out, c.Text);
        EXPECT_EQ(out, "x" + c.Expected) << c.Text;
    }
}

struct TReplaceCase {
    std::string Sql;
    std::string Expr;
    std::string Expected;
};

// Replaces the whole expression only outside quoted text: not inside a longer name, after ::,
// inside single or double quotes, or past an unclosed quote. Doubled quotes and E-string
// backslashes keep a string open.
TEST(SqlTextTest, ReplaceParamTouchesOnlyThePlaceholder) {
    const std::vector<TReplaceCase> cases = {
        {"(:p_a_0,:p_a_0_001,:p_a_0)", ":p_a_0", "(X,:p_a_0_001,X)"},
        {":p_a_0", ":p_a_0", "X"},
        {"(':p_a_0',\":p_a_0\",:p_a_0)", ":p_a_0", "(':p_a_0',\":p_a_0\",X)"},
        {"('it''s :p_a_0',:p_a_0)", ":p_a_0", "('it''s :p_a_0',X)"},
        {"(E'\\' :p_a_0',:p_a_0)", ":p_a_0", "(E'\\' :p_a_0',X)"},
        {"('a\\',:p_a_0)", ":p_a_0", "('a\\',X)"},
        {"(x::p_a_0,:p_a_0)", ":p_a_0", "(x::p_a_0,X)"},
        {"(f(:p_a_0,'F'),:p_b_0)", "f(:p_a_0,'F')", "(X,:p_b_0)"},
        {"(':p_a_0", ":p_a_0", "(':p_a_0"},
        {"(:p_a", ":p_a_0", "(:p_a"},
        {"", ":p_a_0", ""},
    };
    for (const TReplaceCase& c : cases) {
        EXPECT_EQ(ReplaceParam(c.Sql, c.Expr, "X"), c.Expected) << c.Sql;
    }
}

// Names are numbered in order of first use, so :a twice is $1 and :f_1 is $2; quoted text, casts
// and comments stay as written.
TEST(SqlTextTest, NamedParametersBecomeNumbered) {
    std::vector<std::string> names;
    EXPECT_EQ(ConvertNamedParams("select :a, ':b', \":c\", x::int, :a -- :d\n/* :e */ ,:f_1", names),
              "select $1, ':b', \":c\", x::int, $1 -- :d\n/* :e */ ,$2");
    EXPECT_EQ(names, (std::vector<std::string>{"a", "f_1"}));
    // The quoted identifier and values_x are skipped, and the keyword sits at offset 38.
    EXPECT_EQ(FindKeyword("insert into t (\"values\",values_x) \r\n  values (:p)", "values"), 38u);
}

} // namespace
} // namespace kestrin
