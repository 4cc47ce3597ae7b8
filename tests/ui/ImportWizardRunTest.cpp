// Both import wizards on their real pages against the test database, page by page as a person
// goes: the file, the target (an existing table, or one created from the file), the summary, the
// run, the saved session; that session run by the program itself gives the same table.

#include "UiTestApp.h"
#include "session/ConvertOptions.h"
#include "session/DestTestSupport.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/SessionClassInit.h"
#include "session/SessionManager.h"
#include "ui/forms/SessionSaveDlg.h"
#include "ui/wizard/1To1Wizard.h"
#include "ui/wizard/ConvertDlg.h"
#include "ui/wizard/NTo1Wizard.h"
#include "ui/wizard/SummaryDlg.h"
#include "ui/wizard/WizardRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

namespace kestrin {
namespace {

using TStrings = std::vector<std::string>;
using TAnswer = std::function<void(QWidget&)>;

// Test names stay short: the schema named after them must fit PostgreSQL's 63 characters.
class ImportWizardRunTest : public test::TDestDatabaseTest {
protected:
    // Members are built in declaration order, so this QApplication exists before the widgets and
    // session objects declared below it. Each test gets a new fixture, and so a new application.
    const std::unique_ptr<QApplication> App = test::MakeTestApplication(); // before the widgets

    // The base setup runs first, so the database side of the fixture is ready before the wizard
    // and session classes are registered and the watch starts.
    void SetUp() override {
        TDestDatabaseTest::SetUp();
        RegisterSessionClasses();
        RegisterWizardClasses();
        // Every window other than a page that comes up modal gets the next expected answer; one
        // nobody expects is a failure and is closed, so that no test waits on it for ever.
        Watch = new QTimer(qApp);
        // A page or dialog that comes up modal runs its own nested event loop, and this timer
        // still fires inside it. Polling every 10 ms is how a window that opens in the middle of a
        // click gets its answer while that click is still blocked.
        Watch->setInterval(10);
        QObject::connect(Watch, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // The answer is run later, so a window stays active for more ticks after it was seen.
            // Handled stops it from taking a second answer. Wizard pages are left to the test,
            // which drives them directly.
            if (modal == nullptr || qobject_cast<TWizardDlg*>(modal) != nullptr || Handled.contains(modal)) {
                return;
            }
            // QPointer entries become null once their window is deleted. A later window that
            // reuses the same address is then not mistaken for one already handled.
            Handled << modal;
            // Nothing is queued, so the window was not expected. The failure names its title and
            // any message text, and closing the window lets the blocked call return.
            if (Answers.empty()) {
                const auto* box = qobject_cast<QMessageBox*>(modal);
                ADD_FAILURE() << "unexpected window: " << modal->windowTitle().toStdString() << ": "
                              << (box != nullptr ? box->text().toStdString() : std::string());
                modal->close();
                return;
            }
            // From a timer of its own: an answer may wait in a loop for the next window.
            QTimer::singleShot(0, modal, [answer = std::move(Answers.front()), modal] { answer(*modal); });
            Answers.pop_front();
        });
        Watch->start();
    }
    // The watch is deleted before the check, so no queued answer can be taken while the leftovers
    // are counted. A non-empty queue means a window that a test prepared for never appeared.
    void TearDown() override {
        delete Watch;
        EXPECT_TRUE(Answers.empty()) << Answers.size() << " expected window(s) never came";
        TDestDatabaseTest::TearDown();
    }

    // Find throws instead of using ASSERT because gtest's ASSERT macros only work in functions
    // returning void. Googletest reports the uncaught exception as a failure of the test.
    template <class T> static T& Find(QWidget& page, const char* name) {
        auto* control = page.findChild<T*>(name);
        if (control == nullptr) {
            throw std::runtime_error(std::string("no control ") + name);
        }
        return *control;
    }
    // The item texts are joined with a trailing ';' each, e.g. "public;other;". The result is only
    // used in failure messages.
    static std::string Items(const QComboBox& box) {
        std::string items;
        for (int i = 0; i < box.count(); ++i) {
            items += box.itemText(i).toStdString() + ";";
        }
        return items;
    }
    // A failed ASSERT here returns only from Click, not from the test. Checking visible and
    // enabled makes sure the test presses only what a person could press.
    static void Click(QPushButton* button) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        button->click();
    }

