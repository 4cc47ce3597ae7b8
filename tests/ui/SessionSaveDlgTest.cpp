// The "Save Session" dialog: captions and the rules for the session file's name.

#include "ui/forms/SessionSaveDlg.h"

#include "UiTestApp.h"
#include "app/UserFolders.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace kestrin {
namespace {

class SessionSaveDlgTest : public test::TPrivateHomeTest {
protected:
    // Members are built in declaration order, so the application object exists before Dir and
    // before any widget a test makes.
    const std::unique_ptr<QApplication> App = test::MakeTestApplication(); // before the widgets

    /// Types `name`, presses `button` and answers a message box, whose text is returned.
    QString Press(TSessionSaveDlg& dialog, const std::string& name, QPushButton* button) {
        // Shared, because the timer's lambda writes the text and this method reads it after the
        // lambda has run.
        auto message = std::make_shared<QString>();
        // A zero timer fires from the next event loop that runs. If the button opens a modal
        // QMessageBox, that is the box's own loop, and the lambda reads and accepts it. If no box
        // appears, nothing is found and the text stays empty.
        QTimer::singleShot(0, [message] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *message = box->text();
                box->accept();
            }
        });
        dialog.edtSessionFile->setText(QString::fromStdString(name));
        button->click();
        // Runs the pending timer even when no box was shown, so a leftover timer cannot answer a
        // box in a later case.
        QApplication::processEvents();
        return *message;
    }
    test::TTempDir Dir;
};

TEST_F(SessionSaveDlgTest, CaptionsAndControls) {
    TSessionSaveDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Save Session");
    EXPECT_EQ(dialog.lblSessionFile->text(), "Session File");
    EXPECT_EQ(dialog.lblSessionFile->buddy(), dialog.edtSessionFile);
    EXPECT_EQ(dialog.btnSave->text(), "OK");
    EXPECT_TRUE(dialog.btnSave->isDefault());
    EXPECT_EQ(dialog.btnBatch->text(), "Save && Make Batch File");
    // Each "description|patterns" pair becomes one Qt filter, with ';' between patterns turned
    // into spaces and pairs joined by ";;". "Text|*.txt;*.csv" becomes "Text (*.txt *.csv)", while
    // a description that already holds its parentheses, as "Load File(*.ldr)", is kept unchanged.
    EXPECT_EQ(TSessionSaveDlg::QtFileFilter("Load File(*.ldr)|*.ldr"), "Load File(*.ldr)");
    EXPECT_EQ(TSessionSaveDlg::QtFileFilter("Text|*.txt;*.csv|All|*.*"), "Text (*.txt *.csv);;All (*.*)");
}

// A blank name is refused. A bare name goes to the Kestrin folder under Documents, with spaces
// turned into underscores and the default extension added. A full path only gains a missing
// extension. An existing file is accepted untouched, and a path in a missing folder is refused
// with the system's reason.
TEST_F(SessionSaveDlgTest, NameRules) {
    const std::string documents = GetDocumentsFolder() + "/Kestrin/";
    std::filesystem::create_directory(Dir.File("old"));
    test::WriteFile(Dir.File("old/kept.ldr"), "[Load]\r\n");
    struct TCase {
        // A refusal message is checked by its start and end only, because the middle is the
        // operating system's reason text.
        std::string Typed, Ext, Saved, MessageStart, MessageEnd;
    };
    const std::vector<TCase> cases{
        {"   ", "ldr", "", "Please choose/enter Sessoin file.", ""},
        {"my job", "ldr", documents + "my_job.ldr", "", ""},
        {"night run", "ldm", documents + "night_run.ldm", "", ""},
        {Dir.File("plain"), "ldr", Dir.File("plain.ldr"), "", ""},
        {Dir.File("old/kept.ldr"), "ldr", Dir.File("old/kept.ldr"), "", ""},
        {Dir.File("missing/s.ldr"), "ldr", "",
         "Can not create Session file \"" + Dir.File("missing/s.ldr") + "\": ",
         ", please select another file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        TSessionSaveDlg dialog;
        // The second argument is the extension added to a name without one: "night run" with "ldm"
        // is saved as night_run.ldm.
        dialog.SetFileKind("Load File(*.ldr)|*.ldr", c.Ext);
        dialog.open();
        const QString message = Press(dialog, c.Typed, dialog.btnSave);
        if (c.MessageStart.empty() && c.MessageEnd.empty()) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        } else {
            EXPECT_TRUE(message.startsWith(QString::fromStdString(c.MessageStart))) << message.toStdString();
            EXPECT_TRUE(message.endsWith(QString::fromStdString(c.MessageEnd))) << message.toStdString();
        }
        EXPECT_EQ(dialog.Saved, !c.Saved.empty());
        // An accepted name closes the dialog. A refused one keeps it open for another try.
        EXPECT_EQ(dialog.isVisible(), c.Saved.empty()) << "a refused name keeps the dialog";
        if (!c.Saved.empty()) {
            EXPECT_EQ(dialog.FileName(), c.Saved);
            // Saving creates the session file on disk.
            EXPECT_TRUE(std::filesystem::exists(c.Saved));
            EXPECT_FALSE(dialog.MakeBatch);
        }
    }
    EXPECT_EQ(test::ReadFile(Dir.File("old/kept.ldr")), "[Load]\r\n") << "an existing file is left as it is";

    // With no SetFileKind call, the batch case still gets ".ldr". The batch button saves like OK
    // and also sets MakeBatch.
    TSessionSaveDlg batch;
    batch.open();
    EXPECT_EQ(Press(batch, "with batch", batch.btnBatch), "");
    EXPECT_TRUE(batch.Saved);
    EXPECT_TRUE(batch.MakeBatch);
    EXPECT_EQ(batch.FileName(), documents + "with_batch.ldr");
}

} // namespace
} // namespace kestrin
