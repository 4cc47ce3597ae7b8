// Both import wizards on stand-in pages: page sequences, Back, Cancel and the close box, the change
// routing, loading saved sessions (file and web address), the Save Session button and the close
// question, and the main window's wizard commands.

#include "UiTestApp.h"
#include "WizardStandIns.h"
#include "app/UserFolders.h"
#include "session/ConvertSession.h"
#include "session/DestSetOptions.h"
#include "session/DestTestSupport.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/SessionClassInit.h"
#include "session/SessionManager.h"
#include "session/SourceSetOptions.h"
#include "textsource/FileDownloader.h"
#include "ui/forms/MainForm.h"
#include "ui/forms/SelectSourceFileTypeDlg.h"
#include "ui/forms/SessionSaveDlg.h"
#include "ui/wizard/1To1Wizard.h"
#include "ui/wizard/ConvertSessionViewConfiguration.h"
#include "ui/wizard/NTo1Wizard.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

namespace kestrin {
namespace {

using test::WizardTrace;
using TStrings = std::vector<std::string>;

/// Runs `answer` on the next modal window other than a wizard page once it is up (message boxes,
/// dialogs). The timer that waits for it is returned, to be stopped where none must come.
QPointer<QTimer> AnswerNextModal(std::function<void(QWidget&)> answer) {
    // The timer is parented to the application, so it outlives this call. It fires from inside the
    // modal window's own event loop, which is why the answer can come while the click that opened
    // the window has not yet returned.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        // Wizard pages are modal too, so they are passed over; only the first other modal window
        // is answered.
        if (modal != nullptr && qobject_cast<TWizardDlg*>(modal) == nullptr) {
            // The timer is stopped and scheduled for deletion before answer runs, so it answers
            // exactly one window even if answer opens another.
            timer->stop();
            timer->deleteLater();
            answer(*modal);
        }
    });
    timer->start();
    // Returned as a QPointer, so callers see null once the timer has deleted itself after
    // answering.
    return timer;
}

/// Fails (and answers No) when a question comes while it lives.
class TNoQuestion {
public:
    // Any modal window that appears while this object lives is a test failure. A message box is
    // answered No and anything else is closed, so the code under test can go on.
    TNoQuestion()
        : FTimer(AnswerNextModal([](QWidget& modal) {
              ADD_FAILURE() << "unexpected question: " << modal.windowTitle().toStdString();
              if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
                  box->button(QMessageBox::No)->click();
              } else {
                  modal.close();
              }
          })) {}
    // Deleting through the QPointer stops the wait when no question came. If one did, the timer
    // has already deleted itself, data() is null, and deleting null does nothing.
    ~TNoQuestion() { delete FTimer.data(); }

private:
    QPointer<QTimer> FTimer;
};

/// Answers the next message box with `button` and keeps its text.
std::shared_ptr<QString> AnswerMessage(QMessageBox::StandardButton button) {
    // The text is shared with the lambda because the caller reads it after the timer has answered
    // the window.
    auto text = std::make_shared<QString>();
    AnswerNextModal([text, button](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            *text = box->text();
            box->button(button)->click();
        } else {
            *text = "<" + modal.windowTitle() + ">";
            modal.close();
        }
    });
    return text;
}

