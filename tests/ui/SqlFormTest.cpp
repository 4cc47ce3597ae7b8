/*
 * Drives the query window offscreen against a PostgreSQL test server and checks what users see:
 * whether a run shows the grid or the message panel, row and status texts, DEFINE substitution,
 * selection-only runs, grid copy modes, the row limit, cancelling, and recovery after a lost
 * connection. Each test gets a new form bound to a new object factory. A separate admin connection
 * recreates sqlform_t and inspects server state through pg_stat_activity. Runs are asynchronous:
 * tests start them with RunSql and wait on RunFinished, checking the spy first because the signal
 * may already have fired.
 */
#include "ui/forms/SqlForm.h"

#include "UiTestApp.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBObjectFactory.h"
#include "session/MruList.h"
#include "support/TestSupport.h"
#include "ui/forms/PanDBGrid.h"
#include "ui/forms/SqlMessageForm.h"
#include "ui/forms/TextViewerForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <fstream>
#include <iostream>
#include <string>

namespace kestrin {
namespace {

// The process's peak resident memory in kB (VmHWM of /proc/self/status), for the record.
long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind with position 0 is a prefix test; stol skips the blanks after the field name and
        // stops at the " kB" unit. Without /proc the stream fails, the loop never runs, and the
        // result is -1.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Fixture for the query-window tests: the application object exists once per suite, while the
// admin connection, factory and form are rebuilt for every test.
class SqlFormTest : public test::TPrivateHomeTest {
protected:
    // The widgets need an application object; it lives for the tests of this group only.
    static void SetUpTestSuite() { App = test::MakeTestApplication(); }
    static void TearDownTestSuite() { App.reset(); }
    static inline std::unique_ptr<QApplication> App;

    void SetUp() override {
        Admin = test::ConnectTestDatabase();
        Factory = std::make_unique<TDBObjectFactory>("Postgres");
        // Points the factory's connection at the test server before the form is bound to it, so
        // the form's runs reach the database that the admin connection prepares.
        test::UsePgTestServer(*Factory->GetConnection());
        Form = std::make_unique<TSqlForm>();
        Form->BindFactory(*Factory);
        // A fixed size keeps grid geometry, such as column widths and visible rows, the same from
        // run to run.
        Form->resize(952, 670);
        Form->show();
        // Widgets are found by object name; the assertion below stops the test at once if any of
        // them is missing.
        Editor = Form->findChild<QsciScintilla*>("edtSql");
        Info = Form->findChild<QPlainTextEdit*>("memInfo");
        Grid = Form->findChild<TPanDBGrid*>("SqlGrid");
        ASSERT_TRUE(Editor && Info && Grid);
        // Dropping first lets CREATE succeed even when an earlier aborted run left the table
        // behind, so every test starts with an empty sqlform_t.
        Admin->Pg().Exec("DROP TABLE IF EXISTS sqlform_t");
        Admin->Pg().Exec("CREATE TABLE sqlform_t (id integer PRIMARY KEY, name varchar(20))");
    }
    void TearDown() override {
        // Destroys the form first, while the application object still exists, and only then drops
        // the table.
        Form.reset();
        Admin->Pg().Exec("DROP TABLE IF EXISTS sqlform_t");
    }