    /// The target page: schema, table, load type and key (none when empty).
    void ChooseTarget(TWizardDlg& page, const std::string& table, const QString& loadType,
                      const QString& key = {}) {
        auto& schemas = Find<QComboBox>(page, "cbbDestSchema");
        schemas.setCurrentText(QString::fromStdString(Schema));
        // The value is read back, so a schema missing from the list fails here and prints the list
        // instead of failing later on the wrong target.
        ASSERT_EQ(schemas.currentText().toStdString(), Schema) << Items(schemas);
        // An empty table name skips the table choice; the new-table test uses this before it
        // creates the table from the file.
        if (!table.empty()) {
            auto& tables = Find<QComboBox>(page, "cbbDestTable");
            tables.setCurrentText(QString::fromStdString(table));
            ASSERT_EQ(tables.currentText().toStdString(), table) << Items(tables);
        }
        Find<QComboBox>(page, "cbbLoadType").setCurrentText(loadType);
        if (!key.isEmpty()) {
            auto& keys = Find<QComboBox>(page, "cbbUpdateKey");
            // findText gives -1 for a key that is not listed, and index -1 clears the choice. An
            // unknown key therefore behaves like no key at all.
            keys.setCurrentIndex(keys.findText(key));
        }
    }

    /// Next on the summary, then the run on its worker until the page may close again.
    static void RunFromSummary(TConvertWizard& wizard) {
        // The Next on the summary must land on the conversion page. The run goes on while that
        // page is shown.
        Click(wizard.SummaryPage().btnNext);
        ASSERT_EQ(wizard.CurrentPage(), &wizard.ConvertPage());
        // WaitForMoreEvents blocks until the worker or a timer posts something, so the loop does
        // not spin. There is no timeout: the test waits as long as the run takes.
        while (!wizard.ConvertPage().btnClose->isEnabled()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    static QString Output(TConvertWizard& wizard) {
        return Find<QPlainTextEdit>(wizard.ConvertPage(), "memOutput").toPlainText();
    }

    /// Save Session on the conversion page, into `path`; Close then asks nothing.
    void SaveAndClose(TConvertWizard& wizard, const std::string& path) {
        // The answer is queued before the click because the save dialog opens modal inside the
        // click, and the watch hands it the next queued answer.
        Answers.push_back([path](QWidget& modal) {
            auto* dialog = qobject_cast<TSessionSaveDlg*>(&modal);
            ASSERT_NE(dialog, nullptr) << modal.windowTitle().toStdString();
            dialog->edtSessionFile->setText(QString::fromStdString(path));
            dialog->btnSave->click();
        });
        Click(wizard.ConvertPage().btnSaveConfig);
        // By the time the click returns, the save dialog's loop has ended, so the session file
        // must already exist.
        ASSERT_TRUE(std::filesystem::exists(path));
        Click(wizard.ConvertPage().btnClose);
        // Close asks nothing here because the session was just saved. The folder test closes an
        // unsaved run and has to answer a save question.
        EXPECT_FALSE(wizard.IsShowing());
    }

    /// The saved session run by the program without a window; answers its exit status.
    int RunProgram(const std::string& session) {
        const auto server = test::PgTestServer();
        // Unsetting DISPLAY and WAYLAND_DISPLAY leaves the program no screen to open a window on.
        // Paths are quoted because the test files contain spaces. Output is discarded; the log
        // file is read only when the check fails.
        const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY \"") + KESTRIN_EXE +
                                    "\" server=" + server.Host + " port=" + server.Port +
                                    " username=" + server.User + " password=" + server.Password +
                                    " database=" + server.Database + " session=\"" + session +
                                    "\" logfile=\"" + Dir.File("program.log") + "\" >/dev/null 2>&1";
        // std::system gives 0 only when the shell command ran and exited with status 0.
        return std::system(command.c_str());
    }
    // Rows are ordered by the first column, so the comparison does not depend on the order in
    // which the table stores them.
    TStrings All(const std::string& table) { return Rows("SELECT * FROM " + Table(table) + " ORDER BY 1"); }

    QTimer* Watch = nullptr;
    std::deque<TAnswer> Answers;
    QList<QPointer<QWidget>> Handled;
    TFerroltSessionObjectFactory Sessions;
    TLogonBatchFileCreator Creator;
    // Manager is built from Creator, which is declared just above it, so Creator already exists
    // when Manager is constructed.
    TSessionManager Manager{Creator};
};

// Builds the from-file wizard for the TxtToTable convert type, with the fixture's session factory
// and manager.
std::unique_ptr<T1To1Wizard> FileWizard(TConvertSessionObjectFactory& factory, TSessionManager& manager) {
    auto options = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
    return std::make_unique<T1To1Wizard>(*options, factory, manager);
}

TEST_F(ImportWizardRunTest, UpsertThenSavedSessionGivesTheSameRows) {
    // These rows are the starting state. Row 1 is absent from the file and must survive. Rows 2
    // and 3 are in the file and must be replaced.
    const std::string before = "INSERT INTO " + Table("people") +
                               " VALUES (1, 'kept', 1.5, '2020-01-01'), (2, 'old', 2, '2020-01-02'), "
                               "(3, 'old', 3, '2020-01-03')";
    Exec("CREATE TABLE " + Table("people") +
         " (id integer PRIMARY KEY, name text, amount numeric, born date)");
    Exec(before);
    // The file mixes the cases: a '|' delimiter, CRLF line ends, a quoted field that holds a
    // comma, and an empty amount.
    test::WriteFile(Dir.File("people.csv"), "id|name|amount|born\r\n"
                                            "2|Ann|20.25|1990-05-17\r\n"
                                            "3|\"Bo, Jr\"|30|1991-12-01\r\n"
                                            "4|Cy||1992-02-29\r\n");

    auto wizard = FileWizard(Sessions, Manager);
    wizard->Open();
    TWizardDlg& source = wizard->SourcePage();
    Find<QLineEdit>(source, "edtDataFile").setText(QString::fromStdString(Dir.File("people.csv")));
    // The delimiter is checked right after the file name is set, with no other input, so it must
    // come from reading the file.
    EXPECT_EQ(Find<QComboBox>(source, "cbbDelimiter").currentText(), "|") << "detected on file choice";
    EXPECT_TRUE(Find<QCheckBox>(source, "chkHeader").isChecked());
    // With '"' as the quote, "Bo, Jr" is read as one field instead of being split at its comma.
    Find<QComboBox>(source, "cbbQuote").setCurrentText("\"");
    Click(source.btnNext);
    ASSERT_EQ(wizard->CurrentPage(), &wizard->DestPage());

    // Upsert without a key is refused on the page; with one it goes on.
    ChooseTarget(wizard->DestPage(), "people", "Upsert");
    // The refusal text is shared with the answer so the test can read it after the click returns.
    // The answer closes the box without choosing a button.
    auto refused = std::make_shared<QString>();
    Answers.push_back([refused](QWidget& modal) {
        *refused = qobject_cast<QMessageBox*>(&modal)->text();
        modal.close();
    });
    Click(wizard->DestPage().btnNext);
    EXPECT_EQ(*refused, "select update key");
    // After the refusal the wizard stays on the target page, so the same page can be filled again
    // with a key.
    EXPECT_EQ(wizard->CurrentPage(), &wizard->DestPage());
    ChooseTarget(wizard->DestPage(), "people", "Upsert", "id");
    Click(wizard->DestPage().btnNext);
    ASSERT_EQ(wizard->CurrentPage(), &wizard->SummaryPage());
    const QString summary = wizard->SummaryPage().memSummary->toPlainText();
    EXPECT_TRUE(summary.contains("people.csv")) << summary.toStdString();

    RunFromSummary(*wizard);
    // Traced from the data: row 1 is untouched, rows 2 and 3 are replaced from the file, and row 4
    // is inserted with its empty amount stored as null.
    const TStrings expected{"1|kept|1.5|2020-01-01", "2|Ann|20.25|1990-05-17", "3|Bo, Jr|30|1991-12-01",
                            "4|Cy|<null>|1992-02-29"};
    EXPECT_EQ(All("people"), expected) << Output(*wizard).toStdString();

    // The space in the name checks that the saved session path survives quoting both in the save
    // dialog and on the program's command line.
    const std::string saved = Dir.File("people job.ldr");
    SaveAndClose(*wizard, saved);

    // The same start, then the saved session run by the program.
    Exec("TRUNCATE " + Table("people"));
    Exec(before);
    EXPECT_EQ(RunProgram(saved), 0) << test::ReadFile(Dir.File("program.log"));
    EXPECT_EQ(All("people"), expected);
}

TEST_F(ImportWizardRunTest, NewTableFromTheFileThenSavedSessionRefillsIt) {
    // Header names with spaces and capitals, and a file name with a space, feed the cleaned table
    // and column names checked below.
    test::WriteFile(Dir.File("Sales 2024.csv"), "Order No,Customer Name,Total,Sold On\n"
                                                "1,Ann,10.5,2024-01-02\n"
                                                "2,Bo,7,2024-02-03\n"
                                                "3,Cy,12.25,2024-03-04\n");
    auto wizard = FileWizard(Sessions, Manager);
    wizard->Open();
    Find<QLineEdit>(wizard->SourcePage(), "edtDataFile")
        .setText(QString::fromStdString(Dir.File("Sales 2024.csv")));
    Click(wizard->SourcePage().btnNext);
    TWizardDlg& dest = wizard->DestPage();
    // No table is chosen yet; the table is created from the file and then chosen by the page.
    ChooseTarget(dest, "", "Append");

    // The new table's dialog proposes the cleaned names; OK creates it and the page chooses it.
    auto columns = std::make_shared<QStringList>();
    // Two answers are queued in order: the first goes to the new-table dialog, the second to the
    // message that follows it.
    Answers.push_back([columns](QWidget& dialog) {
        auto* grid = dialog.findChild<QTableWidget*>("grdColumns");
        ASSERT_NE(grid, nullptr) << dialog.windowTitle().toStdString();
        for (int row = 0; row < grid->rowCount(); ++row) {
            *columns << grid->item(row, 0)->text();
        }
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    Answers.push_back([](QWidget& message) { message.close(); }); // "created"
    // This is a QToolButton, so it is clicked directly rather than through the QPushButton-only
    // Click.
    Find<QToolButton>(dest, "btnNewTable").click();
    // The proposed names are lower case with spaces turned into underscores, e.g. "Order No"
    // becomes "order_no".
    EXPECT_EQ(*columns, QStringList({"order_no", "customer_name", "total", "sold_on"}));
    EXPECT_EQ(Find<QComboBox>(dest, "cbbDestTable").currentText(), "sales_2024");
    // The date column was created as a timestamp, which is why the expected rows below end in "
    // 00:00:00".
    EXPECT_EQ(Rows("SELECT data_type FROM information_schema.columns WHERE table_schema = '" + Schema +
                   "' AND table_name = 'sales_2024' AND column_name = 'sold_on'"),
              TStrings{"timestamp without time zone"});

    Click(dest.btnNext);
    ASSERT_EQ(wizard->CurrentPage(), &wizard->SummaryPage());
    // The preview shows the rows as they will be written.
    auto& preview = Find<QTableWidget>(wizard->SummaryPage(), "grdPreview");
    EXPECT_GE(preview.rowCount(), 3);
    RunFromSummary(*wizard);
    const TStrings expected{"1|Ann|10.5|2024-01-02 00:00:00", "2|Bo|7|2024-02-03 00:00:00",
                            "3|Cy|12.25|2024-03-04 00:00:00"};
    EXPECT_EQ(All("sales_2024"), expected) << Output(*wizard).toStdString();

    const std::string saved = Dir.File("sales.ldr");
    SaveAndClose(*wizard, saved);
    // TRUNCATE empties the table but keeps it, so the program loads into the table that the wizard
    // created.
    Exec("TRUNCATE " + Table("sales_2024"));
    EXPECT_EQ(RunProgram(saved), 0) << test::ReadFile(Dir.File("program.log"));
    EXPECT_EQ(All("sales_2024"), expected);
}

// b.csv has non-numeric ids for an integer column, so it should fail while a.csv and c.csv load.
// notes.txt is outside the filter.
TEST_F(ImportWizardRunTest, FolderRunWithABadFileTellsEachFile) {
    Exec("CREATE TABLE " + Table("t") + " (id integer, name text)");
    std::filesystem::create_directory(Dir.File("in"));
    test::WriteFile(Dir.File("in/a.csv"), "id,name\n1,a\n2,b\n");
    test::WriteFile(Dir.File("in/b.csv"), "id,name\nx,1\ny,2\n");
    test::WriteFile(Dir.File("in/c.csv"), "id,name\n3,c\n");
    test::WriteFile(Dir.File("in/notes.txt"), "not for this run\n");

    auto options = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
    TNTo1Wizard wizard(*options, Sessions, Manager);
    wizard.Open();
    TWizardDlg& folder = wizard.SourceSetPage();
    Find<QLineEdit>(folder, "edtDataFolder").setText(QString::fromStdString(Dir.File("in")));
    Find<QComboBox>(folder, "cbbFilter").setCurrentText("*.csv");
    Click(folder.btnNext);
    // The first-file page must show a.csv, the first file of the folder that the filter lets
    // through.
    TWizardDlg* first = wizard.SourceFirstPage();
    ASSERT_EQ(wizard.CurrentPage(), first);
    EXPECT_EQ(Find<QLineEdit>(*first, "edtDataFile").text().toStdString(), Dir.File("in/a.csv"));
    Click(first->btnNext);
    ASSERT_EQ(wizard.CurrentPage(), &wizard.DestPage());
    ChooseTarget(wizard.DestPage(), "t", "Append");
    Click(wizard.DestPage().btnNext);
    ASSERT_EQ(wizard.CurrentPage(), &wizard.SummaryPage());
    RunFromSummary(wizard);

    // Only rows from a.csv and c.csv appear: none of b.csv's rows reach the table.
    EXPECT_EQ(All("t"), (TStrings{"1|a", "2|b", "3|c"}));
    const QStringList lines = Output(wizard).split('\n');
    EXPECT_TRUE(lines.contains("Succeeded 2 files")) << Output(wizard).toStdString();
    EXPECT_TRUE(lines.contains("Failed (partly) 1 files"));
    EXPECT_TRUE(lines.contains(QString::fromStdString(Dir.File("in/b.csv"))));
    EXPECT_FALSE(Output(wizard).contains("notes.txt"));
    // This run was never saved, so Close asks whether to save the new session; No lets the wizard
    // close.
    Answers.push_back([](QWidget& modal) { // the new session's save question
        qobject_cast<QMessageBox*>(&modal)->button(QMessageBox::No)->click();
    });
    Click(wizard.ConvertPage().btnClose);
    EXPECT_FALSE(wizard.IsShowing());
}

} // namespace
} // namespace kestrin
