// The batch-file dialog: the target database shown with its password masked, a missing name
// refused without writing anything, and the script and the session's logon written on OK.

#include "ui/forms/LogonBatchFileCreateDlg.h"

#include "UiTestApp.h"
#include "platform/IniFile.h"
#include "session/BatchOptions.h"
#include "session/SessionManager.h"
#include "support/TestSupport.h"
#include "ui/RunPageTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

namespace kestrin {
namespace {

using namespace kestrin::test;

// One QApplication serves the whole suite; each test gets a new dialog built from the test
// server's logon.
class LogonBatchFileCreateDlgTest : public TPrivateHomeTest {
protected:
    static void SetUpTestSuite() { App = test::MakeTestApplication(); }
    static void TearDownTestSuite() { App.reset(); }
    static inline std::unique_ptr<QApplication> App;

    // The logon is filled and given to the creator before the dialog is built from it.
    // OpenInEditor is replaced so a written script is recorded instead of opened.
    void SetUp() override {
        RegisterPostgresDBClasses();
        UsePgTestServer(Logon);
        Creator.DestLogonOption = &Logon;
        Dialog = std::make_unique<TLogonBatchFileCreateDlg>(Creator);
        Dialog->OpenInEditor = [this](const QString& name) { Opened << name; };
        Dialog->show();
        // The session file holds only a [Load] section, so the TargetDB section that the OK test
        // finds later must have been written by the dialog.
        WriteFile(SessionFile, "[Load]\r\nConvertType=TxtToTable\r\n");
    }

    // Dir is declared before SessionFile because SessionFile is built from Dir.File, and members
    // are initialized in declaration order.
    TTempDir Dir;
    std::string SessionFile = Dir.File("my job.ldr");
    TPostgresDBLogonOption Logon;
    TLogonBatchFileCreator Creator;
    std::unique_ptr<TLogonBatchFileCreateDlg> Dialog;
    QStringList Opened;
};

TEST_F(LogonBatchFileCreateDlgTest, ShowsTheTargetLogonWithoutItsPassword) {
    EXPECT_EQ(Dialog->windowTitle(), "Create Batch File");
    EXPECT_EQ(Dialog->lblDestDBType->text().toStdString(), Logon.GetCaption() + " (Target DB)");
    const QString params = Dialog->lblDestDBOptionString->text();
    // The masked form must appear and the real password must not, so the label can be shown
    // without revealing it.
    EXPECT_TRUE(params.contains("password=\"******\"")) << params.toStdString();
    EXPECT_FALSE(params.contains(QString::fromStdString("password=\"" + Logon.Password + "\"")));
    // This program reads no database: the source panel is not shown.
    EXPECT_FALSE(Dialog->lblSourceDBType->isVisible());
    // In a Qt button text, "&&" stands for a literal ampersand; a single '&' would mark a shortcut
    // letter.
    EXPECT_EQ(Dialog->btnScheduleTask->text(), "Create && Schedule Task");
}

TEST_F(LogonBatchFileCreateDlgTest, EmptyBatchFileNameIsRefused) {
    Dialog->PresetSessionFile(QString::fromStdString(SessionFile));
    // The preset fills the batch name; clearing it afterwards is what leaves the name empty for
    // this test.
    Dialog->edtBatchFile->clear();
    const auto message = AnswerMessage();
    Dialog->btnOK->click();
    EXPECT_EQ(*message, "Please enter batch file name.");
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_FALSE(Dialog->Result());
    EXPECT_TRUE(Dialog->isVisible());
    // The refused OK leaves the session file byte for byte as it was, and no script is written.
    EXPECT_EQ(ReadFile(SessionFile), "[Load]\r\nConvertType=TxtToTable\r\n");
    EXPECT_FALSE(std::filesystem::exists(Dir.File("my job.sh")));
}

TEST_F(LogonBatchFileCreateDlgTest, OkWritesTheScriptAndTheLogon) {
    Dialog->PresetSessionFile(QString::fromStdString(SessionFile));
    // The log and script names come from the session name: "my job.ldr" gives "my job.log" and "my
    // job.sh".
    EXPECT_EQ(Dialog->edtLogFile->text().toStdString(), Dir.File("my job.log"));
    const std::string script = Dir.File("my job.sh");
    EXPECT_EQ(Dialog->edtBatchFile->text().toStdString(), script);
    const auto message = AnswerMessage();
    Dialog->btnOK->click();

    EXPECT_EQ(message->toStdString(), "File " + script + " Created.");
    EXPECT_EQ(Opened, QStringList{QString::fromStdString(script)});
    EXPECT_TRUE(Dialog->Result());
    EXPECT_FALSE(Dialog->isVisible());
    // The exe name is followed by two spaces before session=, and every path is quoted because of
    // the space in "my job".
    EXPECT_EQ(ReadFile(script), "#!/bin/sh\n\"" + TBatchOptions::GetExeName() + "\"  session=\"" +
                                    SessionFile + "\" logfile=\"" + Dir.File("my job.log") + "\"\n");
    // The script must carry the owner's execute bit, so it can be run directly.
    EXPECT_NE(std::filesystem::status(script).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    // OK also writes the target logon into the session under TargetDB; the server name there must
    // match the test server's.
    TIniFile ini(SessionFile);
    EXPECT_EQ(ini.ReadString("TargetDB", "Server", ""), Logon.Server);
}

} // namespace
} // namespace kestrin