// Checks visibility first, so a step the user could not take fails with the button's name instead
// of clicking a hidden button.
void Click(QPushButton* button) {
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Finds a line edit by object name; findChild returns null when the page has none.
QLineEdit* Field(TWizardDlg& page, const char* name) {
    return page.findChild<QLineEdit*>(name);
}

class ConvertWizardTest : public test::TDestDatabaseTest {
protected:
    // Declared before the other members, so the application exists before Sessions and Manager are
    // built and is destroyed after them.
    const std::unique_ptr<QApplication> App = test::MakeTestApplication(); // before the widgets

    void SetUp() override {
        TDestDatabaseTest::SetUp();
        RegisterSessionClasses();
        test::RegisterStandIns();
        Exec("CREATE TABLE " + Table("t") + " (id integer, name text)");
        test::WriteFile(Dir.File("a.csv"), "id,name\n1,x\n");
        test::WriteFile(Dir.File("b.csv"), "id,name\n2,y\n");
    }
    void TearDown() override {
        test::UnregisterStandIns();
        // Some tests install a downloader; resetting it here keeps it from reaching other tests.
        TFileSourceOptions::Downloader = nullptr;
        TDestDatabaseTest::TearDown();
    }

    // storeType decides whether the wizard starts on a URL page ("Url") or on the source page
    // ("File").
    std::unique_ptr<T1To1Wizard> FileWizard(const std::string& storeType = "File") {
        auto options = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
        options->SourceStoreType = storeType;
        return std::make_unique<T1To1Wizard>(*options, Sessions, Manager);
    }
    std::unique_ptr<TNTo1Wizard> FolderWizard() {
        auto options = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
        return std::make_unique<TNTo1Wizard>(*options, Sessions, Manager);
    }
    static TStrings Captions(const TConvertWizard& wizard) {
        TStrings captions;
        for (const auto& page : wizard.Pages()) {
            captions.push_back(page->windowTitle().toStdString());
        }
        return captions;
    }
    // Each step of the page's step indicator wimg1, written as caption/comment.
    static TStrings Steps(const TWizardDlg& page) {
        TStrings steps;
        for (int i = 0; i < page.wimg1->StepCount(); ++i) {
            steps.push_back(page.wimg1->StepCaption(i).toStdString() + "/" +
                            page.wimg1->StepComment(i).toStdString());
        }
        return steps;
    }
    // A session text for TxtToTable from a.csv into table t. extra goes just before SourceFile,
    // which is where the URL tests add their keys.
    std::string SessionText(const std::string& extra = "") const {
        return "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n" + extra +
               "SourceFile=" + Dir.File("a.csv") +
               "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
               "\r\nDestTable=t\r\nLoadType=0\r\nDestFields=id###|name###\r\n";
    }

    TFerroltSessionObjectFactory Sessions;
    TLogonBatchFileCreator Creator;
    // Manager is built from Creator, so Creator must be declared before it.
    TSessionManager Manager{Creator};
};

TEST_F(ConvertWizardTest, FileWizardWalksItsPagesForwardAndBack) {
    auto wizard = FileWizard();
    EXPECT_EQ(Captions(*wizard), (TStrings{"Source", "Target", "Summary", "Convert"}));
    EXPECT_EQ(Steps(wizard->SourcePage()), (TStrings{"Source/Open Source", "Target/Set Target",
                                                     "Summary/Summary", "Convert/Convert Data"}));
    for (std::size_t i = 0; i < wizard->Pages().size(); ++i) {
        EXPECT_EQ(wizard->Pages()[i]->wimg1->Selected(), static_cast<int>(i));
    }
    auto& source = wizard->SourcePage();
    EXPECT_EQ(dynamic_cast<test::TStandInPage&>(source).ItemType, "Txt");

    wizard->Open();
    EXPECT_EQ(wizard->CurrentPage(), &source);
    EXPECT_FALSE(source.btnBack->isVisible()) << "the first page has no Back";

    // Next with a missing data file keeps the page and shows the view's message.
    Click(source.btnNext);
    EXPECT_EQ(wizard->CurrentPage(), &source);
    EXPECT_EQ(source.findChild<QLabel*>("lblMessage")->text(), "Please select a data file.");

    // A typed file reaches the options, and the change goes to destination, mapping and preview.
    WizardTrace().clear();
    QTest::keyClicks(Field(source, "edtDataFile"), QString::fromStdString(Dir.File("a.csv")));
    EXPECT_EQ(
        dynamic_cast<TFileSourceOptions&>(wizard->Session().SourceSetOptions().SourceOptions()).SourceFile,
        Dir.File("a.csv"));
    // Only the last three trace entries are compared: the latest change routed to destination,
    // mapping and preview, in that order.
    ASSERT_GE(WizardTrace().size(), 3u);
    EXPECT_EQ(TStrings(WizardTrace().end() - 3, WizardTrace().end()),
              (TStrings{"dest.SourceChanged", "fieldmap.SourceChanged", "preview.SourceChanged"}));

    Click(source.btnNext);
    EXPECT_EQ(wizard->CurrentPage(), &wizard->DestPage());
    // Moving on hides the previous page, so only one page shows at a time.
    EXPECT_FALSE(source.isVisible());
    Click(wizard->DestPage().btnBack);
    EXPECT_EQ(wizard->CurrentPage(), &source);
    EXPECT_EQ(Field(source, "edtDataFile")->text().toStdString(), Dir.File("a.csv")) << "controls unchanged";
    Click(source.btnNext);

    // Target -> Summary applies the mapping, which refreshes the preview only.
    WizardTrace().clear();
    // Applying the mapping on Next is what sends MappingChanged to the preview.
    Click(wizard->DestPage().btnNext);
    EXPECT_EQ(wizard->CurrentPage(), &wizard->SummaryPage());
    EXPECT_EQ(WizardTrace(), (TStrings{"fieldmap.Save", "preview.MappingChanged"}));
    EXPECT_TRUE(wizard->SummaryPage().memSummary->toPlainText().startsWith("From : "));

    // Summary -> Convert saves every page into the session and runs it between Begin and End.
    WizardTrace().clear();
    Click(wizard->SummaryPage().btnNext);
    EXPECT_EQ(wizard->CurrentPage(), &wizard->ConvertPage());
    EXPECT_EQ(WizardTrace(), (TStrings{"dest.Save", "fieldmap.Save", "preview.Save", "rows.Save",
                                       "execute.Save", "misc.Save", "execute.Execute"}));
    // After the run, Close is enabled and Stop is disabled; Next and Cancel are hidden on the last
    // page.
    EXPECT_TRUE(wizard->ConvertPage().btnClose->isEnabled());
    EXPECT_FALSE(wizard->ConvertPage().btnStop->isEnabled());
    EXPECT_FALSE(wizard->ConvertPage().btnNext->isVisible());
    EXPECT_FALSE(wizard->ConvertPage().btnCancel->isVisible());

    // Back from the conversion page, then the close box of the summary page ends the wizard.
    Click(wizard->ConvertPage().btnBack);
    EXPECT_EQ(wizard->CurrentPage(), &wizard->SummaryPage());
    wizard->SummaryPage().close();
    EXPECT_EQ(wizard->CurrentPage(), nullptr);
    EXPECT_FALSE(wizard->IsShowing());
}

// Covers three starting pages and two ways of closing. Each time the wizard is opened, moved
// forward nexts times, and closed from inside WaitUntilClosed.
TEST_F(ConvertWizardTest, CancelOrCloseBoxOnAnyPageClosesTheWholeWizard) {
    for (int nexts = 0; nexts < 3; ++nexts) {
        for (bool closeBox : {false, true}) {
            SCOPED_TRACE(std::to_string(nexts) + (closeBox ? " close box" : " Cancel"));
            auto wizard = FileWizard();
            // The data file is set before Open, so Next on the source page passes its check.
            Field(wizard->SourcePage(), "edtDataFile")->setText(QString::fromStdString(Dir.File("a.csv")));
            wizard->Open();
            for (int i = 0; i < nexts; ++i) {
                Click(wizard->CurrentPage()->btnNext);
            }
            TWizardDlg* page = wizard->CurrentPage();
            ASSERT_EQ(page, wizard->Pages()[nexts].get());
            // ShowWizard returns once the pages are closed: close from inside its wait.
            QTimer::singleShot(0, [page, closeBox] {
                if (closeBox) {
                    page->close();
                } else {
                    QTest::mouseClick(page->btnCancel, Qt::LeftButton);
                }
            });
            wizard->WaitUntilClosed();
            EXPECT_EQ(wizard->CurrentPage(), nullptr);
        }
    }
}

TEST_F(ConvertWizardTest, UrlWizardStartsOnTheUrlPage) {
    auto wizard = FileWizard("Url");
    EXPECT_EQ(Captions(*wizard), (TStrings{"Url", "Source", "Target", "Summary", "Convert"}));
    EXPECT_EQ(Steps(*wizard->UrlPage())[1], "Source/Config Source");
    auto& url = dynamic_cast<test::TStandInUrlPage&>(*wizard->UrlPage());
    EXPECT_EQ(url.SourceType, "Txt");
    wizard->Open();
    EXPECT_EQ(wizard->CurrentPage(), &url);
    EXPECT_FALSE(url.btnBack->isVisible());
    // isVisibleTo checks the Back button of the still-hidden source page relative to that page.
    EXPECT_TRUE(wizard->SourcePage().btnBack->isVisibleTo(&wizard->SourcePage()));

    url.Edit->setText("http://example.invalid/data/export.csv?x=1");
    url.SaveTo->setText(QString::fromStdString(Dir.File("b.csv")));
    Click(url.btnNext);
    // Complete is false at first, so this Next must be refused.
    EXPECT_EQ(wizard->CurrentPage(), &url) << "no completed download";
    url.Complete = true;
    Click(url.btnNext);
    EXPECT_EQ(wizard->CurrentPage(), &wizard->SourcePage());
    EXPECT_EQ(Field(wizard->SourcePage(), "edtDataFile")->text().toStdString(), Dir.File("b.csv"));
    const auto& source =
        dynamic_cast<TFileSourceOptions&>(wizard->Session().SourceSetOptions().SourceOptions());
    EXPECT_EQ(source.SourceUrl, "http://example.invalid/data/export.csv?x=1");
    EXPECT_EQ(source.SourceFile, Dir.File("b.csv"));
    Click(wizard->SourcePage().btnBack);
    EXPECT_EQ(wizard->CurrentPage(), &url);
}

// The folder wizard has a set page and a configuration page for the first file. Next stays put
// until a folder is given. Then a.csv fills the configuration page and the set holds both files,
// and going Back to the folder page keeps its text.
TEST_F(ConvertWizardTest, FolderWizardShowsTheFirstFileOnItsConfigurationPage) {
    auto wizard = FolderWizard();
    EXPECT_TRUE(wizard->HasSourceConfig());
    EXPECT_EQ(Captions(*wizard), (TStrings{"Open Source", "Source Config", "Target", "Summary", "Convert"}));
    EXPECT_EQ(Steps(wizard->SourceSetPage())[0], "Open Source/Open Source Set");
    auto& folderPage = dynamic_cast<test::TStandInPage&>(wizard->SourceSetPage());
    EXPECT_EQ(folderPage.ItemType, "TxtSet");
    EXPECT_EQ(folderPage.Option, "*.txt;*.csv;*.tsv;*.dat;*.*");
    // Destination options of a folder wizard are marked as part of a set.
    EXPECT_TRUE(wizard->Session().DestSetOptions().DestOptions().InSet);

    wizard->Open();
    EXPECT_FALSE(folderPage.btnBack->isVisible());
    Click(folderPage.btnNext);
    EXPECT_EQ(wizard->CurrentPage(), &folderPage) << "no folder yet";

    folderPage.Edit->setText(QString::fromStdString(Dir.Path()));
    Click(folderPage.btnNext);
    TWizardDlg* first = wizard->SourceFirstPage();
    EXPECT_EQ(wizard->CurrentPage(), first);
    EXPECT_EQ(Field(*first, "edtDataFile")->text().toStdString(), Dir.File("a.csv"));
    EXPECT_EQ(wizard->Session().SourceSetOptions().ItemCount(), 2);
    Click(first->btnNext);
    EXPECT_EQ(wizard->CurrentPage(), &wizard->DestPage());
    Click(wizard->DestPage().btnBack);
    Click(first->btnBack);
    EXPECT_EQ(wizard->CurrentPage(), &folderPage);
    EXPECT_EQ(folderPage.Edit->text().toStdString(), Dir.Path());
}

/// A product whose folder sessions read a source type without a configuration page.
class TTableSetFactory : public TFerroltSessionObjectFactory {
public:
    // The loop walks a copy of SourceClassMap, so registrations made inside it cannot disturb the
    // walk. Each role gets, for "Table", the class that "Txt" has there, and at() throws if a role
    // has no Txt entry.
    TTableSetFactory() {
        const auto roles = SourceClassMap;
        for (const auto& [role, names] : roles) {
            RegisterSourceClass("Table", role, names.at("Txt"));
        }
    }
    // Only the TableSet set page is overridden, with the folder dialog and no options; every other
    // lookup goes to the base factory.
    TDialogClass GetDialogClass(const std::string& itemType, const std::string& dlgType) const override {
        if (itemType == "TableSet" && dlgType == "SourceSet") {
            return {"OpenFolderDlg", {}};
        }
        return TFerroltSessionObjectFactory::GetDialogClass(itemType, dlgType);
    }
};

// Without a configuration page, Next from the folder page goes straight to the target, and Back
// from the target returns to the folder page.
TEST_F(ConvertWizardTest, FolderWizardWithoutConfigurationPageGoesFromFolderToTarget) {
    TTableSetFactory factory;
    auto options = TConvertTypeOptions::CreateFromConvertType("TableSetToTable");
    TNTo1Wizard wizard(*options, factory, Manager);
    EXPECT_FALSE(wizard.HasSourceConfig());
    EXPECT_EQ(Captions(wizard), (TStrings{"Open Source", "Target", "Summary", "Convert"}));
    wizard.Open();
    dynamic_cast<test::TStandInPage&>(wizard.SourceSetPage())
        .Edit->setText(QString::fromStdString(Dir.Path()));
    Click(wizard.SourceSetPage().btnNext);
    EXPECT_EQ(wizard.CurrentPage(), &wizard.DestPage());
    Click(wizard.DestPage().btnBack);
    EXPECT_EQ(wizard.CurrentPage(), &wizard.SourceSetPage());
}

TEST_F(ConvertWizardTest, ASavedFileSessionOpensOnItsSummary) {
    const std::string path = Dir.File("s.ldr");
    test::WriteFile(path, SessionText());
    // ReadSourceStoreType reads the store type from the saved file, so the wizard is built in the
    // right form before the session is opened.
    auto wizard = FileWizard(TConvertTypeOptions::ReadSourceStoreType(path));
    WizardTrace().clear();
    wizard->OpenSessionFile(path);
    EXPECT_EQ(wizard->CurrentPage(), &wizard->SummaryPage());
    EXPECT_TRUE(wizard->SummaryPage().memSummary->toPlainText().contains("a.csv"));
    // Opening fills each page from the session in page order with Load calls only, and the wizard
    // lands on Summary.
    EXPECT_EQ(WizardTrace(), (TStrings{"dest.Load", "fieldmap.Load", "preview.Load", "rows.Load",
                                       "execute.Load", "misc.Load"}))
        << "filling the pages raises no change";
    Click(wizard->SummaryPage().btnBack);
    EXPECT_EQ(wizard->CurrentPage(), &wizard->DestPage());
    Click(wizard->DestPage().btnBack);
    EXPECT_EQ(wizard->CurrentPage(), &wizard->SourcePage());
    EXPECT_EQ(Field(wizard->SourcePage(), "edtDataFile")->text().toStdString(), Dir.File("a.csv"));

    // Close on the conversion page of the unchanged session asks nothing.
    Click(wizard->SourcePage().btnNext);
    Click(wizard->DestPage().btnNext);
    Click(wizard->SummaryPage().btnNext);
    // Declared just before Close, so only a question raised by Close fails the test.
    TNoQuestion none;
    Click(wizard->ConvertPage().btnClose);
    EXPECT_FALSE(wizard->IsShowing());
}

TEST_F(ConvertWizardTest, ClosingAChangedSessionAsksToSaveIt) {
    const std::string path = Dir.File("s.ldr");
    test::WriteFile(path, SessionText());
    auto wizard = FileWizard();
    wizard->OpenSessionFile(path);
    Click(wizard->SummaryPage().btnBack);
    Click(wizard->DestPage().btnBack);
    // Pointing the source at b.csv and passing the pages again is what makes the session differ
    // from the saved file.
    Field(wizard->SourcePage(), "edtDataFile")->setText(QString::fromStdString(Dir.File("b.csv")));
    Click(wizard->SourcePage().btnNext);
    Click(wizard->DestPage().btnNext);
    Click(wizard->SummaryPage().btnNext);

    // Set up before the click, because the question appears while Close is running.
    auto question = AnswerMessage(QMessageBox::No);
    Click(wizard->ConvertPage().btnClose);
    EXPECT_EQ(*question, QString::fromStdString("Save changed session now?\r\n" + path));
    EXPECT_FALSE(wizard->IsShowing());
    EXPECT_EQ(test::ReadFile(path), SessionText()) << "No saves nothing";
}

// The save dialog gets a bare name with a space. The session is saved in the program's folder
// under Documents, with the space turned into an underscore and .ldr added, and the wizard takes
// that path as its session file.
TEST_F(ConvertWizardTest, SaveSessionButtonSavesABareNameInTheDocumentsFolder) {
    auto wizard = FileWizard();
    Field(wizard->SourcePage(), "edtDataFile")->setText(QString::fromStdString(Dir.File("a.csv")));
    // Schema and table are set directly on the options so that the saved session names table t.
    auto& dest = dynamic_cast<TTableDestOptions&>(wizard->Session().DestSetOptions().DestOptions());
    dest.SchemaName() = Schema;
    dest.TableName() = "t";
    wizard->Open();
    Click(wizard->SourcePage().btnNext);
    Click(wizard->DestPage().btnNext);
    Click(wizard->SummaryPage().btnNext);

    auto description = std::make_shared<QString>();
    AnswerNextModal([description](QWidget& modal) {
        auto* dialog = qobject_cast<TSessionSaveDlg*>(&modal);
        if (dialog == nullptr) {
            ADD_FAILURE() << "not the save dialog: " << modal.windowTitle().toStdString();
            modal.close();
            return;
        }
        *description = dialog->lblSessionDesc->text();
        dialog->edtSessionFile->setText("my job");
        dialog->btnSave->click();
    });
    Click(wizard->ConvertPage().btnSaveConfig);
    EXPECT_TRUE(description->startsWith("Save Session (From : ")) << description->toStdString();
    const std::string saved = GetDocumentsFolder() + "/Kestrin/my_job.ldr";
    EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
    EXPECT_EQ(wizard->Session().SessionFileName, saved);
    EXPECT_NE(test::ReadFile(saved).find("SourceFile=" + Dir.File("a.csv")), std::string::npos);

    // Saved and unchanged: Close asks nothing.
    TNoQuestion none;
    Click(wizard->ConvertPage().btnClose);
    EXPECT_FALSE(wizard->IsShowing());
}

TEST_F(ConvertWizardTest, ASavedUrlSessionOpensOnTheUrlPage) {
    // This test uses the real downloader against the local test HTTP server; TearDown resets it
    // afterwards.
    TFileSourceOptions::Downloader = [](const std::string& url, const std::string& target) {
        TFileDownloader().Download(url, target);
    };
    const std::string url = test::HttpTestServer().Url("/hello.csv");
    const std::string path = Dir.File("u.ldr");
    test::WriteFile(path, SessionText("SourceStoreType=Url\r\nSourceUrl=" + url + "\r\n"));
    auto wizard = FileWizard(TConvertTypeOptions::ReadSourceStoreType(path));
    ASSERT_NE(wizard->UrlPage(), nullptr);
    wizard->OpenSessionFile(path);
    auto& page = dynamic_cast<test::TStandInUrlPage&>(*wizard->UrlPage());
    // A URL session opens on its URL page with the saved URL and the saved SourceFile as the
    // download target.
    EXPECT_EQ(wizard->CurrentPage(), &page);
    EXPECT_EQ(page.Url(), url);
    EXPECT_EQ(page.SaveToFileName(), Dir.File("a.csv"));
}

TEST_F(ConvertWizardTest, MainWindowStartsTheWizardsAndReportsMissingPages) {
    TMainForm form(*Factory);
    form.SetSessionServices(&Sessions, &Manager);

    // "Import From File" asks where the file comes from; Url leads to the URL page.
    auto& select = form.SelectSourceFileTypeDlg();
    AnswerNextModal([&select](QWidget& modal) {
        EXPECT_EQ(&modal, &select);
        EXPECT_EQ(modal.windowTitle(), "Select Convert Type");
        EXPECT_FALSE(select.rgFormat->isVisible());
        select.rbUrl->setChecked(true);
        select.btnOK->click();
    });
    auto firstCaption = std::make_shared<QString>();
    QTimer::singleShot(0, [firstCaption] {
        // Runs once the select dialog has closed and the wizard waits.
        auto* timer = new QTimer(qApp);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, firstCaption] {
            if (auto* page = qobject_cast<TWizardDlg*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                *firstCaption = page->windowTitle();
                page->close();
            }
        });
        timer->start();
    });
    // The actions are enabled by hand, because triggering a disabled QAction does nothing.
    form.act1To1->setEnabled(true);
    form.act1To1->trigger();
    EXPECT_EQ(*firstCaption, "Url");
    EXPECT_EQ(select.SourceStoreType(), "Url") << "the choice stays";

    // Closing the dialog without OK starts nothing.
    AnswerNextModal([](QWidget& modal) { modal.close(); });
    form.act1To1->trigger();
    // Confirmed records whether the dialog ended with OK; closing it leaves this false and starts
    // no wizard.
    EXPECT_FALSE(select.Confirmed);

    // A page that this build lacks is named, and nothing else happens.
    TRttiUtil::UnregisterClass("UOpenFolderDlg.TOpenFolderDlg");
    auto message = AnswerMessage(QMessageBox::Ok);
    form.actNTo1->setEnabled(true);
    form.actNTo1->trigger();
    EXPECT_EQ(*message, "TOpenFolderDlg is not available in this version of Kestrin.");

    // A saved session goes into the wizard of its kind.
    const std::string path = Dir.File("s.ldr");
    test::WriteFile(path, SessionText());
    auto summaryCaption = std::make_shared<QString>();
    QTimer::singleShot(0, [summaryCaption] {
        if (auto* page = qobject_cast<TWizardDlg*>(QApplication::activeModalWidget())) {
            *summaryCaption = page->windowTitle();
            page->close();
        }
    });
    // LoadSessionInWizard builds the wizard that matches the session; the single shot closes its
    // first modal page, which for a file session is Summary.
    form.LoadSessionInWizard(path);
    EXPECT_EQ(*summaryCaption, "Summary");
}

} // namespace
} // namespace kestrin
