/*
 * Tests the table-design dialog by driving its widgets the way a user would. It is reached three
 * ways: from a CSV source through TDestTableCreator, directly through the Dialog helper, and from
 * the object tree's create-table action. Each modal window is answered by a callback registered
 * with AnswerNextModal before the action that opens it. Results are captured in shared pointers
 * and read only after that action returns. The fixture binds a Postgres table creator to the
 * factory's SQL executor, so a successful OK press really creates the table in the test schema,
 * which the tests then inspect through the DB dictionary.
 */
#include "ui/forms/CreateTableDlg.h"

#include "ddl/TableCreator.h"
#include "pgaccess/DBDictionary.h"
#include "ui/DestPageTestSupport.h"
#include "ui/forms/DBObjectView.h"
#include "ui/pages/DestTableCreator.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

namespace kestrin {
namespace {

using test::AnswerMessage;
using test::AnswerNextModal;

/// What the "Sql Message" window said, filled in when it came; the window is closed.
std::shared_ptr<QString> AnswerSqlMessage() {
    // The string is shared with the callback and stays empty until the window appears, so callers
    // read it only after the action that raises the message.
    auto text = std::make_shared<QString>();
    AnswerNextModal([text](QWidget& modal) {
        // The result has the form "title|message", e.g. "Sql Message|Table created."; a window
        // without the label gives the title followed by a bare "|".
        auto* message = modal.findChild<QLabel*>("txtMessage");
        *text = modal.windowTitle() + "|" + (message ? message->text() : QString());
        modal.close();
    });
    return text;
}

// Fixture owning the table creator that every directly built dialog uses; the base fixture
// supplies Factory, Schema, Dir and the SQL helpers.
class CreateTableDlgTest : public test::TDestWindowTest {
protected:
    void SetUp() override {
        TDestWindowTest::SetUp();
        // The creator runs its statements through the factory's executor, so creation hits the
        // same database the assertions query.
        Creator = TDBObjectFactory::CreateTableCreator("Postgres");
        Creator->SetSqlExecutor(Factory->GetSqlExecutor());
    }

    /// A dialog with the creator and the test schema, filled with `columns`.
    std::unique_ptr<TCreateTableDlg> Dialog(const TNameValueList& columns, const std::string& table = "t") {
        // The creator comes first, then the schema list, name and columns; FillColumns turns the
        // stored column list into grid rows.
        auto dialog = std::make_unique<TCreateTableDlg>();
        dialog->SetTableCreator(Creator.get());
        dialog->SetSchemaList(*Factory->GetDBDictionary(), Schema);
        dialog->SetTableName(table);
        dialog->SetColumns(columns);
        dialog->FillColumns();
        return dialog;
    }

    // Keeps the given order, so row i of the grid is the i-th pair; names and types are passed as
    // written, before the dialog cleans them.
    static TNameValueList Columns(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        TNameValueList list;
        for (const auto& [name, type] : pairs) {
            list.Pairs().emplace_back(name, type);
        }
        return list;
    }

    // Defaults to the column grid; passing "grdIndexes" gives the index grid.
    static QTableWidget& Grid(QWidget& dialog, const char* name = "grdColumns") {
        return *dialog.findChild<QTableWidget*>(name);
    }
    static QStringList Names(QWidget& dialog) {
        QStringList names;
        QTableWidget& grid = Grid(dialog);
        for (int row = 0; row < grid.rowCount(); ++row) {
            names << grid.item(row, TCreateTableDlg::colName)->text();
        }
        return names;
    }
    // The type column holds a combo box as a cell widget rather than a text item, so its value is
    // read and set through the combo.
    static QComboBox& Type(QWidget& dialog, int row) {
        return *qobject_cast<QComboBox*>(Grid(dialog).cellWidget(row, TCreateTableDlg::colType));
    }
    static QStringList Types(QWidget& dialog) {
        QStringList types;
        for (int row = 0; row < Grid(dialog).rowCount(); ++row) {
            types << Type(dialog, row).currentText();
        }
        return types;
    }
    // Only changes the item's check state; the dialog's own reaction to that change (such as
    // clearing the key) is what several tests assert.
    static void Check(QWidget& dialog, int row, int column, bool checked) {
        Grid(dialog).item(row, column)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }

