// The record loop over text files into real tables: counts, status texts and events, the error
// limit, row windows, the column check, the bad-row file, rows rejected when buffered rows are
// sent, and the writer run shared by the items of a set.

#include "app/Log.h"
#include "app/Settings.h"
#include "session/ConvertItem.h"
#include "session/ConvertOptions.h"
#include "session/DestTestSupport.h"
#include "session/IterativeConverter.h"
#include "writing/SqlWriter.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>

namespace kestrin {
namespace {

using test::CountOf;
using test::ReadFile;
using test::TScopedHook;
using test::WriteFile;

/// "id,n" and one line per id with n = id; the ids in `bad` get n = 5000, which the table's
/// check refuses.
std::string Csv(int from, int to, const std::set<int>& bad = {}) {
    // Builds the text row by row after the header, so id n sits on line n + 1 of the file; for
    // example, Csv(1, 3, {2}) gives "id,n\n1,1\n2,5000\n3,3\n".
    std::string text = "id,n\n";
    for (int id = from; id <= to; ++id) {
        // 5000 breaks the table's CHECK (n < 1000) from SetUp. Other rows keep n = id, so they
        // pass only while ids stay below 1000, as they do in every test here.
        text += std::to_string(id) + "," + (bad.count(id) ? "5000" : std::to_string(id)) + "\n";
    }
    return text;
}

/// The bad-row file's form of records: byte-order mark, quoted header, one quoted line each.
std::string BadFileText(const std::vector<std::string>& lines) {
    // The header and every line end in CRLF, and the leading three bytes are the UTF-8 byte-order
    // mark. Callers pass each line already quoted, such as "\"10\",\"5000\"".
    std::string text = "\xEF\xBB\xBF\"id\",\"n\"\r\n";
    for (const auto& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

/// The error text of a record rejected by the check on n: its line and its two columns.
std::string RejectText(int id, int line) {
    const std::string value = std::to_string(id);
    return "Write Data Error, at:  Line " + std::to_string(line) + "\r\nCol: 0  Value: " + value +
           "  Length: " + std::to_string(value.size()) + "\r\nCol: 1  Value: 5000  Length: 4\r\n\r\n";
}

/// Makes the bad-row file of `source` impossible to create: its name and its backup name are
/// taken by folders that cannot be moved onto each other.
void BlockBadFile(const std::string& badFile) {
    // A child inside each folder keeps both of them non-empty, so neither can replace the other
    // and no regular file can be made at either name.
    std::filesystem::create_directories(badFile + "/x");
    std::filesystem::create_directories(badFile + ".bak/y");
}

// Each test gets the table t (id primary key, n checked below 1000) and a converter wired to one
// item whose option objects are fixture members. Callbacks append one letter per event to Events:
// S start, E end, X error, M message, and "." progress.
class ConvertLoopTest : public test::TDestDatabaseTest {
protected:
    void SetUp() override {
        TDestDatabaseTest::SetUp();
        Exec("CREATE TABLE " + Table("t") + " (id integer PRIMARY KEY, n integer CHECK (n < 1000))");
        // The item holds raw pointers to these members, so the options live as long as the fixture
        // and tests may change them between runs.
        Converter.ConvertItem = &Item;
        Item.ConvertTypeOptions = Type.get();
        Item.RowsSelectOptions = &RowsSelect;
        Item.MiscOptions = &Misc;
        Converter.Status.OnStart = [this](TConvertStatus&) { Events += "S"; };
        Converter.Status.OnEnd = [this](TConvertStatus&) { Events += "E"; };
        // Each error callback copies LastError. Errors therefore keeps every error text in order,
        // while Status().LastError holds only the most recent one.
        Converter.Status.OnError = [this](TConvertStatus& s) {
            Events += "X";
            Errors.push_back(s.LastError);
        };
        Converter.Status.OnMessage = [this](TConvertStatus&) { Events += "M"; };
        Converter.Status.OnProgress = [this](TConvertStatus&) { Events += "."; };
    }

    /// Writes the file and makes it the item's source.
    TTxtSourceOptions& UseSource(const std::string& name, const std::string& content) {
        // Earlier sources stay owned by the vector after a switch, so any pointer to them stays
        // valid; the item always points at the newest one.
        WriteFile(Dir.File(name), content);
        Sources.push_back(Source(name));
        Item.SourceOptions = Sources.back().get();
        return *Sources.back();
    }
    TTableDestOptions& UseDest(const std::string& mode, const std::string& key = "") {
        // Replacing DestOptions destroys the previous destination, so the item pointer is reset
        // right away.
        DestOptions = Dest("t", mode, key);
        Item.DestOptions = DestOptions.get();
        return *DestOptions;
    }
    // Ids come back as text, sorted numerically by the query.
    std::vector<std::string> Ids() { return Rows("SELECT id FROM " + Table("t") + " ORDER BY id"); }
    TConvertStatus& Status() { return Converter.Status; }

    std::unique_ptr<TConvertTypeOptions> Type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
    TConvertRowsSelectOptions RowsSelect;
    TConvertMiscOptions Misc;
    std::vector<std::unique_ptr<TTxtSourceOptions>> Sources;
    std::unique_ptr<TTableDestOptions> DestOptions;
    TConvertItem Item;
    TGridDataConverter Converter;
    std::string Events;
    std::vector<std::string> Errors;
};

// One item alone, with no set flags, runs its writer from start to end inside Execute.
TEST_F(ConvertLoopTest, SmallFileIntoTable) {
    UseSource("in.csv", Csv(1, 5));
    UseDest("Append");
    int pumped = 0;
    // Here the hook runs once per converted record, so five records give five calls.
    TScopedHook hook([&] { ++pumped; });
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().TotalRows, 5);
    EXPECT_EQ(Status().ConvertedRows, 5);
    EXPECT_EQ(Status().ErrorRows, 0);
    EXPECT_EQ(Status().Message, "");
    EXPECT_EQ(Status().LastError, "");
    // One progress event per record, between the single start and the single end.
    EXPECT_EQ(Events, "S.....E");
    EXPECT_EQ(pumped, 5);
    EXPECT_EQ(Converter.RecordIndex, 5);
    EXPECT_EQ(Status().SourceDesc.rfind("From File: ", 0), 0u) << Status().SourceDesc;
    EXPECT_EQ(Status().DestDesc, "To Table: " + Q(Schema) + "." + Q("t"));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Rows("SELECT n FROM " + Table("t") + " WHERE id = 4"), (std::vector<std::string>{"4"}));
    EXPECT_FALSE(std::filesystem::exists(Dir.File("in_bad.txt")));
    // A single item ends its writer run itself, so none stays open after Execute.
    EXPECT_FALSE(Converter.WriterStarted());

    // The same converter and item run again: Replace empties the table first.
    DestOptions->ImportMode() = "Replace";
    // The converter and item are reused: only the source changes, and the Replace mode set above
    // removes ids 1 to 5.
    UseSource("in2.csv", Csv(7, 8));
    Events.clear();
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Ids(), (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(Events, "S..E");
}

TEST_F(ConvertLoopTest, TotalFollowsTheRecordsWhenTheEstimateWasOff) {
    // A quoted line break makes three lines of two records.
    Exec("ALTER TABLE " + Table("t") + " ADD COLUMN note text");
    // MultiLine lets the quoted note span a line break. The pre-run estimate counts three lines,
    // but parsing yields two records.
    UseSource("in.csv", "id,n,note\n1,1,\"two\nlines\"\n2,2,x\n").ParseOptions().MultiLine = true;
    UseDest("Append");
    std::int64_t estimate = 0;
    // This replaces the fixture's start callback, so no S is recorded in this test. It captures
    // TotalRows as it stands when the run starts.
    Converter.Status.OnStart = [&](TConvertStatus& status) { estimate = status.TotalRows; };
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(estimate, 3);
    EXPECT_EQ(Status().ConvertedRows, 2);
    // After a full run, TotalRows is set to the records actually read.
    EXPECT_EQ(Status().TotalRows, 2);
    EXPECT_EQ(Count("t"), 2);
}

TEST_F(ConvertLoopTest, NamedSqlFileReceivesTheStatementsInsteadOfTheTable) {
    UseSource("in.csv", Csv(1, 2));
    TDestTableOptions& table = UseDest("Replace").TableOptions();
    // Naming a script file sends the statements there and leaves the table untouched. The
    // description switches to "To File:".
    table.SqlFileName = Dir.File("out.sql");
    table.SqlFileEncoding = "UTF-8";
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().ConvertedRows, 2);
    EXPECT_EQ(Status().DestDesc, "To File: " + Dir.File("out.sql"));
    EXPECT_TRUE(Ids().empty());
    const std::string script = ReadFile(Dir.File("out.sql"));
    EXPECT_EQ(CountOf(script, "insert into"), 2) << script;
    // With Replace, one delete statement comes first, then one insert per record.
    EXPECT_EQ(CountOf(script, "delete from"), 1) << script;
}

TEST_F(ConvertLoopTest, StopFromTheWindowEndsTheLoopBeforeTheNextRecord) {
    UseSource("in.csv", Csv(1, 6));
    UseDest("Append");
    TScopedHook hook([&] {
        // Stop is asked for from inside the hook after the second record. The loop checks it
        // before reading the third record, so id 3 is never written.
        if (Status().ConvertedRows == 2) {
            Converter.Stop();
        }
    });
    EXPECT_TRUE(Converter.Execute());
    EXPECT_TRUE(Converter.IsStopped());
    EXPECT_EQ(Status().ConvertedRows, 2);
    EXPECT_EQ(Status().TotalRows, 6) << "a stopped run keeps its estimate";
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(ConvertLoopTest, ErrorLimitCountsFailedRecords) {
    // Upsert writes one statement per record.
    const std::string csv = Csv(1, 10, {2, 3, 5, 6, 8});
    UseSource("in.csv", csv);
    // Trace: 1 ok, 2 and 3 fail (2 errors), 4 ok, 5 fails (3), 6 fails (4). Four errors exceed the
    // limit of 3, so the run stops with two rows, and the message is set once, giving one M.
    UseDest("Upsert", "id");
    Misc.ErrorsToAllow = 3;
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().Message, "Maxinum error count (3) exceeded. ");
    EXPECT_EQ(Status().ErrorRows, 4);
    EXPECT_EQ(Status().ConvertedRows, 2);
    EXPECT_EQ(CountOf(Events, "M"), 1);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "4"}));

    // No limit: every record is tried; only the first five failures reach the error log.
    Exec("DELETE FROM " + Table("t"));
    // A limit of 0 means no limit.
    Misc.ErrorsToAllow = 0;
    // Twelve records with seven bad ones: 12 - 7 = 5 rows land, ids 1, 4, 7, 10 and 12.
    UseSource("in2.csv", Csv(1, 12, {2, 3, 5, 6, 8, 9, 11}));
    TMemoryLogAppender errors;
    // At Error level the appender keeps only error entries. Seven failures produce five
    // check-constraint entries, which is the cap this test pins.
    errors.Level = TLogLevel::Error;
    TScopedAppender scoped(Global(), errors);
    Events.clear();
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().Message, "");
    EXPECT_EQ(Status().ErrorRows, 7);
    EXPECT_EQ(Status().ConvertedRows, 5);
    EXPECT_EQ(Status().TotalRows, 12);
    EXPECT_EQ(CountOf(errors.GetText(), "violates check constraint"), 5);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "4", "7", "10", "12"}));
}

