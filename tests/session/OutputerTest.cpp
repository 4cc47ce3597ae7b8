/*
 * Tests the two convert outputers by binding each to a TConvertStatus and driving that status by
 * hand. Start, field changes, Fire of its events and Finish take the place of a record loop.
 * TLogConvertOutputer appends plain lines to FileName. TProgressConvertOutputer also feeds the
 * MemoLine and MemoClear callbacks and a progress monitor. In every test BindStatus is called
 * after Status is set.
 */
#include "session/Outputer.h"

#include "session/ConvertStatus.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace kestrin {
namespace {

using namespace kestrin::test;

/// A status as the record loop leaves it after a run of 250 records, 3 of them rejected.
void FillFinishedStatus(TConvertStatus& status) {
    // TotalRows counts every row read: 250 converted plus 3 rejected gives 253.
    status.TotalRows = 253;
    status.ConvertedRows = 250;
    status.ErrorRows = 3;
    status.SourceDesc = "From File: /data/a.csv";
    status.DestDesc = "To Table: public.t";
}

TEST(LogConvertOutputerTest, EndLinesWithAndWithoutErrors) {
    TTempDir dir;
    TLogConvertOutputer outputer;
    outputer.FileName = dir.File("run.log");
    TConvertStatus status;
    outputer.Status = &status;
    outputer.BindStatus();

    status.Start();
    FillFinishedStatus(status);
    // For a run with errors, the log gets the source and destination descriptions, then an end
    // line that adds how many rows could not convert.
    status.Finish();

    status.Start();
    status.ConvertedRows = 12;
    status.SourceDesc = "From File: /data/b.csv";
    status.DestDesc.clear();
    // This run has no errors. The expected log adds only its end line, without its SourceDesc and
    // without the cleared DestDesc.
    status.Finish();

    EXPECT_EQ(LogLines(outputer.FileName),
              (std::vector<std::string>{"From File: /data/a.csv", "To Table: public.t",
                                        "250 records    Elapsed: 00:00:00.  3 rows can not convert.",
                                        "12 records    Elapsed: 00:00:00"}));
}

TEST(LogConvertOutputerTest, ErrorsAndTheStopMessageAreOutput) {
    TTempDir dir;
    TLogConvertOutputer outputer;
    outputer.FileName = dir.File("run.log");
    TConvertStatus status;
    outputer.Status = &status;
    outputer.BindStatus();
    status.LastError = "Write Data Error, at:  Line 3";
    status.Fire(status.OnError);
    status.Message = "Maxinum error count (50) exceeded. ";
    status.Fire(status.OnMessage);
    // OnProgress writes nothing to the log; only the error line and the message line appear.
    status.Fire(status.OnProgress);
    EXPECT_EQ(LogLines(outputer.FileName), (std::vector<std::string>{"Write Data Error, at:  Line 3",
                                                                     "Maxinum error count (50) exceeded. "}));
}

TEST(LogConvertOutputerTest, NoFileNameWritesNothing) {
    TLogConvertOutputer outputer;
    // Without a FileName, Output has nowhere to write and must not throw.
    EXPECT_NO_THROW(outputer.Output("line"));
}

TEST(ProgressConvertOutputerTest, MemoMonitorAndLogFollowTheRun) {
    TTempDir dir;
    TProgressConvertOutputer outputer;
    std::vector<std::string> memo;
    outputer.MemoLine = [&memo](const std::string& line) { memo.push_back(line); };
    outputer.MemoClear = [&memo] { memo.clear(); };
    outputer.FileName = dir.File("run.log");
    TConvertStatus status;
    outputer.Status = &status;
    outputer.BindStatus();

    status.TotalRows = 253;
    status.Start();
    // For 253 rows the interval is 253 / 100 rounded up, which is 3, so the bar moves only on
    // multiples of 3.
    EXPECT_EQ(outputer.Monitor().UpdateInterval(), 3);
    EXPECT_EQ(outputer.Monitor().BarMaximum(), 253);
    EXPECT_EQ(outputer.Monitor().PercentText(), "0 %");

    status.ConvertedRows = 100;
    status.Fire(status.OnProgress);
    EXPECT_EQ(outputer.Monitor().BarPosition(), 0) << "100 is not a multiple of the interval";
    status.ConvertedRows = 126;
    status.Fire(status.OnProgress);
    // 126 is 42 times 3, so the bar moves, and 126 of 253 (49.8 %) is shown as 50 %.
    EXPECT_EQ(outputer.Monitor().BarPosition(), 126);
    EXPECT_EQ(outputer.Monitor().PercentText(), "50 %");

    status.LastError = "On record index 253, Please see the Bad File: /data/a_bad.csv.";
    status.Fire(status.OnError);
    status.Message = "Maxinum error count (2) exceeded. ";
    status.Fire(status.OnMessage);
    FillFinishedStatus(status);
    status.Finish();

    const std::string end =
        "250 records,    Elapsed: 00:00:00.    From File: /data/a.csv,    To Table: public.t.    "
        "3 rows can not convert.";
    // The memo gets the error line and one end line that holds the counts, elapsed time, both
    // descriptions and the error count. The OnMessage text goes to the monitor's message, not the
    // memo.
    EXPECT_EQ(memo, (std::vector<std::string>{status.LastError, end}));
    EXPECT_EQ(LogLines(outputer.FileName), memo);
    EXPECT_EQ(outputer.Monitor().StatusText(), end);
    EXPECT_EQ(outputer.Monitor().BarPosition(), 250);
    // 250 of 253 is 98.8 %, shown as 99 %.
    EXPECT_EQ(outputer.Monitor().PercentText(), "99 %");
    EXPECT_EQ(outputer.Monitor().MessageText(),
              "Error, please see log.    Maxinum error count (2) exceeded. ");

    // Clear empties the memo through MemoClear and blanks the monitor's status and message texts.
    outputer.Clear();
    EXPECT_TRUE(memo.empty());
    EXPECT_EQ(outputer.Monitor().StatusText(), "");
    EXPECT_EQ(outputer.Monitor().MessageText(), "");
}

TEST(ProgressConvertOutputerTest, CleanEndWithoutDescriptions) {
    TProgressConvertOutputer outputer;
    std::vector<std::string> memo;
    outputer.MemoLine = [&memo](const std::string& line) { memo.push_back(line); };
    TConvertStatus status;
    outputer.Status = &status;
    outputer.BindStatus();
    status.TotalRows = 5;
    status.Start();
    status.ConvertedRows = 5;
    status.Finish();
    // With no errors and empty descriptions, the end line stops after the elapsed time and the
    // monitor shows no message.
    EXPECT_EQ(memo, (std::vector<std::string>{"5 records,    Elapsed: 00:00:00.    "}));
    EXPECT_EQ(outputer.Monitor().MessageText(), "");
    EXPECT_EQ(outputer.Monitor().PercentText(), "100 %");
}

} // namespace
} // namespace kestrin
