/*
 * Runs the two write executors and the StageByCopy helper against the test database and checks
 * what the server keeps, what each failure reports, which statements stay prepared and what gets
 * logged. TWriteRun ties one table structure, one TSqlCreator and one executor to the connection
 * and prepares the executor before any value is set. Row then sets a record's values by column
 * position and executes that record. The grouping executor, TValuesArrayExecutor, sends rows in
 * groups of a hundred, and TOneByOneExecutor sends one statement per row. Finish must come last,
 * because the tests expect it to write any unsent rows and to release the prepared statement.
 */
#include "app/Log.h"
#include "pgaccess/PgConnection.h"
#include "writing/CopyExecutor.h"
#include "writing/DBWriteExecutor.h"
#include "writing/SqlCreator.h"
#include "writing/WritingTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

using test::MakeStruct;
using test::TTestDatabase;

/// A structure, its builder and an executor on the test database.
struct TWriteRun {
    // Members are destroyed in reverse order of declaration, so Executor goes first, then Creator,
    // and Struct goes last.
    std::unique_ptr<TDBTableStruct> Struct;
    TSqlCreator Creator;
    std::unique_ptr<TDBWriteExecutor> Executor;

    // The wiring order matters: the creator gets the structure before the executor gets the
    // creator, and Prepare runs last, once the connection is set. Prepare can throw EPgError or
    // std::invalid_argument, as StatementThatCannotBePrepared and UpdateWithoutItsKeyWritesNothing
    // show. When it does, the constructor fails and no row is written.
    TWriteRun(TTestDatabase& db, std::unique_ptr<TDBTableStruct> s,
              std::unique_ptr<TDBWriteExecutor> executor)
        : Struct(std::move(s)), Executor(std::move(executor)) {
        Creator.SetTableStruct(*Struct);
        Executor->SetSqlCreator(Creator);
        Executor->SetFieldNames(Struct->FieldNames);
        Executor->SetQuery(db.Connection());
        Executor->Prepare();
    }
    // Values go to columns 0, 1, 2 and so on in the structure's order, all under the record number
    // `index`.
    void Row(int index, const std::vector<std::string>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            Executor->SetValue(index, static_cast<int>(i), values[i]);
        }
        Executor->Execute(index);
    }
};

// Returns the table's row count, read as the single text cell of a count(*) query.
int Count(TTestDatabase& db, const std::string& table) {
    return std::stoi(db.Rows("select count(*) from " + db.Table(table)).at(0));
}

// A refused row carries 12345.6, and numeric(4,1) allows at most three digits before the point, so
// the server rejects it. A good row carries 1.25, which numeric(4,1) rounds to 1.3, so every kept
// row must read "r|1.3".
TEST(WriteExecutorDbTest, StagingByCopyLeavesOutExactlyTheRowsItRefuses) {
    TTestDatabase db;
    const std::string table = db.Table("stage");
    db.Pg().Exec("create table " + table + " (r integer, v numeric(4,1))");
    struct TCase {
        std::string Name;
        std::size_t Rows;
        std::vector<std::size_t> Refused;
    };
    // Refused rows first, last, side by side, dense and sparse: each refusal names its line.
    for (const TCase& c :
         std::vector<TCase>{{"none", 300, {}},
                            {"first and last", 300, {0, 299}},
                            {"side by side", 300, {10, 11, 12, 150}},
                            {"every row", 5, {0, 1, 2, 3, 4}},
                            {"dense then sparse", 2000, {1, 3, 5, 7, 9, 11, 13, 1500, 1999}}}) {
        SCOPED_TRACE(c.Name);
        db.Pg().Exec("truncate " + table);
        db.Pg().Exec("begin");
        // There is one flag per row, indexed from 0 to c.Rows - 1, and StageByCopy sets the flags
        // of the rows it refuses.
        std::vector<bool> refused(c.Rows, false);
        // The callback builds copy text, one "r\tv\n" line for each row in the half-open range
        // [begin, end), so it can be asked for any slice of rows 0 to c.Rows.
        StageByCopy(
            db.Pg(), "copy " + table + " (r, v) from stdin", 0, c.Rows,
            [&c](std::size_t begin, std::size_t end) {
                std::string data;
                for (std::size_t r = begin; r < end; ++r) {
                    const bool bad = std::find(c.Refused.begin(), c.Refused.end(), r) != c.Refused.end();
                    data += std::to_string(r) + (bad ? "\t12345.6\n" : "\t1.25\n");
                }
                return data;
            },
            refused);
        // The commit has to succeed even after refusals, because the rows that were kept must then
        // be in the table.
        db.Pg().Exec("commit");
        std::vector<std::size_t> found;
        std::vector<std::string> expected;
        for (std::size_t r = 0; r < c.Rows; ++r) {
            if (refused[r]) {
                found.push_back(r);
            } else {
                expected.push_back(std::to_string(r) + "|1.3");
            }
        }
        EXPECT_EQ(found, c.Refused);
        EXPECT_EQ(db.Rows("select r, v from " + table + " order by r"), expected);
    }
}