TEST_F(ConvertLoopTest, RejectedRecordGoesToTheBadFile) {
    UseSource("in.csv", Csv(1, 3, {2}));
    // Upsert sends each record on its own, so the reject is tied to record 2 when it happens.
    UseDest("Upsert", "id");
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().ErrorRows, 1);
    EXPECT_EQ(Status().ConvertedRows, 2);
    const std::string badFile = Dir.File("in_bad.txt");
    ASSERT_TRUE(std::filesystem::exists(badFile));
    const std::string bad = ReadFile(badFile);
    // The bad file holds the rejected source record re-quoted, and only that record.
    EXPECT_NE(bad.find("\"2\",\"5000\""), std::string::npos) << bad;
    EXPECT_EQ(CountOf(bad, "5000"), 1);
    // The first error is the record's write error; the last is the note pointing at the bad file.
    ASSERT_GE(Errors.size(), 2u);
    EXPECT_EQ(Errors.front().rfind("Write Data Error, at:  Line ", 0), 0u) << Errors.front();
    EXPECT_NE(Errors.front().find("Col: 1  Value: 5000  Length: 4\r\n"), std::string::npos) << Errors.front();
    EXPECT_EQ(Status().LastError, "On record index " + std::to_string(Converter.CurrentRecNo()) +
                                      ", Please see the Bad File: " + badFile + ".");
    EXPECT_EQ(Events.back(), 'E');
}

