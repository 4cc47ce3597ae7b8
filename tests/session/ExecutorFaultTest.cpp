// Session runs that go wrong: a log file that is a source file, an item that fails after it sent
// rows, the error limit, a writer that fails at its end, a skipped item and a stale stop request.

#include "app/Settings.h"
#include "session/DestSetOptions.h"
#include "session/ExecutorTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

using namespace kestrin::test;
namespace fs = std::filesystem;

const std::string LogIsSource = "Log File can not set to Source Data File.";

TEST_F(ExecutorTest, TheOutputersLogFileIsNeverASourceFile) {
    WriteFile(Dir.File("a.csv"), Csv(1, 3));
    fs::create_symlink(Dir.File("a.csv"), Dir.File("link.csv"));
    auto single = Load(SingleSession(Dir.File("a.csv")));
    auto folder = Load(FolderSession({{"b.csv", Csv(4, 6)}, {"c.csv", Csv(7, 9)}}));
    const std::vector<std::pair<TConvertSession*, std::string>> cases{
        {single.get(), Dir.File("a.csv")},
        {single.get(), Dir.File("link.csv")},
        {folder.get(), Dir.File("in/c.csv")},
        {folder.get(), Dir.File("in/../in/b.csv")},
    };
    for (const auto& [session, logFile] : cases) {
        SCOPED_TRACE(logFile);
        const std::string before = ReadFile(logFile);
        // The window's outputer: its memo still shows why nothing ran.
        TProgressConvertOutputer outputer;
        std::vector<std::string> memo;
        outputer.MemoLine = [&memo](const std::string& line) { memo.push_back(line); };
        outputer.FileName = logFile;
        TRecordingBatchOutputer batch;
        TMemoryLogAppender log;
        {
            const TScopedAppender scoped(Global(), log);
            Executor.SetSession(*session);
            Executor.SetOutputer(outputer);
            Executor.SetBatchOutputer(&batch);
            EXPECT_FALSE(Executor.Execute());
        }
        EXPECT_EQ(ReadFile(logFile), before);
        EXPECT_EQ(outputer.FileName, logFile);
        EXPECT_EQ(memo, std::vector<std::string>{LogIsSource});
        EXPECT_EQ(batch.Calls,
                  (std::vector<std::string>{"start", "total " + std::to_string(session->ItemCount()),
                                            "message " + LogIsSource}));
        EXPECT_NE(log.GetText().find(LogIsSource), std::string::npos);
        EXPECT_EQ(Count("t"), 0);
    }

    // The command line's outputer writes nothing there either; the program's log tells why.
    Outputer.FileName = Dir.File("a.csv");
    TMemoryLogAppender log;
    {
        const TScopedAppender scoped(Global(), log);
        Executor.SetSession(*single);
        Executor.SetOutputer(Outputer);
        Executor.SetBatchOutputer(nullptr);
        EXPECT_FALSE(Executor.Execute());
    }
    EXPECT_EQ(ReadFile(Dir.File("a.csv")), Csv(1, 3));
    EXPECT_NE(log.GetText().find(LogIsSource), std::string::npos);

    // Any other log file runs as usual.
    ASSERT_TRUE(Run(*single));
    EXPECT_EQ(Count("t"), 3);
}

TEST_F(ExecutorTest, RowsAFailedItemSentAreToldAndCounted) {
    WriteFile(Dir.File("a.csv"), Csv(1, 150));
    auto session = Load(SingleSession(Dir.File("a.csv")));
    int records = 0;
    const TScopedHook hook([&records] {
        if (++records == 120) {
            throw std::runtime_error("window gone");
        }
    });
    TRecordingBatchOutputer batch;
    ASSERT_TRUE(Run(*session, &batch));

    // The first group of 100 went out at once, the other 20 when the item ended.
    EXPECT_EQ(Count("t"), 120);
    EXPECT_EQ(Executor.TotalRecords, 120);
    EXPECT_EQ(From(LogLines(LogFile), "Convert Failed"),
              (std::vector<std::string>{"Convert Failed",
                                        "ConvertSessionExecutor.Convert GridDataConverter.Execute Exception",
                                        "window gone", "120 records    Elapsed: 00:00:00",
                                        "Total Convert Records: 120", "End Convert"}))
        << ReadFile(LogFile);
    EXPECT_EQ(batch.Calls, (std::vector<std::string>{"start", "total 1", "item a.csv", "status Failed",
                                                     "dest t", "finish 120"}));
}