// Quoted names are checked here. The column "my values" becomes the parameter p_my_values_0, with
// the space turned into an underscore, and the row template ends in a comma for the next row.
TEST(WriteExecutorDbTest, AppendSendsGroupsOfHundred) {
    TTestDatabase db;
    db.Pg().Exec("create table " + db.Table("g") + " (id integer, \"values\" text, \"my values\" text)");
    TWriteRun run(
        db,
        MakeStruct(db.Schema(), "g",
                   {{"id", "integer", TFieldType::ftInteger}, {"values", "text"}, {"my values", "text"}}),
        std::make_unique<TValuesArrayExecutor>());
    // This cast is valid only because the executor was created just above as a
    // TValuesArrayExecutor.
    auto& executor = static_cast<TValuesArrayExecutor&>(*run.Executor);
    EXPECT_EQ(executor.Head(),
              "insert into \"" + db.Schema() + "\".\"g\" (\"id\",\"values\",\"my values\") \r\n  values");
    EXPECT_EQ(executor.RowTemplate(), "\r\n (:p_id_0,:p_values_0,:p_my_values_0) ,");
    for (int i = 0; i < 250; ++i) {
        run.Row(i, {std::to_string(i), "it's " + std::to_string(i), "x"});
        // Nothing reaches the table until a group of a hundred is complete. After row 98 the count
        // is (99)/100*100 = 0, after row 99 it is 100, and after row 249 it is 200. The last 50
        // rows arrive only when Finish runs.
        const int expected = (i + 1) / 100 * 100;
        ASSERT_EQ(Count(db, "g"), expected) << "after row " << i;
    }
    run.Executor->Finish();
    EXPECT_EQ(Count(db, "g"), 250);
    EXPECT_EQ(db.Rows("select \"values\" from " + db.Table("g") + " where id = 249"),
              std::vector<std::string>{"it's 249"});
}