TEST_F(ConvertLoopTest, PartRowSelection) {
    UseSource("in.csv", Csv(1, 8));
    UseDest("Append");
    // Part means skip SkipRows records, then load LoadRows. Skipping 10 of 8 is refused by a throw
    // before any row is written.
    RowsSelect.LoadRowsType = "Part";
    RowsSelect.SkipRows = 10;
    RowsSelect.LoadRows = 5;
    try {
        Converter.Execute();
        FAIL() << "skipping past the end must be refused";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Error: Skip rows (10) >= Total rows (8)");
    }
    EXPECT_TRUE(Ids().empty());

    // The type is matched in lower case too. Skipping 2 and loading 3 gives ids 3 to 5, and
    // TotalRows becomes the window size 3.
    RowsSelect.LoadRowsType = "part";
    RowsSelect.SkipRows = 2;
    RowsSelect.LoadRows = 3;
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().TotalRows, 3);
    EXPECT_EQ(Status().ConvertedRows, 3);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"3", "4", "5"}));
}

TEST_F(ConvertLoopTest, MoreSourceColumnsThanDestinationFieldsFailsBeforeAnyRecord) {
    // Four source columns against the table's two fields. The item is refused before the start
    // callback, so Events stays empty.
    UseSource("in.csv", "id,n,x,y\n1,2,3,4\n");
    UseDest("Append");
    try {
        Converter.Execute();
        FAIL() << "the column check must refuse the item";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "ReadColumnCount: 4 > WriteColumnCount: 2, SourceOptions.SelectedColumnCount: 4, "
                     "SourceOptions.OriginColumnCount: 4. ");
    }
    EXPECT_TRUE(Ids().empty());
    EXPECT_EQ(Events, "");
}

