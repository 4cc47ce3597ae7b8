// Values stored by every way of writing exactly as the source text means them: the multi-row
// INSERT of Append, the one statement per row of Upsert and the SQL script, each against the test
// server. A value that cannot be stored as it is must be refused, never stored altered.

#include "pgaccess/DBConvertObjectFactory.h"
#include "support/TestSupport.h"
#include "writing/PostgresWriter.h"
#include "writing/SqlWriter.h"
#include "writing/WritingTestSupport.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

using test::MakeStruct;
using test::TTestColumn;
using test::TTestDatabase;

/// What a refused value leaves: no row.
const std::string kRejected = "<rejected>";

/// The ways a record reaches the table.
const std::vector<std::string> kModes = {"Append", "Upsert", "Script"};

/// Writes each record as the record loop does (a record whose value cannot be set or whose row
/// is refused fails alone) in `mode` into the table, with "id" as the update key. "Script" writes
/// the SQL script of an Append and runs its statements one by one. Answers the error messages.
std::vector<std::string> WriteInMode(TTestDatabase& db, const std::string& mode, const std::string& table,
                                     const std::vector<TTestColumn>& columns,
                                     const std::vector<std::vector<std::string>>& rows) {
    auto s = MakeStruct(db.Schema(), table, columns, mode == "Script" ? "Append" : mode);
    s->UpdateKey = "id";
    TDBConvertObjectFactory factory;
    factory.SetConnection(&db.Connection());
    std::unique_ptr<TDataWriter> writer;
    test::TTempDir dir;
    if (mode == "Script") {
        auto script = std::make_unique<TSqlWriter>();
        script->SetEncodingName("UTF-8");
        script->SetTableStruct(*s);
        script->SetFileName(dir.File("out.sql"));
        writer = std::move(script);
    } else {
        auto dbWriter = factory.CreateWriter<TPostgresWriter, TUniDBWriter>();
        dbWriter->SetTableStruct(*s);
        writer = std::move(dbWriter);
    }
    std::vector<std::string> errors = test::WriteRowsKeepingErrors(*writer, rows);
    try {
        writer->AfterWork();
    } catch (const std::exception& e) {
        errors.push_back(e.what());
    }
    if (mode == "Script") {
        const std::string script = test::ReadFile(dir.File("out.sql"));
        std::size_t start = 0;
        for (std::size_t end; (end = script.find(";\r\n", start)) != std::string::npos; start = end + 3) {
            try {
                db.Pg().Exec(script.substr(start, end - start));
            } catch (const std::exception& e) {
                errors.push_back(e.what());
            }
        }
    }
    return errors;
}

struct TValueCase {
    std::string Value;
    /// The value as the server shows it (v::text), "<null>", or kRejected.
    std::string Stored;
};

struct TColumnCases {
    std::string DBType;
    TFieldType Type;
    /// Written in this order: the first number of a column decides its shape.
    std::vector<TValueCase> Cases;
};

/// Each column's values go through every mode; the rows stored and the rows refused must be the
/// ones the table names.
void CheckStoredValues(const std::vector<TColumnCases>& columns) {
    TTestDatabase db;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const TColumnCases& column = columns[c];
        for (const std::string& mode : kModes) {
            SCOPED_TRACE(column.DBType + " in " + mode);
            const std::string table = "t" + std::to_string(c) + "_" + mode;
            db.Pg().Exec("create table " + db.Table(table) + " (id integer primary key, v " + column.DBType +
                         ")");
            std::vector<std::vector<std::string>> rows;
            std::vector<std::string> expected;
            std::size_t rejected = 0;
            for (std::size_t i = 0; i < column.Cases.size(); ++i) {
                rows.push_back({std::to_string(i), column.Cases[i].Value});
                if (column.Cases[i].Stored == kRejected) {
                    ++rejected;
                } else {
                    expected.push_back(std::to_string(i) + "|" + column.Cases[i].Stored);
                }
            }
            const auto errors = WriteInMode(
                db, mode, table,
                {{"id", "integer", TFieldType::ftInteger}, {"v", column.DBType, column.Type}}, rows);
            EXPECT_EQ(db.Rows("select id, v::text from " + db.Table(table) + " order by id"), expected);
            // Several refused rows of one Append group come back as one error.
            EXPECT_EQ(errors.empty(), rejected == 0) << (errors.empty() ? "" : errors.front());
        }
    }
}