TEST_F(ExecutorTest, ARunOverTheErrorLimit) {
    Exec("ALTER TABLE " + Table("t") + " ADD CHECK (name <> 'bad')");
    std::string csv = "id,name\n";
    for (int id = 1; id <= 10; ++id) {
        csv += std::to_string(id) + (id == 2 || id == 3 || id == 5 || id == 6 ? ",bad\n" : ",ok\n");
    }
    WriteFile(Dir.File("a.csv"), csv);
    // Upsert writes one statement per record, so each failure is seen at its record.
    std::string path = SingleSession(Dir.File("a.csv"), "ErrorsToAllow=2\r\n");
    std::string text = ReadFile(path);
    text.replace(text.find("LoadType=0"), 10, "LoadType=3\r\nUpdateKey=id");
    WriteFile(path, text);
    auto session = Load(path);
    ASSERT_TRUE(Run(*session));

    EXPECT_EQ(Count("t"), 2);
    const auto lines = LogLines(LogFile);
    const auto limit = From(lines, "Maxinum error count (2) exceeded. ");
    ASSERT_EQ(limit.size(), 8u) << ReadFile(LogFile);
    // The records after the stop are told, so that every record of the source is accounted for.
    EXPECT_EQ(limit[1], "5 records not processed: Maxinum error count (2) exceeded.");
    EXPECT_EQ(limit[2], "On record index 6, Please see the Bad File: " + Dir.File("a_bad.txt") + ".");
    EXPECT_EQ(limit[3].rfind("From File: ", 0), 0u) << limit[3];
    EXPECT_EQ(limit[4].rfind("To Table: ", 0), 0u) << limit[4];
    EXPECT_EQ(std::vector<std::string>(limit.begin() + 5, limit.end()),
              (std::vector<std::string>{"2 records    Elapsed: 00:00:00.  3 rows can not convert.",
                                        "Total Convert Records: 2", "End Convert"}));
    EXPECT_EQ(CountOf(ReadFile(Dir.File("a_bad.txt")), "bad"), 3);
}

/// Leaves the destination connection inside a failed transaction, so that the next statement of
/// the writer fails although no row of it is refused; `Recover` ends that transaction.
class TFailingConnection {
public:
    explicit TFailingConnection(TPgConnection& pg) : FPg(pg) {}
    void Break() {
        FPg.Exec("BEGIN");
        try {
            FPg.Exec("SELECT 1/0");
        } catch (const std::exception&) {
        }
    }
    void Recover() { FPg.Exec("ROLLBACK"); }

private:
    TPgConnection& FPg;
};

/// Upsert on the one-row route alone (config.ini's FastRoutes off) while it lives: each record is
/// written by its own statement.
struct TOneRowUpsert {
    TOneRowUpsert() { TDBImportSettings::FastRoutes = false; }
    ~TOneRowUpsert() { TDBImportSettings::FastRoutes = true; }
};

/// The session file loads by Upsert: one prepared statement per run, so ending the writer's run
/// sends a statement of its own (releasing it) after the last record.
void LoadByUpsert(const std::string& path) {
    std::string text = ReadFile(path);
    text.replace(text.find("LoadType=0"), 10, "LoadType=3\r\nUpdateKey=id");
    WriteFile(path, text);
}