TEST_F(ConvertLoopTest, RowsRejectedInTheLastGroupAreCountedAndKept) {
    // Append buffers up to 100 rows: all five are sent by the writer's final step.
    UseSource("in.csv", Csv(1, 5, {2, 4}));
    // Ids 2 and 4 are refused only when the buffer is finally sent, yet each still counts as one
    // error row and is written to the bad file.
    UseDest("Append");
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().ErrorRows, 2);
    EXPECT_EQ(Status().ConvertedRows, 3);
    EXPECT_EQ(Status().TotalRows, 5);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "3", "5"}));
    const std::string badFile = Dir.File("in_bad.txt");
    ASSERT_TRUE(std::filesystem::exists(badFile));
    EXPECT_EQ(CountOf(ReadFile(badFile), "5000"), 2);
    EXPECT_EQ(Status().LastError, "On record index " + std::to_string(Converter.CurrentRecNo()) +
                                      ", Please see the Bad File: " + badFile + ".");
    EXPECT_EQ(Events.back(), 'E') << "the end is reported";
    // The single item's writer run has ended by the time Execute returns.
    EXPECT_FALSE(Converter.WriterStarted());
}

TEST_F(ConvertLoopTest, RejectedRecordsOfAGroupAreCountedOneByOne) {
    // With groups of 100, ids 10, 20 and 30 fail in the first group, 150 in the second, and 240
    // and 245 in the last: six rejects and 250 - 6 = 244 rows.
    const std::set<int> bad{10, 20, 30, 150, 240, 245};
    UseSource("in.csv", Csv(1, 250, bad));
    UseDest("Append");
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().ErrorRows, 6);
    EXPECT_EQ(Status().ConvertedRows, 244);
    EXPECT_EQ(Count("t"), 244);
    EXPECT_EQ(CountOf(ReadFile(Dir.File("in_bad.txt")), "5000"), 6);

    // The limit speaks of records too: three rejects in the first group pass a limit of 2.
    Exec("DELETE FROM " + Table("t"));
    Misc.ErrorsToAllow = 2;
    // The same in.csv runs again. The first group sent holds three rejects, which exceed 2, so the
    // run stops after it with 100 - 3 = 97 rows.
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().Message, "Maxinum error count (2) exceeded. ");
    EXPECT_EQ(Status().ErrorRows, 3);
    EXPECT_EQ(Status().ConvertedRows, 97);
    EXPECT_EQ(Count("t"), 97);
}