// A check constraint refuses id 42. Of the first hundred rows, the 100th completes the group,
// which then fails on row 42 alone. The other 99 rows are kept.
TEST(WriteExecutorDbTest, FailedGroupKeepsTheGoodRows) {
    TTestDatabase db;
    db.Pg().Exec("create table " + db.Table("f") + " (id integer check (id <> 42), note text)");
    TWriteRun run(db,
                  MakeStruct(db.Schema(), "f", {{"id", "integer", TFieldType::ftInteger}, {"note", "text"}}),
                  std::make_unique<TValuesArrayExecutor>());
    for (int i = 0; i < 99; ++i) {
        run.Row(i, {std::to_string(i), "n" + std::to_string(i)});
    }
    try {
        run.Row(99, {"99", "n99"});
        FAIL() << "the group should fail";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        // The message must quote only the failing row, as "(42,'n42')", and must not include its
        // neighbour "(41,".
        EXPECT_NE(message.find("\r\n (42,'n42') "), std::string::npos) << message;
        EXPECT_NE(message.find("check constraint"), std::string::npos) << message;
        EXPECT_EQ(message.find("(41,"), std::string::npos);
    }
    // FailedRows lists the refused row's values without the parentheses of the insert.
    EXPECT_EQ(run.Executor->FailedRows, "\r\n42,'n42'");
    EXPECT_EQ(Count(db, "f"), 99);
    EXPECT_EQ(db.Rows("select count(*) from " + db.Table("f") + " where id = 42"),
              std::vector<std::string>{"0"});
    // The next group starts clean and a good group after a failed one is written whole.
    for (int i = 100; i < 150; ++i) {
        run.Row(i, {std::to_string(i), "m"});
    }
    run.Executor->Finish();
    // The result is 99 rows from the failed group plus 50 rows written by Finish, making 149.
    EXPECT_EQ(Count(db, "f"), 149);
}

// Rows 0, 50 and 99 are given id 1000, which breaks the check. Row 70 is given id 69, which
// repeats row 69's key. A trigger records txid_current() for each inserted row, so a single
// distinct txid proves that all kept rows were committed in one transaction.
TEST(WriteExecutorDbTest, RefusedRowsOfAGroupAreFoundInOneTransaction) {
    // Refused rows first, in the middle and last, and a key the group itself repeats: each row
    // meets the rows before it as if sent alone, its message is its own statement's, and the rows
    // that stay are written by one transaction, not one commit each.
    TTestDatabase db;
    db.Pg().Exec("create table " + db.Table("k") + " (id integer primary key check (id <> 1000), note text)");
    db.Pg().Exec("create table " + db.Table("txids") + " (x bigint)");
    db.Pg().Exec("create function " + db.Table("note_txid") +
                 "() returns trigger language plpgsql as $$ begin "
                 "insert into " +
                 db.Table("txids") + " values (txid_current()); return new; end $$");
    db.Pg().Exec("create trigger t after insert on " + db.Table("k") + " for each row execute function " +
                 db.Table("note_txid") + "()");
    TWriteRun run(db,
                  MakeStruct(db.Schema(), "k", {{"id", "integer", TFieldType::ftInteger}, {"note", "text"}}),
                  std::make_unique<TValuesArrayExecutor>());
    auto& executor = static_cast<TValuesArrayExecutor&>(*run.Executor);
    const auto id = [](int i) { return i == 0 || i == 50 || i == 99 ? 1000 : i == 70 ? 69 : i; };
    try {
        for (int i = 0; i < 100; ++i) {
            run.Row(i, {std::to_string(id(i)), "n" + std::to_string(i)});
        }
        FAIL() << "the group should fail";
    } catch (const std::runtime_error&) {
    }
    // Each failed row is rebuilt as a one-row insert from Head and run on its own inside a
    // transaction that is rolled back. Row 70 then meets the committed row 69 and fails on the
    // duplicate key, as it did inside the group. The recorded Message must equal that statement,
    // then CRLF, then the server's answer.
    std::vector<int> failed;
    for (const auto& row : executor.FailedRowDetails) {
        failed.push_back(row.Index);
        const std::string single = executor.Head() + "\r\n (" + std::to_string(id(row.Index)) + ",'n" +
                                   std::to_string(row.Index) + "') ";
        std::string alone;
        try {
            db.Pg().Exec("begin");
            db.Pg().ExecParams(single, {});
        } catch (const EPgError& error) {
            alone = error.Message();
        }
        db.Pg().Exec("rollback");
        EXPECT_EQ(row.Message, single + "\r\n" + alone);
    }
    // Four rows are refused, leaving 96 of the 100. Row 69 keeps its own note because the
    // duplicate key came later, from row 70.
    EXPECT_EQ(failed, (std::vector<int>{0, 50, 70, 99}));
    EXPECT_EQ(executor.FailedRowCount, 4);
    EXPECT_EQ(Count(db, "k"), 96);
    EXPECT_EQ(db.Rows("select note from " + db.Table("k") + " where id = 69"),
              std::vector<std::string>{"n69"});
    EXPECT_EQ(db.Rows("select count(distinct x) from " + db.Table("txids")), std::vector<std::string>{"1"});
}

