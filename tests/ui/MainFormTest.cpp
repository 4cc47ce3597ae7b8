/*
 * Drives the main window against the test database. Each test gets a new object factory and form
 * whose logon runner connects to the test server, so triggering Logon needs no dialog. The suite's
 * setup creates a table with a view, and a schema whose table and view names need quoting. Windows
 * that come up modal are answered by callbacks queued with AnswerNextModal before the action that
 * opens them. Each answer records what it saw into a shared value that the test reads after the
 * action returns. Closed windows are removed through deferred deletes, so Settle runs before
 * anything that counts windows or tabs.
 */
#include "ui/forms/MainForm.h"

#include "UiTestApp.h"
#include "app/MyIniFile.h"
#include "app/Settings.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/SessionClassInit.h"
#include "session/SessionManager.h"
#include "support/TestSupport.h"
#include "ui/FormManager.h"
#include "ui/MDIPager.h"
#include "ui/forms/DBObjectView.h"
#include "ui/forms/SqlForm.h"
#include "ui/wizard/WizardRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

namespace kestrin {
namespace {

using test::AnswerNextModal;
using test::TPrivateHomeTest;

/// Answers the next message box with `button`; the returned text is filled in when it came.
std::shared_ptr<QString> AnswerMessage(QMessageBox::StandardButton button = QMessageBox::Ok) {
    // The text is held by a shared pointer so it outlives the callback and can be read after the
    // triggering call returns.
    auto text = std::make_shared<QString>();
    AnswerNextModal([text, button](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        // A window that is not a message box is recorded in angle brackets and closed. The test's
        // comparison then fails instead of the test waiting on that window.
        if (box == nullptr) {
            *text = "<not a message box: " + modal.windowTitle() + ">";
            modal.close();
            return;
        }
        *text = box->text();
        box->button(button)->click();
    });
    return text;
}

/// Answers the next message boxes in turn; the texts are filled in as they come.
std::shared_ptr<QStringList> AnswerMessages(std::vector<QMessageBox::StandardButton> buttons) {
    // The chain is held by a shared function that captures itself, so each answer can queue the
    // next one. E.g. {Ok, Ok}: index 0 answers the first box and queues index 1; that one answers
    // the second box, and index 2 clears the function.
    auto texts = std::make_shared<QStringList>();
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [texts, buttons, next](std::size_t index) {
        if (index >= buttons.size()) {
            *next = nullptr; // breaks the cycle
            return;
        }
        // Each answer is queued only after the previous box was answered, so it goes to the next
        // modal window and not to the current one.
        AnswerNextModal([texts, buttons, next, index](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            *texts << (box ? box->text() : "<" + modal.windowTitle() + ">");
            if (box) {
                box->button(buttons[index])->click();
            } else {
                modal.close();
            }
            (*next)(index + 1);
        });
    };
    (*next)(0);
    return texts;
}

class MainFormTest : public TPrivateHomeTest {
protected:
    // Setting the display name makes "Kestrin" the caption checked after logon. The quoted schema
    // and the view whose name contains double quotes test quoting of identifiers.
    static void SetUpTestSuite() {
        FApp = test::MakeTestApplication();
        QApplication::setApplicationDisplayName("Kestrin");
        RegisterPostgresDBClasses();
        auto db = test::ConnectTestDatabase();
        db->Pg().Exec(R"(drop schema if exists "Main Form Mixed" cascade;
            drop table if exists public.mf_orders cascade;
            create table public.mf_orders (id integer primary key, note varchar(20) not null default 'x');
            create view public.mf_order_view as select id from public.mf_orders;
            create schema "Main Form Mixed";
            create table "Main Form Mixed"."Mixed Case" (a text);
            create view "Main Form Mixed"."View ""Quoted""" as select 1 as one;)");
    }
    // mf_drop_me is dropped here as well because the drop test may leave it behind.
    static void TearDownTestSuite() {
        auto db = test::ConnectTestDatabase();
        db->Pg().Exec(R"(drop schema if exists "Main Form Mixed" cascade;
            drop table if exists public.mf_orders cascade; drop table if exists public.mf_drop_me;)");
        FApp.reset();
    }