TEST_F(ConvertLoopTest, ExceptionInTheLoopStillSendsTheBufferedRows) {
    UseSource("in.csv", Csv(1, 5));
    UseDest("Append");
    // Throwing from the hook after the third record leaves rows 1 to 3 buffered. They are still
    // sent before the exception leaves Execute, and StepName names the step that was running.
    TScopedHook hook([&] {
        if (Status().ConvertedRows == 3) {
            throw std::runtime_error("window gone");
        }
    });
    EXPECT_THROW(Converter.Execute(), std::runtime_error);
    EXPECT_EQ(Converter.StepName, "DoAfterConvertOneRecord");
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(Converter.WriterStarted());
}

TEST_F(ConvertLoopTest, RejectedRowsOfAGroupReachTheBadFileAsTheirSourceRecords) {
    // Ids 10, 50 and 99 fail in the first group of 100 (sent by a Write), id 103 in the rest
    // (sent when the item ends). Id n is on line n + 1.
    UseSource("in.csv", Csv(1, 105, {10, 50, 99, 103}));
    UseDest("Append");
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().ErrorRows, 4);
    EXPECT_EQ(Status().ConvertedRows, 101);
    EXPECT_EQ(Count("t"), 101);
    // The bad file lists the rejects in source order, whether their group was sent by a Write or
    // at the item's end.
    EXPECT_EQ(ReadFile(Dir.File("in_bad.txt")),
              BadFileText({"\"10\",\"5000\"", "\"50\",\"5000\"", "\"99\",\"5000\"", "\"103\",\"5000\""}));
    ASSERT_EQ(Errors.size(), 5u) << "four records, then the bad-file note";
    const std::vector<std::pair<int, int>> rejected{{10, 11}, {50, 51}, {99, 100}, {103, 104}};
    for (std::size_t i = 0; i < rejected.size(); ++i) {
        const auto [id, line] = rejected[i];
        const std::string& error = Errors[i];
        EXPECT_EQ(error.rfind(RejectText(id, line), 0), 0u) << error;
        // The message is that row's own: its statement and the database's refusal.
        EXPECT_NE(error.find("(" + std::to_string(id) + ","), std::string::npos) << error;
        EXPECT_EQ(CountOf(error, "violates check constraint"), 1) << error;
    }
}

TEST_F(ConvertLoopTest, ManyRejectsOfOneGroupLogTwentyDebugLinesAndOneNote) {
    std::set<int> bad;
    // Every third id from 3 to 90 is bad: 30 rejects, all within the single group of 100.
    for (int id = 1; id <= 30; ++id) {
        bad.insert(id * 3);
    }
    UseSource("in.csv", Csv(1, 100, bad));
    UseDest("Append");
    TMemoryLogAppender log;
    TScopedAppender scoped(Global(), log);
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().ErrorRows, 30);
    const std::string text = log.GetText();
    // Debug lines stop after 20 rejects, and one note follows. The error log still keeps its five
    // entries.
    EXPECT_EQ(CountOf(text, "TGridDataConverter.ConvertOneRecord DataWriter.Write  Line "), 20);
    EXPECT_EQ(CountOf(text, "DataWriter.Write Error Count>20"), 1);
    EXPECT_EQ(CountOf(text, "violates check constraint"), 20 + 5) << "debug lines and the five logged errors";
}