// Row 0 shows how values are read. "(1,234)" becomes -1234. "12345678901" is bound as it is, even
// though the column's field type is ftInteger. "N/A" becomes a null boolean, and an empty memo
// stays an empty string rather than null.
TEST(WriteExecutorDbTest, OneByOneBindsByFieldTypeGroup) {
    TTestDatabase db;
    db.Pg().Exec("create table " + db.Table("o") +
                 " (id integer primary key, big numeric, amount double precision, flag boolean, day date, "
                 "note text, memo text, data bytea)");
    auto s = MakeStruct(db.Schema(), "o",
                        {{"id", "integer", TFieldType::ftInteger},
                         {"big", "numeric", TFieldType::ftInteger},
                         {"amount", "double precision", TFieldType::ftFloat},
                         {"flag", "boolean", TFieldType::ftBoolean},
                         {"day", "date", TFieldType::ftDate, "yyyy-mm-dd"},
                         {"note", "text", TFieldType::ftString},
                         {"memo", "text", TFieldType::ftMemo},
                         {"data", "bytea", TFieldType::ftBlob}},
                        "Upsert");
    s->UpdateKey = "id";
    TWriteRun run(db, std::move(s), std::make_unique<TOneByOneExecutor>());
    auto& executor = static_cast<TOneByOneExecutor&>(*run.Executor);
    run.Row(0, {"(1,234)", "12345678901", "1,234.5", "N/A", "2020-02-29", "O'Brien", "", "a\\b'\x01"});
    EXPECT_EQ(*executor.BoundValue(1), "12345678901");
    // Row 1 is overwritten by row 3, which uses the same key. Row 2 shows that " 3 " is trimmed
    // and that an empty blob is stored as an empty bytea, not null.
    run.Row(1, {"2", "-", "--", "(null)", "", "null", "(null)", "N/A"});
    run.Row(2, {" 3 ", "N/A", "", "1", "N/A", "text", "long", ""});
    // Upsert: the same key again updates the row.
    run.Row(3, {"2", "7", "2.5", "True", "2021-01-01", "again", "m", "z"});
    // The value "1.5" in an integer column is refused rather than rounded, so record 4 is never
    // stored.
    EXPECT_THROW(run.Row(4, {"1.5", "", "", "", "", "", "", ""}), std::runtime_error);
    // The failure can come from SetValue itself. The message starts with the executor, the method
    // and the column name, then a CRLF.
    try {
        run.Executor->SetValue(4, 3, "1");
        run.Executor->SetValue(4, 0, "abc");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("TOneByOneExecutor.SetValue id\r\n", 0), 0u)
            << error.what();
    }
    run.Executor->Finish();
    EXPECT_EQ(
        db.Rows("select id, big, amount, flag, day, note, memo, encode(data, 'hex') from " + db.Table("o") +
                " order by id"),
        (std::vector<std::string>{"-1234|12345678901|1234.5|<null>|2020-02-29|O'Brien||615c622701",
                                  "2|7|2.5|t|2021-01-01|again|m|7a", "3|<null>|<null>|t|<null>|text|long|"}));
}

// The underscores are escaped because in LIKE a bare "_" matches any single character.
int PreparedWrites(TTestDatabase& db) {
    return std::stoi(
        db.Rows("select count(*) from pg_prepared_statements where name like 'kestrin\\_write\\_%'").at(0));
}