    void SetUp() override {
        // Turned off so the start dialog does not come up at logon. Only the start-dialog test
        // turns it back on.
        TAppSettings::ShowLaunch = false;
        // The runner fills the factory's connection from the test server and reports whether the
        // connection succeeded. Logon then needs no dialog.
        Form->SetLogonRunner([this] {
            TDBConnection& connection = *Factory->GetConnection();
            test::UsePgTestServer(connection);
            connection.Connect();
            return connection.Connected();
        });
    }

    // A failed ASSERT here ends only this helper, not the calling test.
    void LogOn() {
        Form->actLogon->trigger();
        ASSERT_TRUE(Factory->Connected());
    }

    QTreeWidget& Tree() const { return *Form->findChild<QTreeWidget*>("tvDB"); }
    QTabBar& Tabs() const { return *Form->findChild<QTabBar*>("pgcChild"); }
    QComboBox& Schemas() const { return *Form->findChild<QComboBox*>("cbbSchema"); }
    // The folders are looked up under the single root; the result is null when there is no root or
    // no folder of that name.
    QTreeWidgetItem* Folder(const QString& name) const {
        QTreeWidgetItem* root = Tree().topLevelItem(0);
        for (int i = 0; root != nullptr && i < root->childCount(); ++i) {
            if (root->child(i)->text(0) == name) {
                return root->child(i);
            }
        }
        return nullptr;
    }
    // A missing folder gives an empty list, so a `contains` check fails instead of crashing.
    QStringList Names(const QString& folder) const {
        QStringList names;
        QTreeWidgetItem* node = Folder(folder);
        for (int i = 0; node != nullptr && i < node->childCount(); ++i) {
            names << node->child(i)->text(0);
        }
        return names;
    }
    QTreeWidgetItem* Node(const QString& folder, const QString& name) const {
        QTreeWidgetItem* node = Folder(folder);
        for (int i = 0; node != nullptr && i < node->childCount(); ++i) {
            if (node->child(i)->text(0) == name) {
                return node->child(i);
            }
        }
        return nullptr;
    }
    // Clearing first leaves exactly this node selected, so the commands judge only this one node.
    void Select(QTreeWidgetItem* node) const {
        ASSERT_NE(node, nullptr);
        Tree().clearSelection();
        node->setSelected(true);
        Tree().setCurrentItem(node);
    }
    QStringList TabTexts() const {
        QStringList texts;
        for (int i = 0; i < Tabs().count(); ++i) {
            texts << Tabs().tabText(i);
        }
        return texts;
    }
    /// Runs the deferred deletes of closed windows.
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static inline std::unique_ptr<QApplication> FApp;
    // Factory is declared before Form, so Form is built after it and destroyed before it.
    std::unique_ptr<TDBObjectFactory> Factory = std::make_unique<TDBObjectFactory>("Postgres");
    std::unique_ptr<TMainForm> Form = std::make_unique<TMainForm>(*Factory);
};

TEST_F(MainFormTest, LogonAndLogoffSwitchTheActionsTheTreeAndTheCaption) {
    struct TCase {
        const char* Name;
        QString Caption;
        QString Hint;
        bool BeforeLogon;
    };
    // Only Logon is enabled before logon, and every other entry only after it. An empty Caption or
    // Hint is the text the control is expected to have.
    const TCase cases[] = {
        {"actLogon", "Logon", "Logon", true},
        {"actLogoff", "Logoff", "Logoff", false},
        {"actQuery", "Sql Query", "Sql Query", false},
        {"actOpenSql", "Open Sql File", "", false},
        {"actOpen1To1Session", "Load Session - Import From File", "Load File Session", false},
        {"actOpenNTo1Session", "Load Session - Import From Folder", "Load Folder Session", false},
        {"act1To1", "Import From File", "Wizard - Import From File", false},
        {"actNTo1", "Import From Folder", "Wizard - Import From Folder", false},
        {"actCreateBatchFile", "Create Batch File", "", false},
        {"btnSession", "", "Open Session File", false},
        {"btnImport", "Import Data", "Import Data", false},
        {"btnTaskList", "", "Select Task", false},
    };
    const auto enabled = [this](const char* name) {
        if (auto* action = Form->findChild<QAction*>(name)) {
            return action->isEnabled();
        }
        return Form->findChild<QToolButton*>(name)->isEnabled();
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Entries that are not actions are tool buttons, checked by tooltip and accessible name
        // instead of caption.
        if (auto* action = Form->findChild<QAction*>(c.Name)) {
            EXPECT_EQ(action->text(), c.Caption);
            EXPECT_EQ(action->statusTip(), c.Hint);
        } else {
            auto* button = Form->findChild<QToolButton*>(c.Name);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->toolTip(), c.Hint);
            EXPECT_FALSE(button->accessibleName().isEmpty());
        }
        EXPECT_EQ(enabled(c.Name), c.BeforeLogon);
    }
    // Every button of the tool bar has a name a screen reader can say, its overflow button too.
    for (const QToolButton* button : Form->findChild<QToolBar*>("ToolBar")->findChildren<QToolButton*>()) {
        // Either a text or an accessible name is enough for a button to have something a screen
        // reader can say.
        EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty())
            << button->objectName().toStdString();
    }
    EXPECT_TRUE(Form->actExit->isEnabled());
    EXPECT_FALSE(Schemas().isEnabled());
    EXPECT_EQ(Tree().topLevelItemCount(), 0);

