// The folder page driven offscreen: the scan preview on its worker thread with filter and
// recursion, the reset after a change, the checks before Next, and the options it fills.

#include "ui/pages/OpenFolderDlg.h"

#include "UiTestApp.h"
#include "session/FolderChoiceOptions.h"
#include "support/TestSupport.h"
#include "ui/pages/FolderChoiceController.h"
#include "ui/pages/FolderChoiceUIPackage.h"
#include "ui/pages/FolderChoiceView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

using test::TTempDir;
using test::WriteFile;

/// Closes the next message box once it shows and keeps its text.
void AnswerNextMessage(QString* text) {
    // A zero-delay timer runs the check from the event loop, so it fires while the caller is
    // blocked inside the modal box; when no message box is active yet, it posts itself again and
    // keeps polling.
    QTimer::singleShot(0, [text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
            return;
        }
        AnswerNextMessage(text);
    });
}

// The fixture holds three files: in/a.csv, in/b.txt and in/sub/c.csv. Each test below traces its
// expected counts against this set: "*.csv" finds one file flat and two recursively, and "*.*"
// finds all three recursively.
class OpenFolderDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The subfolder is created first because WriteFile is given paths inside it.
        std::filesystem::create_directories(Dir.File("in/sub"));
        WriteFile(Dir.File("in/a.csv"), "id\n1\n");
        WriteFile(Dir.File("in/b.txt"), "id\n2\n");
        WriteFile(Dir.File("in/sub/c.csv"), "id\n3\n");
        // The filter list has five patterns separated by semicolons; the first test checks that
        // the combo box gets all five and starts on the first one.
        Page.SetRoleParams("TxtSet", "*.txt;*.csv;*.tsv;*.dat;*.*");
        // The options, the control binding and the package are wired in this order, the same order
        // the wizard builds a page in the other page test.
        Controller.SetOptions(&Options);
        Package.BindControls(Page);
        Controller.SetUIPackage(&Package);
        // Changes counts every change notification that reaches the controller, so tests can tell
        // which actions are reported upward and which are not.
        Controller.OnChange = [this](TObject*) { ++Changes; };
    }

    template <class T> T* Find(const char* name) {
        T* found = Page.findChild<T*>(name);
        // A missing widget fails the test with its object name, but the null pointer is still
        // returned to the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    TFolderChoiceView& View() { return *TRttiUtil::AsType<TFolderChoiceView>(Controller.View()); }

    /// Clicks Preview and lets the event loop run until the scan reported back.
    void PreviewAndWait() {
        Find<QPushButton>("btnPreview")->click();
        // WaitForMoreEvents blocks until the worker thread posts its result instead of
        // busy-spinning the loop.
        while (View().Scanning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // App is declared first, so the QApplication exists before the page's widgets are built and is
    // destroyed after them, because members are destroyed in reverse order.
    std::unique_ptr<QApplication> App = test::MakeTestApplication();
    TTempDir Dir;
    TOpenFolderDlg Page;
    TFolderChoiceOptions Options;
    TFolderChoiceUIPackage Package;
    TFolderChoiceController Controller;
    int Changes = 0;
};

TEST_F(OpenFolderDlgTest, FilterAndRecursionDecideWhatThePreviewFinds) {
    auto* filter = Find<QComboBox>("cbbFilter");
    EXPECT_EQ(filter->count(), 5);
    EXPECT_EQ(filter->currentText(), "*.txt");
    Find<QLineEdit>("edtDataFolder")->setText(QString::fromStdString(Dir.File("in")));

    filter->setCurrentText("*.csv");
    // Without recursion, "*.csv" matches only in/a.csv, so the count is 1 and the first file is
    // that file's path.
    PreviewAndWait();
    EXPECT_EQ(Find<QLabel>("lblFileCount")->text(), "Files : 1");
    EXPECT_EQ(Find<QLabel>("lblFirstFile")->text().toStdString(), "First File : " + Dir.File("in/a.csv"));
    // The preview raised exactly one change.
    EXPECT_EQ(Changes, 1);
    // The options hold the settings and the scan the page made.
    EXPECT_EQ(Options.DataFolder, Dir.File("in"));
    EXPECT_EQ(Options.Filter, "*.csv");
    EXPECT_EQ(Options.GetItemCount(), 1);

    // Changing recursion clears both labels. Changes stays at 1, so the reset alone raises no
    // change.
    Find<QCheckBox>("chkRecursive")->click();
    // A change drops the last scan and asks for a new one.
    EXPECT_EQ(Find<QLabel>("lblFileCount")->text(), "Files :");
    EXPECT_EQ(Find<QLabel>("lblFirstFile")->text(), "First File :");
    EXPECT_TRUE(Find<QLabel>("hintPreview")->isVisibleTo(&Page));
    EXPECT_EQ(Find<QLabel>("hintPreview")->text(), "Click \"Preview\" button to see the chanage");
    EXPECT_EQ(Changes, 1);
    PreviewAndWait();
    EXPECT_FALSE(Find<QLabel>("hintPreview")->isVisibleTo(&Page));
    EXPECT_EQ(Find<QLabel>("lblFileCount")->text(), "Files : 2");
    EXPECT_TRUE(Options.Recursive);
    // With recursion, "*.csv" finds a.csv and sub/c.csv, named relative to the data folder with a
    // forward slash.
    EXPECT_EQ(Options.GetRelativeNames(), (std::vector<std::string>{"a.csv", "sub/c.csv"}));

    filter->setCurrentText("*.*");
    PreviewAndWait();
    // "*.*" with recursion adds b.txt, giving 3.
    EXPECT_EQ(Find<QLabel>("lblFileCount")->text(), "Files : 3");
}

TEST_F(OpenFolderDlgTest, NextScansByItselfAfterAChangeAndRefusesAFolderWithoutMatches) {
    Find<QLineEdit>("edtDataFolder")->setText(QString::fromStdString(Dir.File("in")));
    Find<QComboBox>("cbbFilter")->setCurrentText("*.csv");
    // No preview was clicked, yet Validate succeeds and the count label is filled, so Next runs
    // the scan on its own.
    EXPECT_TRUE(Controller.Validate());
    EXPECT_EQ(Find<QLabel>("lblFileCount")->text(), "Files : 1");

    QString shown;
    Find<QComboBox>("cbbFilter")->setCurrentText("*.dat");
    // The answerer is armed before Validate because Validate blocks while its message box is open.
    AnswerNextMessage(&shown);
    EXPECT_FALSE(Controller.Validate());
    EXPECT_EQ(shown, "No *.dat file in this folder.");
    // The failed scan still updates the label to 0.
    EXPECT_EQ(Find<QLabel>("lblFileCount")->text(), "Files : 0");
}

TEST_F(OpenFolderDlgTest, FolderAndMoveTargetChecks) {
    const std::string in = Dir.File("in");
    std::filesystem::create_directories(Dir.File("done"));
    struct TCase {
        std::string Folder;
        bool Move;
        std::string Target;
        std::string Message;
    };
    // The cases are an empty folder, then move switched on with no target, a target that does not
    // exist, and a target equal to the data folder; each must fail with its message.
    const std::vector<TCase> cases{
        {"", false, "", "Please select data folder."},
        {in, true, "", "Please select Move To Folder."},
        {in, true, Dir.File("nowhere"), "The Move To Folder \"" + Dir.File("nowhere") + "\" not exists."},
        {in, true, in, "The Move To Folder can not same to Data Folder."},
    };
    for (const TCase& c : cases) {
        Find<QLineEdit>("edtDataFolder")->setText(QString::fromStdString(c.Folder));
        Find<QCheckBox>("chkMoveFiles")->setChecked(c.Move);
        // The move-to field is enabled exactly when the move box is checked.
        EXPECT_EQ(Find<QLineEdit>("edtMoveToFolder")->isEnabled(), c.Move);
        Find<QLineEdit>("edtMoveToFolder")->setText(QString::fromStdString(c.Target));
        QString shown;
        AnswerNextMessage(&shown);
        EXPECT_FALSE(Controller.Validate()) << c.Message;
        EXPECT_EQ(shown.toStdString(), c.Message);
    }
    // The last case left the data folder set and moving on, so an existing, different target is
    // all that Validate still needs.
    Find<QLineEdit>("edtMoveToFolder")->setText(QString::fromStdString(Dir.File("done")));
    EXPECT_TRUE(Controller.Validate());
    // SaveSessionOptions copies the controls into Options; the fields checked next come from it.
    Controller.SaveSessionOptions();
    EXPECT_TRUE(Options.MoveFiles);
    EXPECT_EQ(Options.MoveToFolder, Dir.File("done"));
}

TEST_F(OpenFolderDlgTest, FileNameColumnSettingsFollowTheirBoxes) {
    auto* asColumn = Find<QCheckBox>("chkFileNameAsColumn");
    auto* withoutExt = Find<QCheckBox>("chkWithoutExt");
    // "Without extension" stays disabled until "file name as column" is checked.
    EXPECT_FALSE(withoutExt->isEnabled());
    asColumn->click();
    EXPECT_TRUE(withoutExt->isEnabled());
    withoutExt->click();
    Controller.SaveSessionOptions();
    EXPECT_TRUE(Options.FileNameAsColumn);
    EXPECT_TRUE(Options.FileNameWithoutExt);
}

TEST_F(OpenFolderDlgTest, LoadedOptionsShowTheirScanWithoutScanningAgain) {
    Options.DataFolder = Dir.File("in");
    Options.Filter = "*.csv";
    Options.Recursive = true;
    // Refresh scans on the options themselves before loading, so the page has a finished scan to
    // show.
    Options.Refresh();
    Controller.LoadSessionOptions();
    // Loading the options raises no change.
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Find<QLineEdit>("edtDataFolder")->text().toStdString(), Dir.File("in"));
    EXPECT_EQ(Find<QComboBox>("cbbFilter")->currentText(), "*.csv");
    EXPECT_TRUE(Find<QCheckBox>("chkRecursive")->isChecked());
    EXPECT_EQ(Find<QLabel>("lblFileCount")->text(), "Files : 2");
    // After loading, this label holds the path alone, without the "First File :" prefix that a
    // preview writes.
    EXPECT_EQ(Find<QLabel>("lblFirstFile")->text().toStdString(), Dir.File("in/a.csv"));
    // Next takes the loaded scan.
    std::filesystem::remove(Dir.File("in/a.csv"));
    EXPECT_TRUE(Controller.Validate());
    EXPECT_EQ(Find<QLabel>("lblFileCount")->text(), "Files : 2");
}

} // namespace
} // namespace kestrin