    std::unique_ptr<TTableCreator> Creator;
};

TEST_F(CreateTableDlgTest, ProposesTheSourceColumnsWithCleanNamesAndMappedTypes) {
    test::WriteFile(Dir.File("Daily Sales.csv"), "Order.Id,Customer Name,Sold At,Price,Note\r\n"
                                                 "1,Ann,2024-01-02 10:11:12,1.5,x\r\n"
                                                 "2,Bob,2024-01-03 08:00:00,2.25,y\r\n");
    auto source = Source("Daily Sales.csv");
    TDestTableCreator creator(*Factory);
    creator.Schema = Schema;
    creator.SetSourceOptions(source.get());

    // Five entries are collected in order: title, schema, table name, joined names and joined
    // types.
    auto seen = std::make_shared<QStringList>();
    AnswerNextModal([seen](QWidget& dialog) {
        *seen << dialog.windowTitle() << dialog.findChild<QComboBox*>("cbbSchema")->currentText()
              << dialog.findChild<QLineEdit*>("edtTableName")->text() << Names(dialog).join(",")
              << Types(dialog).join(",");
        // Cancelling makes Execute return false and leaves no table in the schema.
        dialog.findChild<QPushButton*>("CancelBtn")->click();
    });
    EXPECT_FALSE(creator.Execute());
    ASSERT_EQ(seen->size(), 5);
    EXPECT_EQ((*seen)[0], "Create Table");
    EXPECT_EQ((*seen)[1], QString::fromStdString(Schema));
    EXPECT_EQ((*seen)[2], "daily_sales");
    EXPECT_EQ((*seen)[3], "order_id,customer_name,sold_at,price,note");
    EXPECT_EQ((*seen)[4], "integer,varchar(255),timestamp,numeric,varchar(255)");
    EXPECT_TRUE(creator.CreatedTable().empty());
    EXPECT_TRUE(Rows("select 1 from pg_tables where schemaname = '" + Schema + "'").empty());
}

TEST_F(CreateTableDlgTest, CreatesTheDesignedTableWithKeyAndIndex) {
    test::WriteFile(Dir.File("people.csv"), "Id,Name,Born\r\n1,Ann,2001-02-03\r\n2,Bob,1999-12-31\r\n");
    auto source = Source("people.csv");
    TDestTableCreator creator(*Factory);
    creator.Schema = Schema;
    creator.SetSourceOptions(source.get());

    // A pointer to a pointer, because the inner message handle is created only inside the dialog
    // callback, after this line runs.
    auto message = std::make_shared<std::shared_ptr<QString>>();
    AnswerNextModal([message](QWidget& dialog) {
        // Id becomes the not-null primary key; a unique index on name.
        Check(dialog, 0, TCreateTableDlg::colNotNull, true);
        // Not Null is checked just before the key, in the same order every test here uses.
        Check(dialog, 0, TCreateTableDlg::colPrimaryKey, true);
        QTableWidget& indexes = Grid(dialog, "grdIndexes");
        dialog.findChild<QToolButton*>("btnInsertIndex")->click();
        indexes.item(0, TCreateTableDlg::idxName)->setText("ix_people_name");
        indexes.item(0, TCreateTableDlg::idxColumns)->setText("name");
        qobject_cast<QComboBox*>(indexes.cellWidget(0, TCreateTableDlg::idxType))->setCurrentText("UNIQUE");
        *message = AnswerSqlMessage();
        // The SQL message handler was registered inside the dialog callback, so the result window
        // that OK raises is answered before Execute returns.
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    ASSERT_TRUE(creator.Execute());
    EXPECT_EQ(**message, "Sql Message|Table created.");
    EXPECT_EQ(creator.CreatedTable(), "people");
    EXPECT_EQ(creator.CreatedSchema(), Schema);
    EXPECT_NE(creator.GetSql().find("create unique index"), std::string::npos) << creator.GetSql();

    const TTableInfo info = Factory->GetDBDictionary()->GetTableInfo(Schema, "people");
    EXPECT_EQ(info.FieldNames, (std::vector<std::string>{"id", "name", "born"}));
    EXPECT_EQ(info.FieldTypes.Value("id"), "integer");
    EXPECT_EQ(info.FieldTypes.Value("born"), "timestamp without time zone");
    // The dictionary marks the primary-key column with the value "-1".
    EXPECT_EQ(info.PrimaryKeys.Value("id"), "-1");
    // The unique keys hold the primary key column id followed by name from the UNIQUE index.
    EXPECT_EQ(Factory->GetDBDictionary()->GetUniqueKeys(Schema, "people"),
              (std::vector<std::string>{"id", "name"}));
}

TEST_F(CreateTableDlgTest, AFailedCreationKeepsTheDialogOpenWithTheError) {
    // The table exists beforehand, so the dialog's create statement fails with "already exists".
    Exec("create table " + Table("taken") + " (a int)");
    auto dialog = Dialog(Columns({{"a", "integer"}}), "taken");
    // Shown without a modal loop so the test can check afterwards that the failed OK press left it
    // visible.
    dialog->show();
    auto message = AnswerSqlMessage();
    dialog->findChild<QPushButton*>("OKBtn")->click();
    EXPECT_TRUE(message->startsWith("Sql Message|Table create failed.")) << message->toStdString();
    EXPECT_TRUE(message->contains("already exists")) << message->toStdString();
    EXPECT_FALSE(dialog->Created());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(CreateTableDlgTest, ChecksTheDesignBeforeCreating) {
    struct TCase {
        const char* Name;
        std::function<void(TCreateTableDlg&)> Change;
        QString Message;
    };
    const std::string longTable(64, 't');
    // Every case starts from a fresh dialog with columns a (integer), b (text) and c (date). Row
    // numbers in messages are 1-based, so grid row 1 is reported as "Row: 2".
    const TCase cases[] = {
        {"no table name", [](TCreateTableDlg& d) { d.findChild<QLineEdit*>("edtTableName")->setText("  "); },
         "Please input Table Name"},
        {"bad table name",
         [](TCreateTableDlg& d) { d.findChild<QLineEdit*>("edtTableName")->setText("a#b"); },
         "Table Name can not contain char \" #  \"."},
        {"no columns", [](TCreateTableDlg& d) { Grid(d).setRowCount(0); }, "No Field, Please add"},
        {"empty field name", [](TCreateTableDlg& d) { Grid(d).item(1, 0)->setText(" "); },
         "Please input Field Name, Row: 2"},
        {"empty type", [](TCreateTableDlg& d) { Type(d, 1).setCurrentText(""); },
         "Please select Data Type, Row: 2"},
        {"text key",
         [](TCreateTableDlg& d) {
             // Column b is the text column, which the dialog refuses as a key.
             Check(d, 1, TCreateTableDlg::colNotNull, true);
             Check(d, 1, TCreateTableDlg::colPrimaryKey, true);
         },
         "can not set primary key to data type text"},
        {"same names", [](TCreateTableDlg& d) { Grid(d).item(2, 0)->setText("a"); },
         "Duplicate column name \"a\" at row 1 and row 3"},
        {"index without name",
         [](TCreateTableDlg& d) { d.findChild<QToolButton*>("btnInsertIndex")->click(); },
         "Please input Index Name, Row: 1"},
        {"index without columns",
         [](TCreateTableDlg& d) {
             // A newly inserted index row is empty; naming it "ix" leaves only its columns
             // missing.
             d.findChild<QToolButton*>("btnInsertIndex")->click();
             Grid(d, "grdIndexes").item(0, 0)->setText("ix");
         },
         "Please input Columns, Row: 1"},
        {"same index names",
         [](TCreateTableDlg& d) {
             // Both index rows get name "ix" and column "a", so only the duplicate name is at
             // fault, reported as rows 1 and 2.
             for (int i = 0; i < 2; ++i) {
                 d.findChild<QToolButton*>("btnInsertIndex")->click();
                 Grid(d, "grdIndexes").item(i, 0)->setText("ix");
                 Grid(d, "grdIndexes").item(i, 1)->setText("a");
             }
         },
         "Duplicate index name \"ix\" at row 1 and row 2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto dialog = Dialog(Columns({{"a", "integer"}, {"b", "text"}, {"c", "date"}}));
        c.Change(*dialog);
        // Validation failures use the plain message window, not the "Sql Message" one.
        auto message = AnswerMessage();
        dialog->findChild<QPushButton*>("OKBtn")->click();
        EXPECT_EQ(*message, c.Message);
        EXPECT_FALSE(dialog->Created());
    }
    // None of the refused designs reached the database.
    EXPECT_TRUE(Rows("select 1 from pg_tables where schemaname = '" + Schema + "'").empty());

    // A text column refused as key loses its key mark.
    auto dialog = Dialog(Columns({{"a", "text"}}));
    Check(*dialog, 0, TCreateTableDlg::colNotNull, true);
    Check(*dialog, 0, TCreateTableDlg::colPrimaryKey, true);
    auto message = AnswerMessage();
    // CheckInput can be called without pressing OK; besides returning false it unchecks the
    // refused key.
    EXPECT_FALSE(dialog->CheckInput());
    EXPECT_EQ(Grid(*dialog).item(0, TCreateTableDlg::colPrimaryKey)->checkState(), Qt::Unchecked);
}

TEST_F(CreateTableDlgTest, ClashingNamesGetNumberedSuffixes) {
    // Seventy characters exceed the 63-character limit the expected names show.
    const std::string longName(70, 'n');
    auto dialog = Dialog(Columns({{longName.c_str(), ""},
                                  {longName.c_str(), ""},
                                  {longName.c_str(), ""},
                                  {"X", "integer"},
                                  {"x", "integer"},
                                  {"order.date", "date"}}));
    // The first copy is cut to 63 characters. Clashing copies keep 59 so that "_001" brings them
    // back to 63. "X" is lowered to "x" and then clashes with "x", and the dot in "order.date"
    // becomes an underscore.
    const QString cut = QString(59, 'n');
    EXPECT_EQ(Names(*dialog),
              QStringList({QString(63, 'n'), cut + "_001", cut + "_002", "x", "x_001", "order_date"}));
    // An empty proposed type takes the creator's default.
    EXPECT_EQ(Type(*dialog, 0).currentText(), "varchar(255)");

    // UniqueName raises an existing suffix: "_009" becomes "_010", still 63 characters long.
    EXPECT_EQ(TCreateTableDlg::UniqueName(cut.toStdString() + "_009", 63), cut.toStdString() + "_010");
}

TEST_F(CreateTableDlgTest, FieldTypeModeSetsEveryTypeAndAutoDetectRestoresThem) {
    auto dialog = Dialog(Columns({{"a", "integer"}, {"b", "timestamp"}}));
    auto* mode = dialog->findChild<QComboBox*>("cbbFieldTypeMode");
    EXPECT_EQ(mode->currentText(), "Auto Detect");
    // Choosing a concrete type in the mode combo overwrites every row's type.
    mode->setCurrentText("text");
    EXPECT_EQ(Types(*dialog), QStringList({"text", "text"}));
    // Returning to "Auto Detect" brings back the types the rows had before.
    mode->setCurrentText("Auto Detect");
    EXPECT_EQ(Types(*dialog), QStringList({"integer", "timestamp"}));
}

TEST_F(CreateTableDlgTest, GridEditingRules) {
    auto dialog = Dialog(Columns({{"a", "integer"}, {"b", "integer"}}));
    QTableWidget& grid = Grid(*dialog);
    // Clearing "Not Null" clears the key.
    Check(*dialog, 0, TCreateTableDlg::colNotNull, true);
    Check(*dialog, 0, TCreateTableDlg::colPrimaryKey, true);
    // Clearing Not Null on a key column also clears its key mark.
    Check(*dialog, 0, TCreateTableDlg::colNotNull, false);
    EXPECT_EQ(grid.item(0, TCreateTableDlg::colPrimaryKey)->checkState(), Qt::Unchecked);

    // Insert goes after the selected row; Delete needs a selection.
    grid.setCurrentCell(0, 0);
    // With row 0 current, the new row lands at index 1 with the default type varchar(255).
    dialog->findChild<QToolButton*>("btnInsertColumn")->click();
    grid.item(1, 0)->setText("new");
    EXPECT_EQ(Names(*dialog), QStringList({"a", "new", "b"}));
    EXPECT_EQ(Type(*dialog, 1).currentText(), "varchar(255)");
    grid.setCurrentCell(2, 0);
    dialog->findChild<QToolButton*>("btnDeleteColumn")->click();
    EXPECT_EQ(Names(*dialog), QStringList({"a", "new"}));
    // With no current cell, Delete refuses and reports the message below; the index grid behaves
    // the same.
    grid.setCurrentCell(-1, -1);
    auto message = AnswerMessage();
    dialog->findChild<QToolButton*>("btnDeleteColumn")->click();
    EXPECT_EQ(*message, "Please select the COLUMN you want to delete.");
    dialog->findChild<QToolButton*>("btnInsertIndex")->click();
    Grid(*dialog, "grdIndexes").setCurrentCell(-1, -1);
    message = AnswerMessage();
    dialog->findChild<QToolButton*>("btnDeleteIndex")->click();
    EXPECT_EQ(*message, "Please select the INDEX you want to delete.");

    // View SQL shows the statement for the grid; View Form goes back.
    auto* change = dialog->findChild<QToolButton*>("btnChangeView");
    // Choosing the view sets the button text and swaps the SQL panel and the design panel.
    change->menu()->findChild<QAction*>("miViewSql")->trigger();
    EXPECT_EQ(change->text(), "View SQL");
    EXPECT_FALSE(dialog->findChild<QWidget*>("pnlSql")->isHidden());
    EXPECT_TRUE(dialog->findChild<QWidget*>("pnlDesign")->isHidden());
    const QString sql = dialog->findChild<QsciScintilla*>("synSql")->text();
    // The generated statement quotes both schema and table, e.g. create table "schema"."t" (.
    EXPECT_TRUE(sql.startsWith(QString::fromStdString("create table \"" + Schema + "\".\"t\" (")))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains("\"new\" varchar(255)")) << sql.toStdString();
    change->menu()->findChild<QAction*>("miViewForm")->trigger();
    EXPECT_EQ(change->text(), "View Form");
    EXPECT_TRUE(dialog->findChild<QWidget*>("pnlSql")->isHidden());
}

TEST_F(CreateTableDlgTest, TheTreeCreatesATableFromAnEmptyDesign) {
    QWidget window;
    auto* tree = new QTreeWidget(&window);
    auto* label = new QLabel(&window);
    auto* schemas = new QComboBox(&window);
    auto* menu = new QMenu(&window);
    // The tree, label, schema combo and menu are parented to the window, which owns and deletes
    // them.
    TDBObjectView view(*tree, *label, *schemas, {}, *menu);
    view.LoggedOn(*Factory);
    // Selecting the schema in the combo is what makes it the view's current schema.
    schemas->setCurrentText(QString::fromStdString(Schema));
    ASSERT_EQ(view.CurrentSchema(), Schema);

    auto seen = std::make_shared<QStringList>();
    auto message = std::make_shared<std::shared_ptr<QString>>();
    AnswerNextModal([seen, message](QWidget& dialog) {
        *seen << dialog.findChild<QLineEdit*>("edtTableName")->text()
              << QString::number(Grid(dialog).rowCount())
              << dialog.findChild<QComboBox*>("cbbSchema")->currentText();
        dialog.findChild<QLineEdit*>("edtTableName")->setText("hand_made");
        dialog.findChild<QToolButton*>("btnInsertColumn")->click();
        Grid(dialog).item(0, 0)->setText("id");
        Type(dialog, 0).setCurrentText("bigint");
        *message = AnswerSqlMessage();
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    // Opened from the tree, the dialog starts with an empty name and zero rows in the current
    // schema, and the test fills it in by hand.
    view.CreateTableItem()->trigger();
    EXPECT_EQ(*seen, QStringList({"", "0", QString::fromStdString(Schema)}));
    EXPECT_EQ(**message, "Sql Message|Table created.");
    EXPECT_EQ(Factory->GetDBDictionary()->GetDBFieldTypes(Schema, "hand_made").Value("id"), "bigint");
    // The tree shows the new table.
    QStringList tables;
    // After creation, the first child of the first top-level item lists the schema's tables, here
    // only the new one.
    QTreeWidgetItem* folder = tree->topLevelItem(0)->child(0);
    for (int i = 0; i < folder->childCount(); ++i) {
        tables << folder->child(i)->text(0);
    }
    EXPECT_EQ(tables, QStringList({"hand_made"}));
}

} // namespace
} // namespace kestrin