    LogOn();
    EXPECT_EQ(Form->windowTitle(), "Kestrin");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(enabled(c.Name), !c.BeforeLogon);
    }
    // The tree: database root, the two folders, then tables and views of the default schema.
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    QTreeWidgetItem* root = Tree().topLevelItem(0);
    EXPECT_EQ(root->text(0).toStdString(), Factory->GetConnection()->Database);
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "Tables");
    EXPECT_EQ(root->child(1)->text(0), "Views");
    EXPECT_EQ(Schemas().currentText(), "public");
    EXPECT_TRUE(Schemas().isEnabled());
    EXPECT_TRUE(Schemas().findText("Main Form Mixed") >= 0);
    EXPECT_TRUE(Names("Tables").contains("mf_orders"));
    EXPECT_TRUE(Names("Views").contains("mf_order_view"));
    EXPECT_FALSE(Names("Tables").contains("mf_order_view"));
    // The image role gives each level its own index: 0 root, 1 and 2 the folders, 3 a table, 4 a
    // view.
    const auto image = [](QTreeWidgetItem* node) { return node->data(0, TDBObjectView::ImageRole).toInt(); };
    EXPECT_EQ(image(root), 0);
    EXPECT_EQ(image(Folder("Tables")), 1);
    EXPECT_EQ(image(Folder("Views")), 2);
    EXPECT_EQ(image(Node("Tables", "mf_orders")), 3);
    EXPECT_EQ(image(Node("Views", "mf_order_view")), 4);

    // The context menu: the five tree items first, then the two wizard actions.
    auto* menu = Form->findChild<QMenu*>("pmTree");
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << action->text();
    }
    EXPECT_EQ(texts, QStringList({"Refresh", "Create Table", "Drop Table", "View Table Struct",
                                  "View Table Data", "Import From File", "Import From Folder"}));
    EXPECT_EQ(menu->actions()[0]->statusTip(), "Refresh Object Tree");
    EXPECT_EQ(menu->actions()[1]->statusTip(), "Create New Table");

    // Each trigger opens another query page, and both pages take the same name with its leading
    // space.
    Form->actQuery->trigger();
    Form->actQuery->trigger();
    EXPECT_EQ(TabTexts(), QStringList({" Query", " Query"}));
    EXPECT_TRUE(Tabs().isVisibleTo(Form.get()));

    Form->actLogoff->trigger();
    // Logoff closes the windows through deferred deletes, so they are removed before the counts
    // below.
    Settle();
    EXPECT_FALSE(Factory->Connected());
    EXPECT_EQ(Form->windowTitle(), "Kestrin -- Not Logged On");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(enabled(c.Name), c.BeforeLogon);
    }
    EXPECT_EQ(Form->FormManager().PageCount(), 0);
    EXPECT_TRUE(Form->findChild<QMdiArea*>()->subWindowList().isEmpty());
    EXPECT_FALSE(Tabs().isVisibleTo(Form.get()));
    EXPECT_EQ(Tree().topLevelItemCount(), 0);
    EXPECT_EQ(Schemas().count(), 0);
    EXPECT_FALSE(Schemas().isEnabled());
    // Only the first five entries are the tree's own commands; the two wizard entries are not
    // checked here.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(menu->actions()[i]->isEnabled()) << texts[i].toStdString();
    }
}

