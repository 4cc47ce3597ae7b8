// Whole session runs over text files into real tables: the output lines of single-file and folder
// sessions, failing and stopped items, the per-item reports, and the log file check.

#include "session/DestSetOptions.h"
#include "session/ExecutorTestSupport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace kestrin {
namespace {

using namespace kestrin::test;

// The test runs one three-row file into t, then runs the same session again into the now filled
// table.
TEST_F(ExecutorTest, SingleFileSessionLines) {
    WriteFile(Dir.File("a.csv"), Csv(1, 3));
    auto session = Load(SingleSession(Dir.File("a.csv")));
    ASSERT_TRUE(Run(*session));

    // LogLines splits the log file that the fixture's Run writes.
    const auto lines = LogLines(LogFile);
    ASSERT_EQ(lines.size(), 6u) << ReadFile(LogFile);
    EXPECT_EQ(lines[0], "Start Convert");
    EXPECT_EQ(lines[1].rfind("From File: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("To Table: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "3 records    Elapsed: 00:00:00");
    EXPECT_EQ(lines[4], "Total Convert Records: 3");
    EXPECT_EQ(lines[5], "End Convert");
    EXPECT_EQ(Count("t"), 3);
    EXPECT_EQ(Executor.TotalRecords, 3);

    // The executor runs the same session again with the same converter: every row is a duplicate.
    std::filesystem::remove(LogFile);
    ASSERT_TRUE(Run(*session));
    const auto again = LogLines(LogFile);
    // From returns the lines starting at the first one equal to its argument. On the second run
    // all 3 rows collide with the first run's ids, so 0 are converted and the table stays at 3.
    EXPECT_EQ(From(again, "0 records    Elapsed: 00:00:00.  3 rows can not convert."),
              (std::vector<std::string>{"0 records    Elapsed: 00:00:00.  3 rows can not convert.",
                                        "Total Convert Records: 0", "End Convert"}))
        << ReadFile(LogFile);
    EXPECT_EQ(Count("t"), 3);
}

TEST_F(ExecutorTest, RowsRejectedByTheLastFlushMakeTheItemPartly) {
    // Appended rows are sent in groups, so the duplicate surfaces only when the last group goes.
    Exec("INSERT INTO " + Table("t") + " VALUES (2, 'old')");
    WriteFile(Dir.File("a.csv"), Csv(1, 3));
    auto session = Load(SingleSession(Dir.File("a.csv")));
    TRecordingBatchOutputer batch;
    ASSERT_TRUE(Run(*session, &batch));

    EXPECT_EQ(batch.Calls, (std::vector<std::string>{"start", "total 1", "item a.csv", "status Partly",
                                                     "records 2", "dest t", "finish 2"}));
    const auto lines = LogLines(LogFile);
    EXPECT_TRUE(Contains(lines, "Total Convert Records: 2")) << ReadFile(LogFile);
    EXPECT_EQ(Count("t"), 3);
    // The rejected row is written to a file beside the source named with a _bad suffix.
    EXPECT_NE(ReadFile(Dir.File("a_bad.txt")).find("n2"), std::string::npos);
}

TEST_F(ExecutorTest, FolderSessionGoesOnAfterAFileThatCannotBeRead) {
    // Whichever file fails, the others land completely: the writer is started for the first file
    // that runs and ended once, after the last.
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE("failing file " + std::to_string(failing));
        Exec("TRUNCATE " + Table("t"));
        std::filesystem::remove_all(Dir.File("in"));
        std::filesystem::remove(LogFile);
        const std::vector<std::string> names{"a.csv", "b.csv", "c.csv"};
        auto session =
            Load(FolderSession({{"a.csv", Csv(1, 150)}, {"b.csv", Csv(151, 300)}, {"c.csv", Csv(301, 420)}}));
        ASSERT_EQ(session->ItemCount(), 3);
        // The file goes away between the scan and the run.
        std::filesystem::remove(Dir.File("in/" + names[failing]));

        TProgressBatchOutputer batch("files");
        TMemoryLogAppender debugLog;
        {
            const TScopedAppender scoped(Global(), debugLog);
            ASSERT_TRUE(Run(*session, &batch));
        }
        // The writer starts and ends exactly once per run, whichever file fails.
        EXPECT_EQ(CountOf(debugLog.GetText(), "DataWriter.BeforeWork"), 1);
        EXPECT_EQ(CountOf(debugLog.GetText(), "DataWriter.AfterWork"), 1);
        // The files hold 150, 150 and 120 rows, 420 in all. For example, with failing = 2 the
        // third file is lost and 300 rows are expected.
        const int64_t expected = 420 - (failing == 0 ? 150 : failing == 1 ? 150 : 120);
        EXPECT_EQ(Count("t"), expected);
        EXPECT_EQ(Executor.TotalRecords, expected);
        EXPECT_EQ(batch.ItemsDone(), 2);

        const auto lines = LogLines(LogFile);
        const auto failure = From(lines, "Convert Failed");
        ASSERT_GE(failure.size(), 3u) << ReadFile(LogFile);
        // The context line carries the index of the failing item as given to ConfigOne.
        EXPECT_EQ(failure[1], "ConvertSessionExecutor.Convert ConvertSession.ConfigOne(" +
                                  std::to_string(failing) + ") Exception");
        EXPECT_NE(failure[2].find(names[failing]), std::string::npos) << failure[2];
        // A file that cannot be read still counts as converted, so Converted is 3, Succeeded is 2,
        // and the failed file is listed by its index.
        EXPECT_EQ(From(lines, "Total Convert Records: " + std::to_string(expected)),
                  (std::vector<std::string>{
                      "Total Convert Records: " + std::to_string(expected), "End Convert", "Total 3 files",
                      "Converted 3 files", "Succeeded 2 files", "Failed (partly) 1 files",
                      "Failed (partly) files:", "Item on index: " + std::to_string(failing)}));
    }
}

TEST_F(ExecutorTest, StopDuringTheSecondFile) {
    auto session =
        Load(FolderSession({{"a.csv", Csv(1, 10)}, {"b.csv", Csv(11, 20)}, {"c.csv", Csv(21, 30)}}));
    int records = 0;
    // The hook runs once per record. The first file has 10 records, so the 15th record is the
    // fifth of the second file.
    const TScopedHook hook([&] {
        if (++records == 15) {
            Executor.Stop();
        }
    });
    TRecordingBatchOutputer batch;
    ASSERT_TRUE(Run(*session, &batch));
    // The stop request is cleared when the run ends, so it does not carry over to the next run.
    EXPECT_FALSE(Executor.Stopping());

    // The five records before the stop are kept; the third file is never started.
    EXPECT_EQ(Count("t"), 15);
    EXPECT_EQ(records, 15);
    const auto lines = LogLines(LogFile);
    EXPECT_TRUE(Contains(lines, "Stopped"));
    // Here the partly failed file is listed by its path, and the third file is neither converted
    // nor counted.
    EXPECT_EQ(From(lines, "Total Convert Records: 15"),
              (std::vector<std::string>{"Total Convert Records: 15", "End Convert", "Total 3 files",
                                        "Converted 2 files", "Succeeded 1 files", "Failed (partly) 1 files",
                                        "Failed (partly) files:", Dir.File("in/b.csv")}))
        << ReadFile(LogFile);
    EXPECT_EQ(batch.Calls, (std::vector<std::string>{"start", "total 3", "item a.csv", "status Success",
                                                     "records 10", "dest t", "item b.csv", "status Partly",
                                                     "records 5", "dest t", "finish 15"}));

    // The next run starts afresh.
    Exec("TRUNCATE " + Table("t"));
    // Starting at -1000, the 30 records of the next run only bring the counter to -970, so the
    // hook never calls Stop again.
    records = -1000;
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(Count("t"), 30);
}

TEST_F(ExecutorTest, AnItemWithoutRecordLoopCountsNothingAndIsNotDone) {
    WriteFile(Dir.File("a.csv"), Csv(1, 3));
    auto session = Load(SingleSession(Dir.File("a.csv")));
    ASSERT_TRUE(Run(*session));
    // The structure-only mode skips the record loop: the counts of the run before are not its own,
    // and its source was not converted, so it is not among the items that succeeded.
    dynamic_cast<TTableDestOptions&>(session->DestSetOptions().DestOptions()).ImportMode() = "Struct Only";
    std::filesystem::remove(LogFile);
    TRecordingBatchOutputer batch;
    ASSERT_TRUE(Run(*session, &batch));
    EXPECT_EQ(LogLines(LogFile),
              (std::vector<std::string>{"Start Convert", "Total Convert Records: 0", "End Convert"}));
    EXPECT_EQ(batch.Calls, (std::vector<std::string>{"start", "total 1", "item a.csv", "status Partly",
                                                     "records 0", "dest t", "finish 0"}));
    EXPECT_EQ(Count("t"), 3);
}

TEST_F(ExecutorTest, LogFileMustNotBeTheSourceFile) {
    WriteFile(Dir.File("a.csv"), Csv(1, 3));
    std::filesystem::create_symlink(Dir.File("a.csv"), Dir.File("link.csv"));
    // The check must catch both the source path itself and a symlink that resolves to it.
    for (const std::string& logFile : {Dir.File("a.csv"), Dir.File("link.csv")}) {
        SCOPED_TRACE(logFile);
        std::filesystem::remove(LogFile);
        auto session = Load(SingleSession(Dir.File("a.csv"), "LogFile=" + logFile + "\r\n"));
        TRecordingBatchOutputer batch;
        ASSERT_TRUE(Run(*session, &batch));
        EXPECT_EQ(
            LogLines(LogFile),
            (std::vector<std::string>{"Start Convert", "Convert Failed",
                                      "ConvertSessionExecutor.Convert ConvertSession.ConfigOne(0) Exception",
                                      "Log File can not set to Source Data File.", "Total Convert Records: 0",
                                      "End Convert"}));
        EXPECT_EQ(batch.Calls, (std::vector<std::string>{"start", "total 1", "item a.csv", "status Failed",
                                                         "dest t", "finish 0"}));
        EXPECT_EQ(Count("t"), 0);
        // The source is unchanged, so nothing was written into it as a log.
        EXPECT_EQ(ReadFile(Dir.File("a.csv")), Csv(1, 3));
    }
}

TEST_F(ExecutorTest, AnExceptionOutsideTheItemsEndsTheRunWithFalse) {
    WriteFile(Dir.File("a.csv"), Csv(1, 3));
    auto session = Load(SingleSession(Dir.File("a.csv")));
    class TFailingBatch : public TRecordingBatchOutputer {
    public:
        // FinishBatch runs after all items, so the rows are already in the table when it throws,
        // and Run returns false with the message as the last log line.
        void FinishBatch(int64_t) override { throw std::runtime_error("grid gone"); }
    } batch;
    EXPECT_FALSE(Run(*session, &batch));
    const auto lines = LogLines(LogFile);
    EXPECT_EQ(lines.back(), "grid gone");
    EXPECT_EQ(Count("t"), 3);
}

TEST_F(ExecutorTest, AnExceptionInTheItemLoopStillEndsTheWriter) {
    auto session =
        Load(FolderSession({{"a.csv", Csv(1, 150)}, {"b.csv", Csv(151, 230)}, {"c.csv", Csv(231, 240)}}));
    class TFailingBatch : public TRecordingBatchOutputer {
    public:
        void SetItemDest(const std::string& name) override {
            // SetItemDest comes after an item's records, so the throw on the second call follows
            // the second file. The expected 230 is 150 + 80, which means the writer was ended and
            // its buffer flushed before the error left the loop.
            if (name == "t" && ++Items == 2) {
                throw std::runtime_error("grid gone");
            }
        }
        int Items = 0;
    } batch;
    TMemoryLogAppender debugLog;
    {
        const TScopedAppender scoped(Global(), debugLog);
        EXPECT_FALSE(Run(*session, &batch));
    }
    EXPECT_EQ(CountOf(debugLog.GetText(), "DataWriter.BeforeWork"), 1);
    EXPECT_EQ(CountOf(debugLog.GetText(), "DataWriter.AfterWork"), 1);
    EXPECT_EQ(Count("t"), 230) << "no buffered row of the second file is lost";
    EXPECT_EQ(LogLines(LogFile).back(), "grid gone");

    // The next run starts the writer afresh.
    Exec("TRUNCATE " + Table("t"));
    // The writer from the failed run is not reused; all 240 rows arrive.
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(Count("t"), 240);
}

/// Shows the failure report of the executor.
class TReportingExecutor : public TConvertSessionExecutor {
public:
    using TConvertSessionExecutor::ReportFailure;
};

// Each failure writes Convert Failed, a line naming the context, and the message. A file held by
// another program adds a line asking the user to close it.
TEST(ExecutorMessageTest, FailureBlockOfAFileHeldByAnotherProgram) {
    test::TTempDir dir;
    TLogConvertOutputer outputer;
    outputer.FileName = dir.File("run.log");
    TReportingExecutor executor;
    executor.SetOutputer(outputer);
    // The busy text is built with strerror so that it matches the platform's wording.
    const std::string busy = "Cannot open file \"/d/a.csv\". " + std::string(std::strerror(EBUSY));
    executor.ReportFailure(std::runtime_error(busy), "ConvertSession.ConfigOne(0)");
    executor.ReportFailure(std::runtime_error("Bad header"), "GridDataConverter.Execute");
    EXPECT_EQ(LogLines(outputer.FileName),
              (std::vector<std::string>{
                  "Convert Failed", "ConvertSessionExecutor.Convert ConvertSession.ConfigOne(0) Exception",
                  busy, "Please close data file if it is opened in other application.", "Convert Failed",
                  "ConvertSessionExecutor.Convert GridDataConverter.Execute Exception", "Bad header"}));
}

TEST(ExecutorMessageTest, FileHeldByAnotherProgram) {
    // The cases show what counts as a file held by another program: I/O error 32 as the whole
    // trimmed message, with 321 not matching; EBUSY or EAGAIN only after Cannot open file or
    // Cannot read file; and not ENOENT.
    const std::vector<std::pair<std::string, bool>> cases{
        {"I/O error 32", true},
        {"  I/O error 32 ", true},
        {"I/O error 321", false},
        {"Cannot open file \"/d/a.csv\". " + std::string(std::strerror(EBUSY)), true},
        {"Cannot read file \"/d/a.csv\". " + std::string(std::strerror(EAGAIN)), true},
        {"Cannot open file \"/d/a.csv\". " + std::string(std::strerror(ENOENT)), false},
        {"Write failed. " + std::string(std::strerror(EBUSY)), false},
    };
    for (const auto& [message, expected] : cases) {
        EXPECT_EQ(TConvertSessionExecutor::IsFileInUseMessage(message), expected) << message;
    }
}

} // namespace
} // namespace kestrin
