// The conversion page of the folder wizard: a folder run with a bad file among good ones, told on
// the progress over the files, and the same run told on a per-file grid.

#include "ui/pages/OutputAllDlg.h"

#include "session/BatchOutputer.h"
#include "session/ConvertOptions.h"
#include "ui/RunPageTestSupport.h"
#include "ui/pages/ConvertExecuteUIPackage.h"
#include "ui/pages/GridBatchOutputer.h"
#include "ui/pages/NItemConvertSessionExecuteController.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <thread>

namespace kestrin {
namespace {

using namespace kestrin::test;

class OutputAllDlgTest : public RunPageTest {
protected:
    /// Three files, the second of which has no usable id in any row.
    std::unique_ptr<TConvertSession> FolderWithABadFile() {
        auto session = Load(FolderSession(
            {{"a.csv", Csv(1, 150)}, {"b.csv", "id,name\nx,1\ny,2\nz,3\n"}, {"c.csv", Csv(151, 270)}}));
        session->MiscOptions().LogFile = LogFile;
        return session;
    }
};

TEST_F(OutputAllDlgTest, FolderRunWithABadFile) {
    auto session = FolderWithABadFile();
    TOutputAllDlg page;
    page.show();
    TNItemConvertExecuteUIPackage package;
    package.BindControls(page);
    ASSERT_FALSE(package.UsesGrid());
    TNItemConvertSessionExecuteController controller;
    controller.SetSession(session.get());
    controller.SetUIPackage(&package);
    page.BeginConvert();
    controller.ExecuteAndWait();
    page.EndConvert();

    EXPECT_EQ(Count("t"), 270);
    const QStringList lines = page.memOutput->toPlainText().split('\n');
    EXPECT_TRUE(lines.contains("Total Convert Records: 270")) << page.memOutput->toPlainText().toStdString();
    EXPECT_TRUE(lines.contains("Succeeded 2 files"));
    EXPECT_TRUE(lines.contains("Failed (partly) 1 files"));
    EXPECT_EQ(lines.last().toStdString(), Dir.File("in/b.csv"));
    // Every file was gone through: the bad one ended "Partly" (its rows were refused), which counts
    // as done; only a "Failed" file would not. The total of records closes the status line.
    EXPECT_EQ(page.pbBatch->maximum(), 3);
    EXPECT_EQ(page.pbBatch->value(), 3);
    EXPECT_EQ(page.lblBatchPercent->text(), "100 %");
    EXPECT_TRUE(page.lblBatchMessage->text().startsWith("3 files / 3 files"))
        << page.lblBatchMessage->text().toStdString();
    EXPECT_TRUE(page.lblBatchMessage->text().endsWith("Total Records: 270"));
}

TEST_F(OutputAllDlgTest, GridShowsEachFilesOutcome) {
    auto session = FolderWithABadFile();
    QTableWidget grid(3, 4);
    const QStringList names{"a.csv", "B.CSV", "c.csv"};
    for (int row = 0; row < 3; ++row) {
        grid.setItem(row, 0, new QTableWidgetItem(names[row]));
        grid.setItem(row, 1, new QTableWidgetItem("old"));
    }
    TGridBatchOutputer outputer(&grid, 0, 1, 2, 3);
    const auto cell = [&](int row, int column) {
        return grid.item(row, column) ? grid.item(row, column)->text() : QString();
    };
    // The executor reports from the run's thread: the cells change on the grid's, in order.
    bool ran = false;
    std::thread run([&] { ran = Run(*session, &outputer); });
    run.join();
    ASSERT_TRUE(ran);
    EXPECT_EQ(cell(0, 1), "old");
    QCoreApplication::processEvents();

    EXPECT_EQ(cell(0, 1), "Success");
    EXPECT_EQ(cell(0, 2), "150");
    EXPECT_EQ(cell(0, 3), "t");
    // Found ignoring letter case when no name is the same exactly.
    EXPECT_EQ(cell(1, 1), "Partly");
    EXPECT_EQ(cell(1, 2), "0");
    EXPECT_EQ(grid.item(1, 1)->foreground().color(), QColor(128, 0, 128));
    EXPECT_EQ(grid.item(0, 1)->foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(cell(2, 2), "120");
    EXPECT_EQ(TGridBatchOutputer::StatusColor("Failed"), QColor(Qt::red));
}

} // namespace
} // namespace kestrin