TEST_F(MainFormTest, SchemaChangeRelabelsTheRootAndListsThatSchema) {
    LogOn();
    Schemas().setCurrentIndex(Schemas().findText("Main Form Mixed"));
    EXPECT_EQ(Tree().topLevelItem(0)->text(0), "Main Form Mixed");
    EXPECT_EQ(Form->DBObjectView().CurrentSchema(), "Main Form Mixed");
    EXPECT_EQ(Names("Tables"), QStringList({"Mixed Case"}));
    EXPECT_EQ(Names("Views"), QStringList({"View \"Quoted\""}));

    // Opening a view of a quoted, mixed-case schema selects its rows through a quoted name.
    Select(Node("Views", "View \"Quoted\""));
    EXPECT_FALSE(Form->DBObjectView().DropTableItem()->isEnabled());
    emit Tree().itemDoubleClicked(Node("Views", "View \"Quoted\""), 0);
    ASSERT_EQ(Tabs().count(), 1);
    // The tab shows the query that was run: both names are quoted, and the view name's own double
    // quotes are doubled.
    EXPECT_EQ(Tabs().tabText(0), R"( select * from "Main Form Mixed"."View ""Quoted""")");
    EXPECT_NE(Form->findChild<QMdiArea*>()->subWindowList().first()->findChild<TSqlForm*>(), nullptr);
}

TEST_F(MainFormTest, SelectionDecidesTheTableCommands) {
    LogOn();
    TDBObjectView& view = Form->DBObjectView();
    struct TCase {
        const char* Folder; // null: the Tables folder itself
        const char* Node;
        bool Table;
        bool Object;
    };
    // Table-driven: the Tables folder is neither a table nor an object, a table is both, and a
    // view is an object but not a table.
    const TCase cases[] = {{nullptr, nullptr, false, false},
                           {"Tables", "mf_orders", true, true},
                           {"Views", "mf_order_view", false, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Node ? c.Node : "folder");
        Select(c.Folder ? Node(c.Folder, c.Node) : Folder("Tables"));
        EXPECT_EQ(view.DropTableItem()->isEnabled(), c.Table);
        EXPECT_EQ(view.ViewTableStructItem()->isEnabled(), c.Table);
        // View Table Data stays enabled for every selection; with the folder selected, a double
        // click on it answers with a message instead.
        EXPECT_TRUE(view.ViewTableDataItem()->isEnabled());
        EXPECT_EQ(view.CurrentTable(), c.Table ? c.Node : "");
        EXPECT_EQ(view.SelectedObject(), c.Object ? c.Node : "");
    }

    // Folder selected: the commands say what they need instead of acting.
    Select(Folder("Tables"));
    auto message = AnswerMessage();
    emit Tree().itemDoubleClicked(Folder("Tables"), 0);
    EXPECT_EQ(*message, "Please select a table or view.");
    message = AnswerMessage();
    view.DropTable();
    EXPECT_EQ(*message, "Please select a table.");
    message = AnswerMessage();
    view.ViewTableStruct();
    EXPECT_EQ(*message, "Please select a table.");
    // None of the refused commands opened a page.
    EXPECT_EQ(Tabs().count(), 0);

    // View Table Struct lists the table's columns.
    Select(Node("Tables", "mf_orders"));
    auto columns = std::make_shared<QStringList>();
    AnswerNextModal([columns](QWidget& dialog) {
        auto* grid = dialog.findChild<QTableWidget*>("grdFields");
        for (int row = 0; grid != nullptr && row < grid->rowCount(); ++row) {
            *columns << grid->item(row, 0)->text() + " " + grid->item(row, 1)->text();
        }
        dialog.close();
    });
    view.ViewTableStructItem()->trigger();
    ASSERT_EQ(columns->size(), 2);
    EXPECT_EQ((*columns)[0], "id integer");
    // Only the start is compared because the column's text may go on after its type.
    EXPECT_TRUE((*columns)[1].startsWith("note character varying(20)")) << (*columns)[1].toStdString();
}

TEST_F(MainFormTest, DropTableAsksFirstAndRefreshes) {
    test::ConnectTestDatabase()->Pg().Exec(
        "drop table if exists public.mf_drop_me; create table public.mf_drop_me (a int)");
    LogOn();
    TDBObjectView& view = Form->DBObjectView();
    Select(Node("Tables", "mf_drop_me"));
    // Cancel must leave the table in place and in the tree.
    auto question = AnswerMessage(QMessageBox::Cancel);
    view.DropTableItem()->trigger();
    EXPECT_EQ(*question, "Drop table mf_drop_me?");
    EXPECT_TRUE(Names("Tables").contains("mf_drop_me"));

    // Dropped elsewhere meanwhile: the error is shown and the tree is not refreshed.
    test::ConnectTestDatabase()->Pg().Exec("drop table public.mf_drop_me");
    auto texts = AnswerMessages({QMessageBox::Ok, QMessageBox::Ok});
    view.DropTableItem()->trigger();
    ASSERT_EQ(texts->size(), 2);
    EXPECT_EQ((*texts)[0], "Drop table mf_drop_me?");
    EXPECT_TRUE((*texts)[1].contains("mf_drop_me")) << (*texts)[1].toStdString();
    EXPECT_TRUE(Names("Tables").contains("mf_drop_me"));

    // With the table back and OK chosen, it is dropped and the refreshed tree lists it no more
    // while keeping the other tables.
    test::ConnectTestDatabase()->Pg().Exec("create table public.mf_drop_me (a int)");
    question = AnswerMessage(QMessageBox::Ok);
    view.DropTableItem()->trigger();
    EXPECT_EQ(*question, "Drop table mf_drop_me?");
    EXPECT_FALSE(Names("Tables").contains("mf_drop_me"));
    EXPECT_TRUE(Names("Tables").contains("mf_orders"));
}

TEST_F(MainFormTest, TabsFollowTheirWindowsThroughCloseAndRename) {
    LogOn();
    TMDIPager& pager = Form->FormManager().Pager();
    const auto openThree = [this] {
        for (const char* name : {" one", " two", " three"}) {
            Form->FormManager().OpenQuery();
            // The new query page is always the last tab, so count - 1 names the page just opened.
            Form->FormManager().Pager().SetTabName(Tabs().count() - 1, name);
        }
    };
    const auto activeTitle = [this] {
        QMdiSubWindow* window = Form->findChild<QMdiArea*>()->activeSubWindow();
        return window ? window->windowTitle() : QString();
    };
    // Closing the first of three activates the last; closing the second activates the first.
    struct TCase {
        int Closed;
        QStringList Left;
        QString Active;
    };
    // Traced: pages " one", " two", " three" with the third active. Closing index 0 keeps " three"
    // active; closing index 1 activates " one".
    const TCase cases[] = {{0, {" two", " three"}, " three"}, {1, {" one", " three"}, " one"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Closed);
        openThree();
        pager.ActivatePage(2);
        pager.CloseTab(c.Closed);
        Settle();
        EXPECT_EQ(TabTexts(), c.Left);
        EXPECT_EQ(Tabs().tabText(Tabs().currentIndex()), c.Active);
        EXPECT_EQ(activeTitle(), c.Active);
        // Every page is closed between cases, so each case starts again from three new pages.
        Form->FormManager().CloseAll();
        Settle();
        EXPECT_EQ(pager.PageCount(), 0);
        EXPECT_FALSE(Tabs().isVisibleTo(Form.get()));
    }

    // Rename through the dialog: blanks change nothing, " x " is taken as typed.
    openThree();
    // The helper returns the dialog's title and the name it showed before the edit, joined by '|'.
    const auto rename = [&pager](int index, const QString& name, const char* button) {
        auto shown = std::make_shared<QString>();
        AnswerNextModal([shown, name, button](QWidget& dialog) {
            *shown = dialog.windowTitle() + "|" + dialog.findChild<QLineEdit*>("edtNewName")->text();
            dialog.findChild<QLineEdit*>("edtNewName")->setText(name);
            dialog.findChild<QPushButton*>(button)->click();
        });
        pager.RenameTab(index);
        return *shown;
    };
    // A name of only blanks is ignored on OK, so the tab keeps " two".
    EXPECT_EQ(rename(1, "   ", "OKBtn"), "Rename Tab Name| two");
    EXPECT_EQ(Tabs().tabText(1), " two");
    rename(1, "cancelled", "CancelBtn");
    EXPECT_EQ(Tabs().tabText(1), " two");
    rename(1, " x ", "OKBtn");
    EXPECT_EQ(Tabs().tabText(1), " x ");
    EXPECT_EQ(pager.PageWindow(1)->windowTitle(), " x ");

    // A right click activates the tab under the mouse; the menu's Close then closes that one.
    pager.ActivatePage(0);
    // The signal is emitted with the centre of tab 1, as a right click on that tab would send it.
    emit Tabs().customContextMenuRequested(Tabs().tabRect(1).center());
    EXPECT_EQ(Tabs().currentIndex(), 1);
    // The menu is closed first, then its first entry, Close, is triggered directly.
    pager.TabMenu()->close();
    pager.TabMenu()->actions()[0]->trigger();
    Settle();
    EXPECT_EQ(TabTexts(), QStringList({" one", " three"}));
}

TEST_F(MainFormTest, StartDialogComesOnceAfterTheFirstLogonUnlessTurnedOff) {
    TAppSettings::ShowLaunch = true;
    auto seen = std::make_shared<QString>();
    AnswerNextModal([seen](QWidget& dialog) {
        *seen = dialog.windowTitle();
        auto* notShow = dialog.findChild<QCheckBox*>("chkNotShow");
        EXPECT_FALSE(notShow->isChecked());
        // The checkbox is clicked while unchecked, which turns it on and so turns the dialog off
        // for later runs.
        notShow->click();
        dialog.findChild<QPushButton*>("btnClose")->click();
    });
    LogOn();
    EXPECT_EQ(*seen, "Start a task - Kestrin");
    EXPECT_TRUE(Form->DialogFactory().StartDialogShown());
    EXPECT_FALSE(TAppSettings::ShowLaunch);
    // ShowLaunch is set back to true and then reloaded; only the stored value can turn it false
    // again.
    TAppSettings::ShowLaunch = true;
    TAppSettings::Load(); // the click was stored at once
    EXPECT_FALSE(TAppSettings::ShowLaunch);

    // Not again in this run, even when allowed.
    TAppSettings::ShowLaunch = true;
    Form->actLogoff->trigger();
    Form->actLogon->trigger();
    EXPECT_TRUE(Factory->Connected());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainFormTest, SupportDialogsShowTheConnectionAndStoreTheFieldType) {
    LogOn();
    const auto trigger = [this](const char* name) { Form->findChild<QAction*>(name)->trigger(); };

    auto info = std::make_shared<QString>();
    AnswerNextModal([info](QWidget& dialog) {
        *info = dialog.windowTitle() + "|" + dialog.findChild<QPlainTextEdit*>("memInfo")->toPlainText();
        dialog.close();
    });
    trigger("miDatabaseInformation");
    EXPECT_TRUE(info->startsWith("Database Information|[Target DB]\nDB Type: Postgres\nVersion: "))
        << info->toStdString();
    EXPECT_FALSE(info->contains("[Source DB]"));

    AnswerNextModal([](QWidget& dialog) {
        auto* types = dialog.findChild<QComboBox*>("cbbDefaultFieldType");
        EXPECT_GT(types->count(), 3);
        EXPECT_FALSE(types->currentText().isEmpty());
        types->setCurrentIndex(types->findText("text"));
        dialog.findChild<QPushButton*>("btnOK")->click();
    });
    trigger("miSettings");
    EXPECT_EQ(TDBImportSettings::DefaultFieldType, "text");
    EXPECT_EQ(TIniFile(ConfigIniPath()).ReadString("DBImport", "DefaultFieldType", ""), "text");
    // The stored field type is cleared again so later tests do not start with "text".
    TDBImportSettings::DefaultFieldType.clear();

    // Without session services the batch file cannot be made, and the window says so.
    auto unavailable = AnswerMessage();
    trigger("actCreateBatchFile");
    EXPECT_EQ(*unavailable, "Creating a batch file is not available in this version of Kestrin.");
    // With them: the batch-file dialog, and both wizards on their first real page.
    RegisterSessionClasses();
    RegisterWizardClasses();
    TFerroltSessionObjectFactory sessions;
    TLogonBatchFileCreator creator;
    TSessionManager manager(creator);
    Form->SetSessionServices(&sessions, &manager);
    const auto firstWindow = [](const char* expected) {
        AnswerNextModal([expected](QWidget& window) {
            EXPECT_EQ(window.windowTitle().toStdString(), expected);
            window.close();
        });
    };
    firstWindow("Create Batch File");
    trigger("actCreateBatchFile");
    // The next answer is queued inside this one, so it goes to the Source page that opens after OK
    // and not to this dialog.
    AnswerNextModal([&firstWindow](QWidget& select) { // "Select Convert Type": from a file
        EXPECT_EQ(select.windowTitle(), "Select Convert Type");
        firstWindow("Source");
        select.findChild<QPushButton*>("btnOK")->click();
    });
    trigger("act1To1");
    // The folder wizard opens on its Open Source page with no convert-type question first.
    firstWindow("Open Source");
    trigger("actNTo1");
    // The services are locals of this test, so they are taken back from the form before they go
    // out of scope.
    Form->SetSessionServices(nullptr, nullptr);
    // The task list opens on the user's scheduled tasks.
    auto taskListCaption = std::make_shared<QString>();
    AnswerNextModal([taskListCaption](QWidget& dialog) {
        *taskListCaption = dialog.windowTitle();
        dialog.close();
    });
    trigger("miScheduledTasks");
    EXPECT_FALSE(taskListCaption->isEmpty());

    auto update = AnswerMessage();
    trigger("miCheckUpdate");
    EXPECT_TRUE(update->startsWith("No update is available.")) << update->toStdString();
}

TEST_F(MainFormTest, OpenSqlFileOpensAQueryWindowNamedAfterTheFile) {
    const std::string file = Home.File("monthly report.sql");
    test::WriteFile(file, "select 1;\n");
    LogOn();
    auto filter = std::make_shared<QString>();
    // The file dialog's filters are recorded, then the written file is selected and accepted as a
    // person would.
    AnswerNextModal([filter, file](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr);
        *filter = dialog->nameFilters().join(";");
        dialog->selectFile(QString::fromStdString(file));
        static_cast<QDialog*>(dialog)->accept();
    });
    Form->actOpenSql->trigger();
    EXPECT_EQ(*filter, "Sql File (*.sql)");
    // The tab is named after the file with the same leading space as the other tab names.
    EXPECT_EQ(TabTexts(), QStringList({" monthly report.sql"}));

    // Cancelled: nothing opens.
    AnswerNextModal([](QWidget& modal) { qobject_cast<QDialog*>(&modal)->reject(); });
    Form->actOpenSql->trigger();
    EXPECT_EQ(Tabs().count(), 1);
}

} // namespace
} // namespace kestrin