    /// Runs the editor's text (or selection) and waits for the run to end.
    void Run(const QString& text = QString()) {
        // A null string (the default) leaves the editor untouched, so a selection made beforehand
        // is what runs; an empty but non-null "" replaces the text with nothing.
        if (!text.isNull())
            Form->SetSqlText(text);
        // The spy exists before RunSql, so a run that finishes inside RunSql is still recorded;
        // the wait happens only when nothing has arrived yet, and is bounded at two minutes.
        QSignalSpy finished(Form.get(), &TSqlForm::RunFinished);
        Form->RunSql();
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(120000));
        }
    }
    // isHidden reads the panel's own hidden flag, not whether its ancestors are visible.
    bool GridShown() const { return !Form->findChild<QWidget*>("pnlGrid")->isHidden(); }
    bool InfoShown() const { return !Form->findChild<QWidget*>("pnlInfo")->isHidden(); }
    // An error shows as red text in the message panel; this is how tests tell failures from normal
    // output.
    bool InfoRed() const { return Info->palette().color(QPalette::Text) == QColor(Qt::red); }
    // Splitting on '\n' means a trailing newline would yield an empty last entry; line counts in
    // the tests rely on this.
    QStringList InfoLines() const { return Info->toPlainText().split('\n'); }
    std::string Scalar(const std::string& sql) { return Admin->Pg().Exec(sql).Value(0, 0); }
    /// Waits until the window's statement runs on the server.
    void WaitUntilActive(const char* statementStart) {
        // Counts the form's sessions, matched by application name, that are active and whose query
        // text starts with the given prefix; the prefix goes into the LIKE pattern as written.
        const std::string running =
            std::string("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                        "'Kestrin Query' AND state = 'active' AND query LIKE '") +
            statementStart + "%'";
        // Polls up to 1200 times at 50 ms (about a minute) while processing Qt events, then
        // requires exactly one matching session.
        for (int i = 0; i < 1200 && Scalar(running) == "0"; ++i)
            QTest::qWait(50);
        ASSERT_EQ(Scalar(running), "1");
    }
    QAction* Action(const char* name) { return Form->findChild<QAction*>(name); }
    void Click(QWidget* viewport, QPoint at) { QTest::mouseClick(viewport, Qt::LeftButton, {}, at); }
    // Viewport coordinates of the cell's centre; meaningful only while the cell is scrolled into
    // view.
    QPoint CellCenter(int row, int column) {
        return Grid->visualRect(Grid->ResultModel().index(row, column)).center();
    }

    std::unique_ptr<TDBConnection> Admin;
    std::unique_ptr<TDBObjectFactory> Factory;
    std::unique_ptr<TSqlForm> Form;
    QsciScintilla* Editor = nullptr;
    QPlainTextEdit* Info = nullptr;
    TPanDBGrid* Grid = nullptr;
};

TEST_F(SqlFormTest, WindowHasItsControlsCaptionsAndNames) {
    EXPECT_EQ(Form->windowTitle(), "Query");
    // Each tool button must exist, take its tooltip from its default action, and carry an
    // accessible name.
    const std::pair<const char*, const char*> buttons[] = {
        {"tbLoad", "Open Sql File"}, {"tbSave", "Save Sql"},       {"tbClear", "Clear Text"},
        {"tbRun", "Execute"},        {"tbStop", "Stop Execution"}, {"btnWrap", "Word Wrap"}};
    for (const auto& [name, hint] : buttons) {
        auto* button = Form->findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->defaultAction()->toolTip(), hint) << name;
        EXPECT_FALSE(button->accessibleName().isEmpty()) << name;
    }
    // The comparison is order-sensitive: F8 must come before F5.
    EXPECT_EQ(Action("actRunSql")->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)}));
    // Stop is disabled while nothing runs.
    EXPECT_FALSE(Action("actStopSql")->isEnabled());
    for (const char* name : {"pnlInfo", "SqlStatusBar", "dbnvgr1"})
        EXPECT_NE(Form->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_FALSE(Editor->accessibleName().isEmpty());
    EXPECT_FALSE(Info->accessibleName().isEmpty());
    // Exactly one of grid and info is shown.
    EXPECT_NE(GridShown(), InfoShown());

    // Menu texts are compared in order, including the & accelerator markers.
    QStringList edit;
    for (QAction* a : Form->findChild<QMenu*>("pmEdit")->actions())
        edit << a->text();
    EXPECT_EQ(edit, (QStringList{"Cu&t", "&Copy", "&Paste", "&Undo", "Select &All"}));
    QStringList grid;
    for (QAction* a : Form->findChild<QMenu*>("pmGrid")->actions())
        grid << a->text();
    EXPECT_EQ(grid, (QStringList{"Font", "Copy", "Paste"}));

    auto* btnWrap = Form->findChild<QToolButton*>("btnWrap");
    // Word wrap toggles between word wrapping and none on each click.
    btnWrap->click();
    EXPECT_EQ(Editor->wrapMode(), QsciScintilla::WrapWord);
    btnWrap->click();
    EXPECT_EQ(Editor->wrapMode(), QsciScintilla::WrapNone);

    TTextViewerForm viewer;
    EXPECT_EQ(viewer.windowTitle(), "Text");
    TSqlMessageForm message;
    EXPECT_EQ(message.windowTitle(), "Sql Message");
    // With true as the second argument, the message label turns red.
    message.SetMessage("Table created", true);
    auto* text = message.findChild<QLabel*>("txtMessage");
    EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(SqlFormTest, QueriesAndScriptsByTheLeadingWord) {
    struct TCase {
        const char* Sql;
        QStringList Columns;
        QString FirstValue;
    };
    // Each case gives the SQL, the expected column titles and the expected first cell.
    const TCase cases[] = {
        // Blanks, then SELECT in capitals: one query.
        {"  \n SELECT 7 AS a", {"a"}, "7"},
        // Two selects run as one text: the last one's rows are shown.
        {"select 1 as a; select 2 as b, 3 as c", {"b", "c"}, "2"},
        // A common table expression runs as a script; the grid holds its last statement's rows.
        {"insert into sqlform_t values (1, 'x');\nwith t as (select 5 as x) select x from t", {"x"}, "5"},
    };
    for (const auto& c : cases) {
        Run(c.Sql);
        SCOPED_TRACE(c.Sql);
        ASSERT_TRUE(GridShown());
        EXPECT_FALSE(InfoShown());
        QStringList columns;
        for (int i = 0; i < Grid->ResultModel().columnCount(); ++i)
            columns << Grid->ResultModel().ColumnTitle(i);
        EXPECT_EQ(columns, c.Columns);
        ASSERT_EQ(Grid->ResultModel().rowCount(), 1);
        EXPECT_EQ(Grid->ResultModel().CellText(0, 0), c.FirstValue);
        // The status text is "N record(s)", two blanks, then an elapsed time ending in "
        // second(s)".
        EXPECT_TRUE(Form->StatusText().startsWith("1 record(s)  ")) << Form->StatusText().toStdString();
        EXPECT_TRUE(Form->StatusText().endsWith(" second(s)"));
    }
    // Only the third case inserts a row; the admin session can see it only if the script's insert
    // was committed.
    EXPECT_EQ(Scalar("SELECT count(*) FROM sqlform_t"), "1");
}

TEST_F(SqlFormTest, ScriptCountsAffectedRowsAndEmptyTextCountsNone) {
    // A script made only of inserts shows the message panel instead of the grid, with the affected
    // rows of all statements summed.
    Run("insert into sqlform_t values (1, 'a');\ninsert into sqlform_t values (2, 'b');\n"
        "insert into sqlform_t values (3, 'c');");
    ASSERT_TRUE(InfoShown());
    QStringList lines = InfoLines();
    ASSERT_EQ(lines.size(), 2) << Info->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "3 Affected");
    EXPECT_TRUE(lines[1].endsWith(" seconds. "));
    EXPECT_FALSE(InfoRed());

    // An empty text still finishes a run and reports zero affected rows.
    Run("");
    lines = InfoLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "0 Affected");
    EXPECT_TRUE(lines[1].endsWith(" seconds. "));
}