TEST(StoredValuesDbTest, BooleansFollowOneRuleInEveryMode) {
    CheckStoredValues({{"boolean",
                        TFieldType::ftBoolean,
                        {{"yes", "true"},
                         {"N/A", "<null>"},
                         {"null", "<null>"},
                         {"NULL", "<null>"},
                         {"(null)", "<null>"},
                         {"", "<null>"},
                         {"maybe", kRejected},
                         {"-", kRejected},
                         {"0", "false"},
                         {"Off", "false"},
                         {" 2 ", "true"},
                         {"\xe5\x90\xa6", "false"}}}});
}

TEST(StoredValuesDbTest, IntegersAreNeverRounded) {
    CheckStoredValues({{"integer",
                        TFieldType::ftInteger,
                        {{"1.5", kRejected},
                         {"2", "2"},
                         {"1,234", "1234"},
                         {"3.00", "3"},
                         {"(12)", "-12"},
                         {"NumberInt(42)", "42"},
                         {"-0.5", kRejected},
                         {"1e3", kRejected},
                         {"99999999999", kRejected},
                         {"n/a", "<null>"},
                         {"abc(5)", kRejected}}},
                       {"bigint",
                        TFieldType::ftLargeint,
                        {{"9007199254740993", "9007199254740993"}, {"2.5", kRejected}, {"-7", "-7"}}}});
}

TEST(StoredValuesDbTest, ANumberOfAnotherShapeIsRefusedNotReadAgain) {
    CheckStoredValues(
        {{"numeric",
          TFieldType::ftBCD,
          {{"12.50", "12.50"},
           {"1.234,56", kRejected},
           {"2,5", kRejected},
           {"1,234.5", "1234.5"},
           {"(12)", "-12"},
           {"(1,000.25)", "-1000.25"},
           {"NumberLong(7)", "7"},
           {"12 kg", kRejected},
           {"", "<null>"}}},
         {"numeric",
          TFieldType::ftBCD,
          {{"1.234,56", "1234.56"}, {"2.5", kRejected}, {"12,5", "12.5"}, {"3-", "-3"}}},
         {"double precision",
          TFieldType::ftFloat,
          {{"bad", kRejected}, {"0,25", "0.25"}, {"1,5e3", kRejected}, {"1.000,5", "1000.5"}}}});
}

TEST(StoredValuesDbTest, TextAndBytesAreStoredAsTheyAre) {
    CheckStoredValues(
        {{"text",
          TFieldType::ftString,
          {{"Tom'&Jerry", "Tom'&Jerry"},
           {"'&", "'&"},
           {"a\\b", "a\\b"},
           {"it's", "it's"},
           {"", ""},
           {"null", "<null>"},
           {"(null)", "<null>"},
           {std::string("ab\0cd", 5), kRejected}}},
         {"text", TFieldType::ftMemo, {{"x'&y", "x'&y"}, {std::string("ab\0cd", 5), kRejected}}},
         {"bytea",
          TFieldType::ftBlob,
          {{std::string("ab\0cd", 5), "\\x6162006364"}, {"a\\b'&", "\\x615c622726"}}}});
}

TEST(StoredValuesDbTest, ColumnsWithoutASourceValueAreNull) {
    const std::vector<TTestColumn> columns = {
        {"id", "integer", TFieldType::ftInteger},
        {"note", "text"},
        {"qty", "integer", TFieldType::ftInteger},
        {"at", "timestamp", TFieldType::ftDateTime, "YYYY-MM-DD HH24:MI:SS"},
        {"flag", "boolean", TFieldType::ftBoolean}};
    TTestDatabase db;
    for (const std::string& mode : kModes) {
        SCOPED_TRACE(mode);
        const std::string table = "m_" + mode;
        db.Pg().Exec("create table " + db.Table(table) +
                     " (id integer primary key, note text, qty integer, at timestamp, flag boolean)");
        // The source has two columns: the short records carry nothing of the full one before.
        const auto errors = WriteInMode(db, mode, table, columns,
                                        {{"1", "a", "5", "2020-01-02 03:04:05", "yes"}, {"2", "b"}, {"3"}});
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(db.Rows("select * from " + db.Table(table) + " order by id"),
                  (std::vector<std::string>{"1|a|5|2020-01-02 03:04:05|t", "2|b|<null>|<null>|<null>",
                                            "3|<null>|<null>|<null>|<null>"}));
    }
}

} // namespace
} // namespace kestrin
