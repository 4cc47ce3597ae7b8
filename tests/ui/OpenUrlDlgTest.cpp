// The URL page driven offscreen against the local HTTP test server: the proposed local file, a
// download on the worker thread, Stop, a failing address, and the check the wizard's Next runs.

#include "ui/pages/OpenUrlDlg.h"

#include "UiTestApp.h"
#include "app/UserFolders.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

using test::ReadFile;
using test::WriteFile;

/// Closes the next message box once it shows and keeps its text; then, when given, waits for the
/// one after it in the same way.
void AnswerNextMessage(QString* text, QString* nextText = nullptr) {
    QTimer::singleShot(0, [text, nextText] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
            if (nextText)
                AnswerNextMessage(nextText);
            return;
        }
        AnswerNextMessage(text, nextText);
    });
}

class OpenUrlDlgTest : public test::TPrivateHomeTest {
protected:
    /// Lets the event loop run until `done` holds.
    static void RunUntil(const std::function<bool()>& done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    std::unique_ptr<QApplication> App = test::MakeTestApplication();
    test::THttpTestServer Server = test::HttpTestServer();
    TOpenUrlDlg Page;
};

TEST_F(OpenUrlDlgTest, TheUrlProposesAFileInTheDataFolder) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"https://example.org/data/export.csv?day=1&x=/y", "Txt", "export.txt"},
        {"https://example.org/", "Txt", "a.txt"},
        {"https://example.org/?q=1", "Txt", "a.txt"},
        {"https://example.org/report.xlsx", "Excel", "report.xls"},
        {"https://example.org/v1.2/list", "Txt", "list.txt"},
    };
    for (const auto& [url, type, name] : cases)
        EXPECT_EQ(TOpenUrlDlg::ProposedFileName(url, type, "/d/"), "/d/" + name) << url;
    Page.edtUrl->setText("http://example.org/files/export.csv?token=1");
    EXPECT_EQ(Page.SaveToFileName(), GetUserDataFolder("Kestrin") + "export.txt");
}

TEST_F(OpenUrlDlgTest, DownloadRunsOffTheWindowAndCompletes) {
    Page.SetUrl(Server.Url("/hello.csv"));
    const std::string target = Page.SaveToFileName();
    Page.btnSaveFile->click();
    EXPECT_TRUE(Page.Downloading());
    EXPECT_FALSE(Page.btnSaveFile->isEnabled());
    EXPECT_TRUE(Page.btnStopSave->isEnabled());
    RunUntil([&] { return !Page.Downloading(); });
    EXPECT_EQ(ReadFile(target), "id,name\r\n1,alpha\r\n2,beta\r\n");
    EXPECT_EQ(Page.pgSaveFile->value(), Page.pgSaveFile->maximum());
    EXPECT_EQ(Page.lblPercent->text(), "100 %");
    EXPECT_EQ(Page.lblMessage->text(), "Download Complete.");
    EXPECT_TRUE(Page.btnSaveFile->isEnabled());
    EXPECT_FALSE(Page.btnStopSave->isEnabled());
    // Next: the file is there in full.
    EXPECT_TRUE(Page.DownloadComplete());
}

TEST_F(OpenUrlDlgTest, StopEndsTheDownloadAndNextThenMissesTheFile) {
    Page.SetUrl(Server.Url("/slow"));
    const std::string target = Page.SaveToFileName();
    Page.btnSaveFile->click();
    // The first piece arrived: the transfer is under way.
    RunUntil([&] { return Page.pgSaveFile->value() > 0; });
    Page.btnStopSave->click();
    RunUntil([&] { return !Page.Downloading(); });
    EXPECT_EQ(Page.lblMessage->text(), "Download Stopped.");
    EXPECT_EQ(Page.pgSaveFile->value(), 0);
    EXPECT_FALSE(std::filesystem::exists(target));

    QString shown;
    AnswerNextMessage(&shown);
    EXPECT_FALSE(Page.DownloadComplete());
    EXPECT_EQ(shown.toStdString(), "File " + target + " not exists.");
}

TEST_F(OpenUrlDlgTest, AFailingAddressShowsWhyAndKeepsTheOldFile) {
    Page.SetUrl(Server.Url("/missing.csv"));
    const std::string target = Page.SaveToFileName();
    WriteFile(target, "kept");
    QString shown;
    AnswerNextMessage(&shown);
    Page.btnSaveFile->click();
    RunUntil([&] { return !Page.Downloading() && !shown.isEmpty(); });
    EXPECT_NE(shown.indexOf("404"), -1) << shown.toStdString();
    EXPECT_EQ(Page.lblMessage->text(), "Download Failed.");
    EXPECT_EQ(ReadFile(target), "kept");

    // Next tries again and still fails: not complete.
    QString first;
    QString second;
    AnswerNextMessage(&first, &second);
    EXPECT_FALSE(Page.DownloadComplete());
    EXPECT_NE(first.indexOf("404"), -1) << first.toStdString();
    EXPECT_EQ(second, "Download not complete, please try again.");
}

TEST_F(OpenUrlDlgTest, EmptyFieldsAreRefused) {
    QString shown;
    AnswerNextMessage(&shown);
    Page.btnSaveFile->click();
    EXPECT_EQ(shown, "Please enter URL.");
    Page.SetUrl("http://example.org/x.csv");
    Page.SetSaveToFileName("  ");
    AnswerNextMessage(&shown);
    EXPECT_FALSE(Page.DownloadComplete());
    EXPECT_EQ(shown, "Please enter \"Save To\" filename.");
    EXPECT_FALSE(Page.Downloading());
}

} // namespace
} // namespace kestrin