TEST_F(SqlFormTest, ScriptStopsAtTheFailingStatement) {
    Run("insert into sqlform_t values (1, 'a');\ninsert into sqlform_missing values (2);\n"
        "insert into sqlform_t values (3, 'c');");
    ASSERT_TRUE(InfoShown());
    EXPECT_TRUE(InfoRed());
    const QStringList lines = InfoLines();
    // Expected layout: the error message first (possibly several lines), then an empty line, the
    // affected count and the time line; this is why the checks index from the end.
    ASSERT_GE(lines.size(), 4) << Info->toPlainText().toStdString();
    EXPECT_TRUE(lines[0].contains("sqlform_missing")) << lines[0].toStdString();
    EXPECT_EQ(lines[lines.size() - 3], "");
    EXPECT_EQ(lines[lines.size() - 2], "1 Affected");
    EXPECT_TRUE(lines.last().endsWith(" seconds. "));
    // Only id 1 is present: the first insert took effect, and the third never ran after the second
    // failed.
    EXPECT_EQ(Scalar("SELECT string_agg(id::text, ',') FROM sqlform_t"), "1");

    // A failing query: its message in red, no empty line.
    Run("select * from sqlform_missing");
    EXPECT_TRUE(InfoShown());
    EXPECT_TRUE(InfoRed());
    EXPECT_TRUE(InfoLines()[0].contains("sqlform_missing"));
    EXPECT_EQ(InfoLines()[InfoLines().size() - 2], "0 Affected");
}