// Ids cycle through i % 6, so each of the keys 0 to 5 is written twice. With upsert the later row
// wins: id 5 holds "m11" from i = 11, and "b" reads back as hex 62.
TEST(WriteExecutorDbTest, OneByOneWithLargeObjectsPreparesOnce) {
    TTestDatabase db;
    db.Pg().Exec("create table " + db.Table("l") + " (id integer primary key, memo text, data bytea)");
    auto s = MakeStruct(db.Schema(), "l",
                        {{"id", "integer", TFieldType::ftInteger},
                         {"memo", "text", TFieldType::ftMemo},
                         {"data", "bytea", TFieldType::ftBlob}},
                        "Upsert");
    s->UpdateKey = "id";
    TWriteRun run(db, std::move(s), std::make_unique<TOneByOneExecutor>());
    // Exactly one named statement is prepared when the executor is set up. It stays at one across
    // all twelve rows and is gone after Finish.
    EXPECT_EQ(PreparedWrites(db), 1);
    for (int i = 0; i < 12; ++i) {
        run.Row(i, {std::to_string(i % 6), "m" + std::to_string(i), "b"});
    }
    EXPECT_EQ(PreparedWrites(db), 1);
    run.Executor->Finish();
    EXPECT_EQ(PreparedWrites(db), 0);
    EXPECT_EQ(db.Rows("select id, memo, encode(data, 'hex') from " + db.Table("l") + " where id = 5"),
              std::vector<std::string>{"5|m11|62"});
    EXPECT_EQ(Count(db, "l"), 6);
}

// The "ghost" column does not exist in the table, so the server rejects every statement that names
// it.
TEST(WriteExecutorDbTest, StatementThatCannotBePrepared) {
    TTestDatabase db;
    db.Pg().Exec("create table " + db.Table("p") + " (id integer, memo text)");
    // Without large objects the run fails before any row.
    EXPECT_THROW(
        TWriteRun(db,
                  MakeStruct(db.Schema(), "p", {{"id", "integer", TFieldType::ftInteger}, {"ghost", "text"}}),
                  std::make_unique<TOneByOneExecutor>()),
        EPgError);
    // With them each row gets the server's answer, naming the statement.
    TWriteRun run(db,
                  MakeStruct(db.Schema(), "p",
                             {{"id", "integer", TFieldType::ftInteger},
                              {"memo", "text", TFieldType::ftMemo},
                              {"ghost", "text"}}),
                  std::make_unique<TOneByOneExecutor>());
    // Each row fails on its own, so the run goes on. what() starts with the statement, and
    // Message() holds the server's text, which names the column.
    for (int i = 0; i < 2; ++i) {
        try {
            run.Row(i, {"1", "m", "g"});
            FAIL();
        } catch (const EPgError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("insert into ", 0), 0u) << error.what();
            EXPECT_NE(error.Message().find("ghost"), std::string::npos) << error.Message();
        }
    }
    run.Executor->Finish();
    EXPECT_EQ(Count(db, "p"), 0);
}