TEST_F(ConvertLoopTest, RejectedRowsAreLoggedWhenTheBadFileCannotBeWritten) {
    // Id 5 falls in the first group of 100 and id 101 in the rest, so two groups each carry one
    // reject, leaving 102 - 2 = 100 rows.
    BlockBadFile(Dir.File("in_bad.txt"));
    UseSource("in.csv", Csv(1, 102, {5, 101}));
    UseDest("Append");
    TMemoryLogAppender errors;
    errors.Level = TLogLevel::Error;
    TScopedAppender scoped(Global(), errors);
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().ErrorRows, 2);
    EXPECT_EQ(Status().ConvertedRows, 100);
    const std::string text = errors.GetText();
    // With no bad file possible, each group with rejects logs one "Rejected rows:" error listing
    // each record's line and quoted text.
    EXPECT_EQ(CountOf(text, "Rejected rows:"), 2) << text;
    EXPECT_NE(text.find("Line 6: \"5\",\"5000\""), std::string::npos) << text;
    EXPECT_NE(text.find("Line 102: \"101\",\"5000\""), std::string::npos) << text;
    ASSERT_GE(Errors.size(), 2u);
    EXPECT_EQ(Errors[0].rfind(RejectText(5, 6), 0), 0u) << Errors[0];
    EXPECT_EQ(Errors[1].rfind(RejectText(101, 102), 0), 0u) << Errors[1];
    EXPECT_EQ(Events.back(), 'E');

    // One record at a time: the rejected record is still counted and reported.
    Exec("DELETE FROM " + Table("t"));
    Errors.clear();
    // The same in.csv is sent one record at a time; ids 5 and 101 fail on their own.
    UseDest("Upsert", "id");
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Status().ErrorRows, 2);
    // 102 records minus the two rejects.
    EXPECT_EQ(Count("t"), 100);
    ASSERT_GE(Errors.size(), 2u);
    EXPECT_EQ(Errors[0].rfind(RejectText(5, 6), 0), 0u) << Errors[0];
}

TEST_F(ConvertLoopTest, WriterFailingAtTheEndMarksTheItem) {
    UseSource("in.csv", Csv(1, 3));
    UseDest("Upsert", "id");
    // One statement per record (config.ini's FastRoutes off): after the last record the
    // connection can run nothing more: ending the writer fails, and no row is rejected by it.
    struct TOneRowRoute {
        // The setting is static, so the destructor restores it when the test's scope ends and
        // later tests see the default again.
        TOneRowRoute() { TDBImportSettings::FastRoutes = false; }
        ~TOneRowRoute() { TDBImportSettings::FastRoutes = true; }
    } const route;
    TScopedHook hook([&] {
        // After the third record, a failed statement inside BEGIN leaves the transaction aborted.
        // Ending the writer then fails with "current transaction is aborted", as the checks below
        // expect.
        if (Status().ConvertedRows == 3) {
            Exec("BEGIN");
            EXPECT_ANY_THROW(Exec("SELECT 1/0"));
        }
    });
    EXPECT_TRUE(Converter.Execute());
    // The rollback clears the aborted transaction so the counts below can run.
    Exec("ROLLBACK");
    EXPECT_TRUE(Status().WriterFailed);
    // Ending the writer failed, but no record is blamed for it, so ErrorRows stays 0.
    EXPECT_EQ(Status().ErrorRows, 0);
    EXPECT_EQ(
        Status().LastError.rfind("On record index " + std::to_string(Converter.CurrentRecNo()) + ", ", 0), 0u)
        << Status().LastError;
    EXPECT_NE(Status().LastError.find("current transaction is aborted"), std::string::npos);
    // The rows sent stay in the table: the item still ends, once, after its error.
    EXPECT_EQ(CountOf(Events, "E"), 1) << Events;
    EXPECT_EQ(Events.back(), 'E') << Events;
    // The error event comes before the single end event.
    EXPECT_LT(Events.find('X'), Events.find('E')) << Events;
    EXPECT_EQ(Count("t"), 3);

    // The next item starts clean.
    Exec("DELETE FROM " + Table("t"));
    // Same Upsert destination, new source: the earlier failure mark is cleared.
    UseSource("in2.csv", Csv(1, 2));
    EXPECT_TRUE(Converter.Execute());
    EXPECT_FALSE(Status().WriterFailed);
}