TEST_F(SqlFormTest, DefinedValuesReplaceTheirReferences) {
    Admin->Pg().Exec("INSERT INTO sqlform_t VALUES (1, 'a'), (2, 'b')");
    // The name is found without regard to case; the text &&T as written is replaced, and the
    // DEFINE line does not reach the server.
    Run("DEFINE t = sqlform_t\nselect count(*) as n from &&T");
    ASSERT_TRUE(GridShown()) << Info->toPlainText().toStdString();
    EXPECT_EQ(Grid->ResultModel().CellText(0, 0), "2");

    // One DEFINE line may hold several name=value pairs, with or without blanks around the equals
    // sign.
    Run("DEFINE tab=sqlform_t  newid = 3\ninsert into &&tab values (&&NEWID, 'c')");
    EXPECT_EQ(InfoLines()[0], "1 Affected") << Info->toPlainText().toStdString();
    EXPECT_EQ(Scalar("SELECT name FROM sqlform_t WHERE id = 3"), "c");
}

TEST_F(SqlFormTest, SelectionRunsAlone) {
    Form->SetSqlText("insert into sqlform_t values (1, 'a');\nselect 2 as two");
    Editor->setSelection(1, 0, 1, 15);
    ASSERT_EQ(Editor->selectedText(), "select 2 as two");
    Run();
    ASSERT_TRUE(GridShown());
    EXPECT_EQ(Grid->ResultModel().ColumnTitle(0), "two");
    // The insert on the first line was not executed.
    EXPECT_EQ(Scalar("SELECT count(*) FROM sqlform_t"), "0");

    // selectAll(false) clears the selection, so the whole text runs: the insert takes effect and
    // the grid shows the last statement's rows.
    Editor->selectAll(false);
    Run();
    EXPECT_EQ(Scalar("SELECT count(*) FROM sqlform_t"), "1");
    EXPECT_EQ(Grid->ResultModel().ColumnTitle(0), "two");
}