TEST(WriteExecutorDbTest, OneByOneFailureKeepsEarlierRowsAndNamesTheStatement) {
    TTestDatabase db;
    db.Pg().Exec("create table " + db.Table("k") + " (id integer primary key, at timestamp)");
    auto s = MakeStruct(db.Schema(), "k",
                        {{"id", "integer", TFieldType::ftInteger},
                         {"at", "timestamp", TFieldType::ftDateTime, "YYYY-MM-DD HH24:MI:SS"}},
                        "Append");
    TMemoryLogAppender log;
    TScopedAppender scoped(Global(), log);
    TWriteRun run(db, std::move(s), std::make_unique<TOneByOneExecutor>());
    // A second row with id 1 breaks the primary key and gets SQLSTATE 23505. Execute is called
    // with index 5 even though the values were set under index 1, and the expected duplicate-key
    // error shows those values were still sent.
    run.Row(0, {"1", "2020-01-01 10:00:00"});
    run.Executor->SetValue(1, 0, "1");
    run.Executor->SetValue(1, 1, "2020-01-02 10:00:00");
    EXPECT_EQ(static_cast<TOneByOneExecutor&>(*run.Executor).DateLog(), "at=>\"2020-01-02 10:00:00\"    ");
    try {
        run.Executor->Execute(5);
        FAIL();
    } catch (const EPgError& error) {
        // The timestamp is sent as text. It is parsed with to_timestamp after a "+00 " offset is
        // prefixed to match the "TZH " pattern, then converted at time zone 'UTC'.
        EXPECT_EQ(std::string(error.what())
                      .rfind("insert into \"" + db.Schema() +
                                 "\".\"k\" (\"id\",\"at\") \r\n  values "
                                 "(:p_id_0,(to_timestamp('+00 ' || :p_at_0, 'TZH YYYY-MM-DD HH24:MI:SS') at "
                                 "time zone 'UTC')) \r\n",
                             0),
                  0u)
            << error.what();
        EXPECT_EQ(error.SqlState(), "23505");
    }
    EXPECT_NE(log.GetText().find("In TUniDBWriter.Write, All Date: at=>\"2020-01-02 10:00:00\"    "),
              std::string::npos)
        << log.GetText();
    EXPECT_NE(log.GetText().find("In TSqlCreator.ParseNumber, id => nfNormal"), std::string::npos);
    // The log is cleared so that the next check sees only what the second failure writes.
    log.Clear();
    // A later row fails without the date log.
    run.Executor->SetValue(25, 0, "1");
    run.Executor->SetValue(25, 1, "2020-01-02 10:00:00");
    EXPECT_THROW(run.Executor->Execute(25), EPgError);
    EXPECT_EQ(log.GetText().find("All Date"), std::string::npos) << log.GetText();
    run.Row(26, {"2", "2020-01-03 10:00:00"});
    run.Executor->Finish();
    // Only rows 0 and 26 are stored, and both failed rows leave nothing behind.
    EXPECT_EQ(Count(db, "k"), 2);
}

TEST(WriteExecutorDbTest, RejectedRecordLeavesNothingInTheNextRow) {
    TTestDatabase db;
    db.Pg().Exec("create table " + db.Table("r") + " (id integer, note text, flag boolean)");
    TWriteRun run(db,
                  MakeStruct(db.Schema(), "r",
                             {{"id", "integer", TFieldType::ftInteger},
                              {"note", "text"},
                              {"flag", "boolean", TFieldType::ftBoolean}}),
                  std::make_unique<TValuesArrayExecutor>());
    run.Row(0, {"1", "one", "1"});
    // The flag fails after id and note were rendered; the writer goes on with the next record.
    EXPECT_THROW(run.Row(1, {"2", "bad", "maybe"}), std::invalid_argument);
    run.Row(1, {"3", "good", "0"});
    // The same after a record abandoned without an error, started afresh by NewRecord.
    run.Executor->SetValue(2, 0, "4");
    run.Executor->NewRecord();
    run.Row(2, {"5", "fine", "1"});
    run.Executor->Finish();
    EXPECT_EQ(db.Rows("select id, note, flag from " + db.Table("r") + " order by id"),
              (std::vector<std::string>{"1|one|t", "3|good|f", "5|fine|t"}));
}