TEST_F(ConvertLoopTest, ScriptFileIsCompleteWithItsLastStatementAndIsClosed) {
    UseSource("in.csv", Csv(1, 2));
    TTableDestOptions& dest = UseDest("Append");
    dest.TableOptions().SqlFileName = Dir.File("out.sql");
    dest.TableOptions().SqlFileEncoding = "UTF-8";
    // The saved limit is restored after the run. SIGXFSZ is ignored so that passing the size limit
    // makes a write fail instead of ending the process.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // After the last statement the file may not grow: nothing more needs to be written.
    TScopedHook hook([&] {
        if (Status().ConvertedRows == 2) {
            rlimit limit = saved;
            // After the second record the file is capped at its current size. Any later write to
            // out.sql would fail, and the run would be marked as failed.
            limit.rlim_cur = std::filesystem::file_size(Dir.File("out.sql"));
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
    });
    const bool result = Converter.Execute();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(result);
    EXPECT_FALSE(Status().WriterFailed) << Status().LastError;
    // The script file is closed once the run ends.
    EXPECT_FALSE(dest.SqlWriter().IsOpen());
}

TEST_F(ConvertLoopTest, EmptyImportModeRunsAsReplace) {
    Exec("INSERT INTO " + Table("t") + " VALUES (99, 1)");
    UseSource("in.csv", Csv(1, 2));
    // With an empty mode, the preset row 99 is removed as in Replace.
    UseDest("");
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2"}));
}

/// The items of a folder session written into one table: one writer run for the whole set.
class ConvertSetTest : public ConvertLoopTest {
protected:
    // Row 99 is inserted before any item runs, so the set's single Replace can be seen to empty
    // the table once.
    void SetUp() override {
        ConvertLoopTest::SetUp();
        Item.IsMultiItem = true;
        UseDest("Replace");
        Exec("INSERT INTO " + Table("t") + " VALUES (99, 1)");
    }
    /// Runs one item of the set; returns false when it failed.
    bool RunItem(const std::string& name, const std::string* content, bool first, bool last) {
        // With no content, the source names a file that was never written, so that item fails.
        if (content) {
            UseSource(name, *content);
        } else {
            Sources.push_back(Source(name));
            Item.SourceOptions = Sources.back().get();
        }
        // The set flags are set on the shared destination before each item runs.
        DestOptions->InSet = true;
        DestOptions->FirstInSet = first;
        DestOptions->LastInSet = last;
        // Failures that throw are reported as false, like failures that return.
        try {
            return Converter.Execute();
        } catch (const std::exception&) {
            return false;
        }
    }
};

TEST_F(ConvertSetTest, WriterStartsWithTheFirstItemThatRunsAndEndsWhenTheLastFails) {
    TMemoryLogAppender log;
    TScopedAppender scoped(Global(), log);
    // Item 0 failed before it ran; item 1 is the first to reach the writer.
    const std::string a = Csv(1, 3, {2});
    const std::string b = Csv(4, 6);
    // first is false, yet this item starts the writer because it is the first to reach it. The run
    // stays open for the next items.
    ASSERT_TRUE(RunItem("a.csv", &a, false, false));
    EXPECT_EQ(Status().ErrorRows, 1) << "the item's buffered rows are sent at its end";
    EXPECT_EQ(Status().ConvertedRows, 2);
    EXPECT_EQ(CountOf(ReadFile(Dir.File("a_bad.txt")), "5000"), 1);
    // Replace emptied the table once, at the start of the run, so row 99 is gone.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "3"}));
    EXPECT_TRUE(Converter.WriterStarted());

    ASSERT_TRUE(RunItem("b.csv", &b, false, false));
    EXPECT_EQ(Status().ErrorRows, 0);
    EXPECT_EQ(Status().ConvertedRows, 3);
    EXPECT_FALSE(std::filesystem::exists(Dir.File("b_bad.txt")));

    // The last item's file is gone: the run of the writer still ends, once.
    EXPECT_FALSE(RunItem("c.csv", nullptr, false, true));
    EXPECT_FALSE(Converter.WriterStarted());
    // The failed last item has already ended the run; FinishSet has nothing to end and returns 0.
    EXPECT_EQ(Converter.FinishSet(), 0);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "3", "4", "5", "6"}));
    const std::string text = log.GetText();
    // Across three items, the destination is prepared once and the writer starts and ends once.
    EXPECT_EQ(CountOf(text, "DestOptions.PrepareConvert"), 1);
    EXPECT_EQ(CountOf(text, "DataWriter.BeforeWork"), 1);
    EXPECT_EQ(CountOf(text, "DataWriter.AfterWork"), 1);
}