TEST_F(SqlFormTest, ThousandRowsWithRowNumbersHexBytesAndCopyModes) {
    // b is the two bytes given by g written as four hex digits, so every row has a two-byte value.
    Run("select g as id, decode(lpad(to_hex(g), 4, '0'), 'hex') as b, 'v' || g as note "
        "from generate_series(1, 1000) g");
    ASSERT_TRUE(GridShown()) << Info->toPlainText().toStdString();
    auto& model = Grid->ResultModel();
    ASSERT_EQ(model.rowCount(), 1000);
    EXPECT_TRUE(Form->StatusText().startsWith("1000 record(s)  "));
    // Byte values show in hexadecimal: 427 is the bytes 1 and 171.
    EXPECT_EQ(model.CellText(426, 1), "01AB");
    // No column grows wider than 200 pixels, even for long values.
    for (int c = 0; c < model.columnCount(); ++c)
        EXPECT_LE(Grid->columnWidth(c), 200);

    // The record-number column widens for four digits and stays wide when scrolling back.
    const int fourDigits = 4 * Grid->font().pointSize() + 11;
    EXPECT_GE(Grid->RowNumberWidth(), fourDigits);
    // Scrolling to the bottom and back to the top must not shrink the row header again.
    Grid->scrollToBottom();
    Grid->scrollToTop();
    QApplication::processEvents();
    EXPECT_GE(Grid->verticalHeader()->width(), fourDigits);

    // Copy in mode none leaves the clipboard alone.
    QApplication::clipboard()->setText("untouched");
    Form->findChild<QAction*>("actCopyGrid")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");

    // Row: the record's values joined by TAB, no line end.
    Grid->scrollToTop();
    QApplication::processEvents();
    QHeaderView* rows = Grid->verticalHeader();
    // Emits the header signal directly for section 1, the second record, instead of simulating a
    // mouse click.
    emit rows->sectionClicked(1);
    EXPECT_EQ(Grid->SelectOptions().Mode, TDBGridSelectOptions::smRow);
    EXPECT_EQ(Grid->SelectionText(), "2\t0002\tv2");

    // A click on a byte cell shows its bytes in the viewer.
    Grid->scrollTo(model.index(426, 1));
    // A click on a byte cell opens the viewer as a child of the form and also switches selection
    // to cell mode.
    Click(Grid->viewport(), CellCenter(426, 1));
    auto* viewer = Form->findChild<TTextViewerForm*>();
    ASSERT_TRUE(viewer && viewer->isVisible());
    EXPECT_EQ(viewer->Text(), "01AB");
    viewer->close();
    EXPECT_EQ(Grid->SelectOptions().Mode, TDBGridSelectOptions::smCell);
    Form->findChild<QAction*>("actCopyGrid")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "01AB");

    // Column: the title, then every value, each followed by CR LF.
    QHeaderView* titles = Grid->horizontalHeader();
    // Clicks 5 pixels inside the third title section, the note column.
    Click(titles->viewport(), QPoint(titles->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(Grid->SelectOptions().Mode, TDBGridSelectOptions::smColumn);
    // Cells of the selected column are painted blue through the model's background role.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::blue));
    const QString column = Grid->SelectionText();
    EXPECT_TRUE(column.startsWith("note\r\nv1\r\nv2\r\n"));
    EXPECT_TRUE(column.endsWith("v1000\r\n"));
    // 1001 is the title plus 1000 values, each ending in CR LF.
    EXPECT_EQ(column.count("\r\n"), 1001);

    // All: a title line, then a line per record.
    Grid->SelectAllCells();
    EXPECT_EQ(Grid->SelectOptions().Mode, TDBGridSelectOptions::smAll);
    Form->findChild<QAction*>("actCopyGrid")->trigger();
    const QString all = QApplication::clipboard()->text();
    EXPECT_TRUE(all.startsWith("id\tb\tnote\r\n1\t0001\tv1\r\n"));
    // A title line plus 1000 record lines; the last record also ends in CR LF.
    EXPECT_EQ(all.count("\r\n"), 1001);
}

TEST_F(SqlFormTest, EmptyResultCopiesNothing) {
    Run("select id, name from sqlform_t");
    ASSERT_TRUE(GridShown());
    EXPECT_TRUE(Form->StatusText().startsWith("0 record(s)  "));
    QHeaderView* titles = Grid->horizontalHeader();
    // Selecting a column of an empty result and copying it must leave the clipboard untouched.
    Click(titles->viewport(), QPoint(titles->sectionViewportPosition(0) + 5, 5));
    QApplication::clipboard()->setText("untouched");
    Form->findChild<QAction*>("actCopyGrid")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
}

TEST_F(SqlFormTest, LargeResultKeepsTheWindowAnsweringAndStopsAtTheLimit) {
    Form->SetSqlText("select g, md5(g::text) from generate_series(1, 2000000) g");
    QSignalSpy finished(Form.get(), &TSqlForm::RunFinished);
    // A timer of the window's thread keeps ticking while the statement runs and its rows arrive.
    int ticksWhileRunning = 0;
    // The timer runs in the window's thread, so ticks counted while IsRunning holds show that the
    // event loop kept running during the run.
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticksWhileRunning += Form->IsRunning() ? 1 : 0; });
    ticker.start();
    Form->RunSql();
    // RunSql returns while the rows are still coming.
    EXPECT_TRUE(Form->IsRunning());
    EXPECT_TRUE(Action("actStopSql")->isEnabled());
    EXPECT_FALSE(Action("actRunSql")->isEnabled());
    if (finished.isEmpty()) {
        ASSERT_TRUE(finished.wait(120000));
    }
    ticker.stop();
    EXPECT_GT(ticksWhileRunning, 0);
    ASSERT_TRUE(GridShown()) << Info->toPlainText().toStdString();
    // The grid holds exactly RowLimit rows; the checks below assume that limit is 100000.
    EXPECT_EQ(static_cast<std::size_t>(Grid->ResultModel().rowCount()), Form->RowLimit());
    // Row index 99999 holds g = 100000, so rows arrive in order and none are lost before the
    // limit.
    EXPECT_EQ(Grid->ResultModel().CellText(99999, 0), "100000");
    // The digest is computed by the server, and is compared as text exactly as the grid shows it.
    EXPECT_EQ(Grid->ResultModel().CellText(0, 1), "c4ca4238a0b923820dcc509a6f75849b");
    EXPECT_TRUE(Form->StatusText().startsWith("100000 record(s)  ")) << Form->StatusText().toStdString();
    EXPECT_TRUE(Form->StatusText().contains("Only the first 100000 rows are shown."));
    EXPECT_TRUE(Info->toPlainText().contains("Only the first 100000 rows are shown."));
    EXPECT_FALSE(InfoRed());
    EXPECT_FALSE(Action("actStopSql")->isEnabled());
    // The server stopped producing rows at the limit: the window's session is idle again.
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'Kestrin Query' "
                     "AND state = 'active'"),
              "0");
    // Printed for inspection only; neither figure is asserted.
    std::cout << "timer ticks while running: " << ticksWhileRunning
              << ", peak resident memory: " << PeakResidentKb() << " kB\n";
}