TEST_F(ExecutorTest, AWriterThatFailsAtTheEndLeavesTheItemPartly) {
    // Every record is written by its own statement: only ending the writer's run fails.
    WriteFile(Dir.File("a.csv"), Csv(1, 100));
    const std::string path = SingleSession(Dir.File("a.csv"));
    LoadByUpsert(path);
    const TOneRowUpsert route;
    auto session = Load(path);
    TFailingConnection connection(Pg());
    int records = 0;
    const TScopedHook hook([&] {
        if (++records == 100) {
            connection.Break();
        }
    });
    TRecordingBatchOutputer batch;
    ASSERT_TRUE(Run(*session, &batch));
    connection.Recover();

    EXPECT_EQ(Count("t"), 100);
    EXPECT_EQ(batch.Calls, (std::vector<std::string>{"start", "total 1", "item a.csv", "status Partly",
                                                     "records 100", "dest t", "finish 100"}));
    const auto lines = LogLines(LogFile);
    EXPECT_TRUE(Contains(lines, "Total Convert Records: 100")) << ReadFile(LogFile);
    // The writer's failure is told as the item's error.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("On record index "); }),
              1)
        << ReadFile(LogFile);
    EXPECT_EQ(CountOf(ReadFile(LogFile), "current transaction is aborted"), 1);
    // The item's end line is still written, once, with the rows that reached the table.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.starts_with("100 records    Elapsed: "); }),
        1)
        << ReadFile(LogFile);
}

TEST_F(ExecutorTest, AWriterThatFailsAfterTheLastItemMakesTheItemThatRanLastPartly) {
    const std::string path =
        FolderSession({{"a.csv", Csv(1, 100)}, {"b.csv", Csv(101, 200)}, {"c.csv", Csv(201, 210)}});
    LoadByUpsert(path);
    const TOneRowUpsert route;
    auto session = Load(path);
    // The last file goes away between the scan and the run: the writer's run ends after the loop.
    fs::remove(Dir.File("in/c.csv"));
    TFailingConnection connection(Pg());
    int records = 0;
    const TScopedHook hook([&] {
        if (++records == 200) {
            connection.Break();
        }
    });
    TRecordingBatchOutputer batch;
    ASSERT_TRUE(Run(*session, &batch));
    connection.Recover();

    EXPECT_EQ(Count("t"), 200);
    ASSERT_GE(batch.Calls.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(batch.Calls.end() - 5, batch.Calls.end()),
        (std::vector<std::string>{"item b.csv", "status Partly", "records 100", "dest t", "finish 200"}));
    EXPECT_EQ(From(LogLines(LogFile), "Total Convert Records: 200"),
              (std::vector<std::string>{"Total Convert Records: 200", "End Convert", "Total 3 files",
                                        "Converted 3 files", "Succeeded 1 files", "Failed (partly) 2 files",
                                        "Failed (partly) files:", "Item on index: 2", Dir.File("in/b.csv")}))
        << ReadFile(LogFile);
}

TEST_F(ExecutorTest, SkippedItemsAreNotMoved) {
    std::filesystem::create_directories(Dir.File("in"));
    WriteFile(Dir.File("in/a.csv"), Csv(1, 3));
    const std::string path = Dir.File("folder.ldm");
    WriteFile(path,
              "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nDataFolder=" +
                  Dir.File("in") + "\r\nFilter=*.csv\r\nMoveFiles=1\r\nMoveToFolder=" + Dir.File("done") +
                  "\r\n" + CommonKeys());
    auto session = Load(path);
    dynamic_cast<TTableDestOptions&>(session->DestSetOptions().DestOptions()).ImportMode() = "Struct Only";
    ASSERT_TRUE(Run(*session));
    EXPECT_TRUE(fs::exists(Dir.File("in/a.csv")));
    EXPECT_FALSE(fs::exists(Dir.File("done/a.csv")));
    EXPECT_EQ(Count("t"), 0);
}

TEST_F(ExecutorTest, AStopWhileIdleIsNotKeptForTheNextRun) {
    WriteFile(Dir.File("a.csv"), Csv(1, 3));
    auto session = Load(SingleSession(Dir.File("a.csv")));
    Executor.Stop();
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(Count("t"), 3);
    EXPECT_FALSE(Executor.Stopping());
}

} // namespace
} // namespace kestrin
