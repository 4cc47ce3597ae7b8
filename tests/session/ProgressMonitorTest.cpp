/*
 * Tests progress monitors through the getters of TGUIProgressMonitor and through TRecordingView,
 * which logs each drawing call a monitor makes. The cases cover how often progress is drawn,
 * percent rounding, remaining-time estimates, open and zero totals, and reset. They also cover
 * TProgressBatchOutputer, which counts finished items and shows that count on its monitor.
 */
#include "session/ProgressMonitor.h"

#include "session/BatchOutputer.h"
#include "session/ConvertStatus.h"

#include <gtest/gtest.h>
#include <vector>

namespace kestrin {
namespace {

/// Records what a monitor draws.
class TRecordingView : public TProgressView {
public:
    // Each call is stored as text, so a test can compare both the calls and their order.
    std::vector<std::string> Calls;
    void SetBarMaximum(int64_t maximum) override { Calls.push_back("max " + std::to_string(maximum)); }
    void SetBarPosition(int64_t position) override { Calls.push_back("pos " + std::to_string(position)); }
    void SetStatusText(const std::string& text) override { Calls.push_back("status " + text); }
    void SetPercentText(const std::string& text) override { Calls.push_back("percent " + text); }
    void SetMessageText(const std::string& text) override { Calls.push_back("message " + text); }
};

TEST(ProgressMonitorTest, UpdateIntervalByTotal) {
    // The interval is the total divided by 100, rounded up, at least 1 and at most 100. So 101
    // gives 2, 5050 gives 51, and any total from 9901 on gives 100.
    const std::vector<std::pair<int64_t, int>> cases{
        {-1, 1},    {0, 1},      {99, 1},      {100, 1},     {101, 2},
        {5050, 51}, {9999, 100}, {10000, 100}, {10001, 100}, {5000000, 100},
    };
    for (const auto& [total, interval] : cases) {
        EXPECT_EQ(TProgressMonitor::UpdateIntervalFor(total), interval) << "total " << total;
    }
    TMockProgressMonitor monitor;
    // An interval of 0 is raised to 1.
    monitor.SetUpdateInterval(0);
    EXPECT_EQ(monitor.UpdateInterval(), 1);
}

TEST(ProgressMonitorTest, PercentIsRoundedToWholeNumbers) {
    // Percent is rounded to the nearest whole number: 1 of 3 gives 33 and 2 of 3 gives 67.
    EXPECT_EQ(TGUIProgressMonitor::PercentTextFor(1, 3), "33 %");
    EXPECT_EQ(TGUIProgressMonitor::PercentTextFor(2, 3), "67 %");
    EXPECT_EQ(TGUIProgressMonitor::PercentTextFor(0, 10), "0 %");
    EXPECT_EQ(TGUIProgressMonitor::PercentTextFor(10, 10), "100 %");
}

TEST(ProgressMonitorTest, ProgressShowsOnlyMultiplesOfTheInterval) {
    TGUIProgressMonitor monitor;
    TRecordingView view;
    monitor.SetView(&view);
    monitor.StartNow();
    monitor.SetTotal(200);
    monitor.SetUpdateInterval(TProgressMonitor::UpdateIntervalFor(200));
    // Calls made during setup are dropped, so only the drawing caused by progress is checked.
    view.Calls.clear();

    // A total of 200 gives an interval of 2. So 3 is not drawn at all, while 50 is.
    monitor.SetProgress(3);
    EXPECT_TRUE(view.Calls.empty());
    EXPECT_EQ(monitor.BarPosition(), 0);

    monitor.SetProgress(50);
    EXPECT_EQ(monitor.BarMaximum(), 200);
    EXPECT_EQ(monitor.BarPosition(), 50);
    EXPECT_EQ(monitor.PercentText(), "25 %");
    EXPECT_EQ(monitor.StatusText(), "50 records / 200 records    Elapsed: 00:00:00    Remaining: 00:00:00");
    // A drawn update sets the position, then the percent, then the status; the bar maximum is not
    // redrawn.
    EXPECT_EQ(view.Calls,
              (std::vector<std::string>{"pos 50", "percent 25 %", "status " + monitor.StatusText()}));
}

TEST(ProgressMonitorTest, RemainingTimeFromTheShareDone) {
    TGUIProgressMonitor monitor;
    monitor.UnitName = "files";
    monitor.SetTotal(100);
    monitor.StartTick = TConvertStatus::Now() - 10000;
    monitor.SetProgress(25);
    // 10 s for a quarter: 40 s in all, 30 s left.
    EXPECT_EQ(monitor.StatusText(), "25 files / 100 files    Elapsed: 00:00:10    Remaining: 00:00:30");
    // With zero progress after 5000 ms there is no share done to estimate from, so the remaining
    // time reads 00:00:00.
    EXPECT_EQ(monitor.ProgressStatusText(0, 5000),
              "0 files / 100 files    Elapsed: 00:00:05    Remaining: 00:00:00");
}

TEST(ProgressMonitorTest, OpenTotalGrowsTheBarWithTheCount) {
    TGUIProgressMonitor monitor;
    monitor.StartNow();
    // A negative total means an open total: no percent is shown, and the status reads "> count".
    monitor.SetTotal(-1);
    EXPECT_TRUE(monitor.IsOpenTotal());
    EXPECT_EQ(monitor.BarMaximum(), 0);

    monitor.SetProgress(5);
    // With an open total the bar maximum stays one above the count, 6 for 5, so the bar never
    // looks full.
    EXPECT_EQ(monitor.BarMaximum(), 6);
    EXPECT_EQ(monitor.BarPosition(), 5);
    EXPECT_EQ(monitor.PercentText(), "");
    EXPECT_EQ(monitor.StatusText(), "5 records / > 5 records    Elapsed: 00:00:00");

    // SetFinal fixes the count as the end, so the bar maximum becomes 7.
    monitor.SetFinal(7);
    EXPECT_EQ(monitor.BarMaximum(), 7);
    EXPECT_EQ(monitor.BarPosition(), 7);

    monitor.SetTotal(10);
    EXPECT_FALSE(monitor.IsOpenTotal());
    EXPECT_EQ(monitor.BarPosition(), 7);
    monitor.SetFinal(12);
    EXPECT_EQ(monitor.BarPosition(), 10) << "the position stays within the bar";
    // The percent is not capped: 12 of 10 shows 120 %.
    EXPECT_EQ(monitor.PercentText(), "120 %");
}

TEST(ProgressMonitorTest, AKnownTotalOfNothingStillShowsTheRemainingTime) {
    TGUIProgressMonitor monitor;
    monitor.StartTick = TConvertStatus::Now() - 3000;
    // A total of 0 is not open, so a remaining time is shown, yet the status reads "> 4" and no
    // percent appears, as with an open total.
    monitor.SetTotal(0);
    EXPECT_FALSE(monitor.IsOpenTotal());
    monitor.SetProgress(4);
    EXPECT_EQ(monitor.StatusText(), "4 records / > 4 records    Elapsed: 00:00:03    Remaining: 00:00:00");
    EXPECT_EQ(monitor.PercentText(), "");
}

TEST(ProgressMonitorTest, ResetAndTexts) {
    TGUIProgressMonitor monitor;
    monitor.SetTotal(4);
    monitor.SetProgress(2);
    monitor.ShowStatus("done");
    monitor.AppendStatus("Total Records: 9");
    // AppendStatus adds its text after the shown status, joined by four spaces.
    EXPECT_EQ(monitor.StatusText(), "done    Total Records: 9");
    monitor.SetMessage("note");
    // Reset clears the bar position and all three texts.
    monitor.Reset();
    EXPECT_EQ(monitor.BarPosition(), 0);
    EXPECT_EQ(monitor.StatusText(), "");
    EXPECT_EQ(monitor.PercentText(), "");
    EXPECT_EQ(monitor.MessageText(), "");
}

TEST(ProgressBatchOutputerTest, CountsItemsThatDidNotFail) {
    TProgressBatchOutputer batch("files");
    batch.StartBatch();
    batch.SetItemTotal(3);
    const std::vector<std::pair<std::string, std::string>> items{
        {"a.csv", "Success"}, {"b.csv", "Failed"}, {"c.csv", "Partly"}};
    std::vector<int64_t> positions;
    for (const auto& [name, status] : items) {
        batch.SetCurrentItem(name);
        batch.SetItemStatus(status);
        batch.SetItemRecords(10);
        batch.SetItemDest("public.t");
        positions.push_back(batch.Monitor().BarPosition());
    }
    // An item counts only once its destination is set, and only if its status is not "Failed". So
    // a.csv gives 1, b.csv leaves it at 1, and c.csv (Partly) gives 2.
    EXPECT_EQ(positions, (std::vector<int64_t>{1, 1, 2}));
    // 2 of 3 items, 66.7 %, is shown as 67 %.
    EXPECT_EQ(batch.Monitor().PercentText(), "67 %");
    EXPECT_EQ(batch.Monitor().StatusText().substr(0, 21), "2 files / 3 files    ");
    batch.FinishBatch(20);
    const std::string status = batch.Monitor().StatusText();
    // FinishBatch appends the total record count to the status text.
    EXPECT_EQ(status.substr(status.size() - 21), "    Total Records: 20");
    batch.ShowBatchMessage("Stopped");
    EXPECT_EQ(batch.Monitor().MessageText(), "Stopped");

    // A new batch starts the done count and the status text over.
    batch.StartBatch();
    EXPECT_EQ(batch.ItemsDone(), 0);
    EXPECT_EQ(batch.Monitor().StatusText(), "");
}

TEST(ProgressBatchOutputerTest, ARevisedItemIsNotCountedTwice) {
    TProgressBatchOutputer batch("files");
    batch.StartBatch();
    batch.SetItemTotal(2);
    for (const std::string name : {"a.csv", "b.csv"}) {
        batch.SetCurrentItem(name);
        batch.SetItemStatus("Success");
        batch.SetItemRecords(10);
        batch.SetItemDest("t");
    }
    // b.csv goes from Success to Partly. Both statuses count as done, so the count stays 2.
    batch.ReviseItem("b.csv", "Partly", 7, "t");
    EXPECT_EQ(batch.ItemsDone(), 2);
    EXPECT_EQ(batch.Monitor().BarPosition(), 2);
}

TEST(ProgressBatchOutputerTest, NoProgressWithoutADestination) {
    TProgressBatchOutputer batch("files");
    batch.StartBatch();
    batch.SetItemTotal(2);
    batch.SetCurrentItem("a.csv");
    batch.SetItemStatus("Success");
    // Without SetItemDest the item is not finished, so neither the bar nor the status moves.
    EXPECT_EQ(batch.Monitor().BarPosition(), 0);
    EXPECT_EQ(batch.Monitor().StatusText(), "");
}

} // namespace
} // namespace kestrin