TEST_F(SqlFormTest, StopCancelsALongStatement) {
    Form->SetSqlText("select pg_sleep(600)");
    QSignalSpy finished(Form.get(), &TSqlForm::RunFinished);
    Form->RunSql();
    ASSERT_TRUE(Form->IsRunning());
    // Waits until the statement runs on the server, so the cancel hits a running statement and not
    // one that has not been sent yet.
    WaitUntilActive("select pg_sleep");
    Form->findChild<QToolButton*>("tbStop")->click();
    if (finished.isEmpty()) {
        ASSERT_TRUE(finished.wait(120000));
    }
    EXPECT_TRUE(InfoShown());
    EXPECT_TRUE(InfoRed());
    EXPECT_TRUE(Info->toPlainText().contains("canceling statement due to user request"))
        << Info->toPlainText().toStdString();

    // The window's connection serves the next run.
    Run("select 42 as answer");
    ASSERT_TRUE(GridShown());
    EXPECT_EQ(Grid->ResultModel().CellText(0, 0), "42");

    // Stopping a script ends its running statement; the statements after it do not run.
    Form->SetSqlText("select pg_sleep(600);\ninsert into sqlform_t values (1, 'a');");
    Form->RunSql();
    WaitUntilActive("select pg_sleep");
    // Calls StopSql directly, where the first stop used the tool button.
    Form->StopSql();
    // The spy has also counted the first run and the Run helper's run, so this third run is
    // finished once it holds three signals.
    if (finished.size() < 3) {
        ASSERT_TRUE(finished.wait(120000));
    }
    EXPECT_TRUE(InfoRed());
    EXPECT_TRUE(Info->toPlainText().contains("canceling statement due to user request"));
    // The insert after the cancelled statement never ran.
    EXPECT_EQ(Scalar("SELECT count(*) FROM sqlform_t"), "0");
}

