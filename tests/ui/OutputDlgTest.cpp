// The conversion page of the one-file wizard: a run on the worker thread with its progress and
// output reaching the page, Stop in the middle of a long run, and runs that lose their database
// connection or cannot write their log.

#include "ui/pages/OutputDlg.h"

#include "session/ConvertOptions.h"
#include "session/ConvertSessionExecutor.h"
#include "ui/RunPageTestSupport.h"
#include "ui/pages/ConvertExecuteUIPackage.h"
#include "ui/pages/ConvertSessionExecuteController.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <fstream>

namespace kestrin {
namespace {

using namespace kestrin::test;

class OutputDlgTest : public RunPageTest {
protected:
    void Bind(TConvertSession& session) {
        session.MiscOptions().LogFile = LogFile;
        Page.show();
        Package.BindControls(Page);
        Controller.SetSession(&session);
        Controller.SetUIPackage(&Package);
        Page.OnStopConvert = [this](TWizardDlg*) { Controller.Stop(); };
    }
    /// What the wizard does on the summary page's Next.
    void Execute() {
        Page.BeginConvert();
        Controller.ExecuteAndWait();
        Page.EndConvert();
    }
    QStringList MemoLines() const { return Page.memOutput->toPlainText().split('\n'); }
    /// The number in the memo's "Total Convert Records: " line; -1 without one.
    long ReportedRecords() const {
        for (const QString& line : MemoLines()) {
            if (line.startsWith("Total Convert Records: ")) {
                return line.mid(23).toLong();
            }
        }
        return -1;
    }
    /// A source of `rows` records in the test's folder.
    std::string BigSource(int rows) {
        const std::string name = Dir.File("big.csv");
        std::ofstream out(name);
        out << "id,name\n";
        for (int id = 1; id <= rows; ++id) {
            out << id << ",n" << id << "\n";
        }
        return name;
    }
    /// Calls `action` once, from the event loop, when the page's bar shows some progress.
    void WhenProgressShown(std::function<void()> action) {
        auto* timer = new QTimer(&Page);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [this, timer, action] {
            if (Page.pbConvert->value() > 0) {
                timer->stop();
                action();
            }
        });
        timer->start();
    }

    TOutputDlg Page;
    TConvertExecuteUIPackage Package;
    TConvertSessionExecuteController Controller;
};

TEST_F(OutputDlgTest, RunReportsProgressAndOutput) {
    WriteFile(Dir.File("a.csv"), Csv(1, 500));
    auto session = Load(SingleSession(Dir.File("a.csv")));
    Bind(*session);
    // The window's events keep being handled while the run goes on.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    Execute();
    ticker.stop();

    EXPECT_TRUE(Controller.LastResult());
    EXPECT_EQ(Count("t"), 500);
    const QStringList lines = MemoLines();
    ASSERT_GE(lines.size(), 4) << Page.memOutput->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "Converting...");
    EXPECT_EQ(lines[1], "Start Convert");
    EXPECT_TRUE(lines.contains("Total Convert Records: 500"));
    EXPECT_EQ(lines.last(), "End Convert");
    EXPECT_EQ(Page.pbConvert->maximum(), 500);
    EXPECT_EQ(Page.pbConvert->value(), 500);
    EXPECT_EQ(Page.lblPercent->text(), "100 %");
    EXPECT_TRUE(Page.lblMessage->text().startsWith("500 records,    Elapsed: "))
        << Page.lblMessage->text().toStdString();
    EXPECT_GT(ticks, 0);
    // The same lines went to the session's log file.
    const auto logged = LogLines(LogFile);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), "Converting...");
    EXPECT_EQ(logged.back(), "End Convert");
    // Idle again: the run's buttons are back.
    EXPECT_TRUE(Page.btnClose->isEnabled() && Page.btnBack->isEnabled());
    EXPECT_FALSE(Page.btnStop->isEnabled());
}

TEST_F(OutputDlgTest, StopEndsALongRunWithWhatWasLoaded) {
    const int rows = 200000;
    auto session = Load(SingleSession(BigSource(rows)));
    Bind(*session);
    bool closeDuringRun = false;
    WhenProgressShown([&] {
        EXPECT_TRUE(Page.btnStop->isEnabled());
        EXPECT_FALSE(Page.btnClose->isEnabled());
        Page.btnStop->click();
        closeDuringRun = Page.btnClose->isEnabled();
    });
    Execute();

    EXPECT_TRUE(closeDuringRun);
    EXPECT_TRUE(MemoLines().contains("Stopped"));
    const long loaded = Count("t");
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, rows);
    EXPECT_EQ(ReportedRecords(), loaded) << Page.memOutput->toPlainText().toStdString();
    EXPECT_TRUE(Contains(LogLines(LogFile), "Stopped"));
    EXPECT_FALSE(Controller.Executor().Stopping());
}

TEST_F(OutputDlgTest, LostConnectionEndsTheRunWithTheRowsInTheTable) {
    auto session = Load(SingleSession(BigSource(200000)));
    Bind(*session);
    WhenProgressShown([&] {
        Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'Kestrin "
             "Import'");
    });
    Execute();

    const QString output = Page.memOutput->toPlainText();
    const long loaded = Count("t");
    EXPECT_LT(loaded, 200000);
    EXPECT_EQ(ReportedRecords(), loaded) << output.toStdString();
    EXPECT_TRUE(output.contains("terminat", Qt::CaseInsensitive) || output.contains("connection"))
        << output.toStdString();
    const std::string log = ReadFile(LogFile);
    EXPECT_NE(log.find("Total Convert Records: " + std::to_string(loaded)), std::string::npos) << log;
    // The window's own connection was never the run's.
    EXPECT_TRUE(Factory->Connected());
}

TEST_F(OutputDlgTest, LogFileThatCannotBeWrittenDoesNotStopTheRun) {
    // Its lines go to the program log instead; the rows arrive and the page ends as usual.
    WriteFile(Dir.File("a.csv"), Csv(1, 3));
    auto session = Load(SingleSession(Dir.File("a.csv")));
    Bind(*session);
    session->MiscOptions().LogFile = "/dev/full";
    Execute();
    EXPECT_TRUE(Controller.LastResult());
    EXPECT_EQ(Count("t"), 3);
    EXPECT_TRUE(Page.memOutput->toPlainText().contains("End Convert"))
        << Page.memOutput->toPlainText().toStdString();
    EXPECT_TRUE(Page.btnClose->isEnabled());
}

} // namespace
} // namespace kestrin