TEST(WriteExecutorDbTest, BothExecutorsStoreTheSameBooleans) {
    // Words of either case count, surrounding spaces are trimmed, and any nonzero number such as
    // "2" reads as true.
    const std::vector<std::pair<std::string, std::string>> words = {{"yes", "t"},
                                                                    {"Y", "t"},
                                                                    {"\xe6\x98\xaf", "t"},
                                                                    {"t", "t"},
                                                                    {"On", "t"},
                                                                    {"TRUE", "t"},
                                                                    {"1", "t"},
                                                                    {"2", "t"},
                                                                    {"no", "f"},
                                                                    {"n", "f"},
                                                                    {"\xe5\x90\xa6", "f"},
                                                                    {"F", "f"},
                                                                    {"off", "f"},
                                                                    {"false", "f"},
                                                                    {"0", "f"},
                                                                    {" yes ", "t"}};
    TTestDatabase db;
    std::vector<std::unique_ptr<TDBWriteExecutor>> executors;
    executors.push_back(std::make_unique<TValuesArrayExecutor>());
    executors.push_back(std::make_unique<TOneByOneExecutor>());
    for (std::size_t e = 0; e < executors.size(); ++e) {
        const std::string table = "b" + std::to_string(e);
        db.Pg().Exec("create table " + db.Table(table) + " (id integer, flag boolean)");
        TWriteRun run(db,
                      MakeStruct(db.Schema(), table,
                                 {{"id", "integer", TFieldType::ftInteger},
                                  {"flag", "boolean", TFieldType::ftBoolean}}),
                      std::move(executors[e]));
        for (std::size_t i = 0; i < words.size(); ++i) {
            run.Row(static_cast<int>(i), {std::to_string(i), words[i].first});
        }
        run.Executor->Finish();
        const auto rows = db.Rows("select flag from " + db.Table(table) + " order by id");
        ASSERT_EQ(rows.size(), words.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(rows[i], words[i].second) << table << " word '" << words[i].first << "'";
        }
    }
}

TEST(WriteExecutorDbTest, UpdateWithoutItsKeyWritesNothing) {
    TTestDatabase db;
    db.Pg().Exec("create table " + db.Table("u") + " (id integer, note text)");
    db.Pg().Exec("insert into " + db.Table("u") + " values (1, 'a'), (2, 'b')");
    auto s =
        MakeStruct(db.Schema(), "u", {{"id", "integer", TFieldType::ftInteger}, {"note", "text"}}, "Update");
    // The update key names a column that is not in the structure. Preparing the executor then
    // throws std::invalid_argument before anything is sent, so both existing rows stay as they
    // were.
    s->UpdateKey = "missing";
    EXPECT_THROW(TWriteRun(db, std::move(s), std::make_unique<TOneByOneExecutor>()), std::invalid_argument);
    EXPECT_EQ(db.Rows("select id, note from " + db.Table("u") + " order by id"),
              (std::vector<std::string>{"1|a", "2|b"}));
}

// With "detect per record", each value's own shape decides how it is read. "20190315" becomes
// 2019-03-15 00:00:00, "31.12.2019" becomes 2019-12-31 00:00:00, and an empty value becomes null.
// Both executors must give the same result.
TEST(WriteExecutorDbTest, FormatDetectedPerRecordStoresEachValue) {
    TTestDatabase db;
    for (const std::string table : {"d0", "d1"}) {
        db.Pg().Exec("create table " + db.Table(table) + " (id integer, at timestamp)");
        std::unique_ptr<TDBWriteExecutor> executor;
        if (table == "d0") {
            executor = std::make_unique<TValuesArrayExecutor>();
        } else {
            executor = std::make_unique<TOneByOneExecutor>();
        }
        TWriteRun run(db,
                      MakeStruct(db.Schema(), table,
                                 {{"id", "integer", TFieldType::ftInteger},
                                  {"at", "timestamp", TFieldType::ftDateTime, "detect per record"}}),
                      std::move(executor));
        run.Row(0, {"1", "2019-03-01 10:20:30"});
        run.Row(1, {"2", "20190315"});
        run.Row(2, {"3", "31.12.2019"});
        run.Row(3, {"4", ""});
        run.Executor->Finish();
        EXPECT_EQ(db.Rows("select id, at from " + db.Table(table) + " order by id"),
                  (std::vector<std::string>{"1|2019-03-01 10:20:30", "2|2019-03-15 00:00:00",
                                            "3|2019-12-31 00:00:00", "4|<null>"}))
            << table;
    }
}

} // namespace
} // namespace kestrin