TEST_F(SqlFormTest, LostConnectionIsReportedAndTheNextRunConnectsAgain) {
    Form->SetSqlText("select pg_sleep(600)");
    QSignalSpy finished(Form.get(), &TSqlForm::RunFinished);
    Form->RunSql();
    // Wait until the statement runs on the server, then end its session there.
    WaitUntilActive("select pg_sleep");
    // The admin session ends every backend carrying the form's application name, which breaks the
    // form's connection mid-statement.
    Admin->Pg().Exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'Kestrin Query'");
    if (finished.isEmpty()) {
        ASSERT_TRUE(finished.wait(120000));
    }
    EXPECT_TRUE(InfoShown());
    EXPECT_TRUE(InfoRed());
    // The first line of the message carries the server's termination notice.
    EXPECT_TRUE(InfoLines()[0].contains("terminating connection")) << Info->toPlainText().toStdString();

    Run("select 'again' as word");
    ASSERT_TRUE(GridShown()) << Info->toPlainText().toStdString();
    EXPECT_EQ(Grid->ResultModel().CellText(0, 0), "again");

    // A session ended while the window waits between runs is opened again before the next run,
    // without an error.
    Admin->Pg().Exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'Kestrin Query'");
    // Polls about a minute until the ended session is gone, so the next run starts with a
    // connection that is already dead.
    for (int i = 0; i < 1200 && Scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                       "'Kestrin Query'") != "0";
         ++i) {
        QTest::qWait(50);
    }
    Run("select 'after idle' as word");
    ASSERT_TRUE(GridShown()) << Info->toPlainText().toStdString();
    EXPECT_EQ(Grid->ResultModel().CellText(0, 0), "after idle");

    // Lost while the rows stream in: the rows so far give way to the error.
    Form->SetSqlText("select g, pg_sleep(0.001) from generate_series(1, 100000) g");
    // A separate spy counts only this streaming run.
    QSignalSpy streamEnded(Form.get(), &TSqlForm::RunFinished);
    Form->RunSql();
    WaitUntilActive("select g, pg_sleep");
    // Waits until at least one row has reached the grid, so the connection is lost in mid-stream.
    for (int i = 0; i < 1200 && Grid->ResultModel().rowCount() == 0; ++i)
        QTest::qWait(50);
    ASSERT_GT(Grid->ResultModel().rowCount(), 0);
    Admin->Pg().Exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'Kestrin Query'");
    if (streamEnded.isEmpty()) {
        ASSERT_TRUE(streamEnded.wait(120000));
    }
    EXPECT_TRUE(InfoShown());
    EXPECT_TRUE(InfoRed());
    EXPECT_TRUE(InfoLines()[0].contains("terminating connection")) << Info->toPlainText().toStdString();
}

TEST_F(SqlFormTest, SqlFilesLoadAndSave) {
    test::TTempDir dir;
    const std::string file = dir.File("q.sql");
    // The file holds non-ASCII text; the editor must show it decoded as UTF-8.
    test::WriteFile(file, "select 'ü' as u;\n");
    Form->LoadSqlFile(QString::fromStdString(file));
    EXPECT_EQ(Editor->text(), QString::fromUtf8("select 'ü' as u;\n"));
    Form->SetSqlText("select 2;");
    ASSERT_TRUE(Form->SaveSqlFile(QString::fromStdString(dir.File("out.sql"))));
    // The text is saved as written, with no line end added.
    EXPECT_EQ(test::ReadFile(dir.File("out.sql")), "select 2;");

    // Loading a missing file reports an error naming the file, in red, and leaves the editor text
    // as it was.
    Form->LoadSqlFile(QString::fromStdString(dir.File("missing.sql")));
    EXPECT_TRUE(InfoRed());
    EXPECT_TRUE(Info->toPlainText().contains("missing.sql"));
    EXPECT_EQ(Editor->text(), "select 2;");
}

} // namespace
} // namespace kestrin