TEST_F(ConvertSetTest, FinishSetEndsTheWriterWhenTheLastItemNeverRuns) {
    TMemoryLogAppender log;
    TScopedAppender scoped(Global(), log);
    const std::string a = Csv(1, 2);
    const std::string b = Csv(3, 4, {4});
    ASSERT_TRUE(RunItem("a.csv", &a, true, false));
    ASSERT_TRUE(RunItem("b.csv", &b, false, false));
    EXPECT_EQ(Status().ErrorRows, 1);
    EXPECT_TRUE(Converter.WriterStarted());
    // No item was marked last, so the run stays open and AfterWork has not been logged.
    EXPECT_EQ(CountOf(log.GetText(), "DataWriter.AfterWork"), 0);

    EXPECT_EQ(Converter.FinishSet(), 0);
    EXPECT_FALSE(Converter.WriterStarted());
    EXPECT_EQ(CountOf(log.GetText(), "DataWriter.AfterWork"), 1);
    EXPECT_EQ(Converter.FinishSet(), 0) << "nothing left to end";
    // Id 4 was rejected, so ids 1 to 3 remain.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "3"}));

    // The next run of the session prepares and starts its writer again.
    ASSERT_TRUE(RunItem("a2.csv", &a, true, true));
    EXPECT_EQ(CountOf(log.GetText(), "DestOptions.PrepareConvert"), 2);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(Converter.WriterStarted());
}

TEST_F(ConvertSetTest, FirstItemFailingAfterItsDestinationWasPreparedLeavesTheWriterToTheNext) {
    TMemoryLogAppender log;
    TScopedAppender scoped(Global(), log);
    const std::string wide = "id,n,x,y\n1,2,3,4\n";
    const std::string b = Csv(4, 6);
    // The column check throws after preparation but before the writer starts.
    EXPECT_FALSE(RunItem("a.csv", &wide, true, false)) << "the column check refuses the first item";
    EXPECT_FALSE(Converter.WriterStarted());
    ASSERT_TRUE(RunItem("b.csv", &b, false, true));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"4", "5", "6"}));
    EXPECT_FALSE(Converter.WriterStarted());
    // Item b, though not marked first, started the run and ended it as the last item, so FinishSet
    // returns 0 with nothing to end.
    EXPECT_EQ(Converter.FinishSet(), 0);
    const std::string text = log.GetText();
    EXPECT_EQ(CountOf(text, "DestOptions.PrepareConvert"), 1);
    EXPECT_EQ(CountOf(text, "DataWriter.BeforeWork"), 1);
    EXPECT_EQ(CountOf(text, "DataWriter.AfterWork"), 1);
}

TEST_F(ConvertSetTest, FinishSetTellsWhenEndingTheWriterFailed) {
    // One prepared statement per run: ending the run releases it, which the broken transaction refuses.
    UseDest("Upsert", "id");
    const std::string a = Csv(1, 2);
    // The run stays open after item a, which is neither last nor failed.
    ASSERT_TRUE(RunItem("a.csv", &a, true, false));
    EXPECT_FALSE(Status().WriterFailed);
    Exec("BEGIN");
    EXPECT_ANY_THROW(Exec("SELECT 1/0"));
    // FinishSet returns 0 even when ending fails; the failure shows only as WriterFailed.
    EXPECT_EQ(Converter.FinishSet(), 0);
    Exec("ROLLBACK");
    EXPECT_TRUE(Status().WriterFailed);
    EXPECT_FALSE(Converter.WriterStarted());
    // Upsert keeps the row the table had.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "99"}));
    // A set that ends cleanly clears the mark.
    EXPECT_EQ(Converter.FinishSet(), 0);
    EXPECT_FALSE(Status().WriterFailed);
}

} // namespace
} // namespace kestrin
