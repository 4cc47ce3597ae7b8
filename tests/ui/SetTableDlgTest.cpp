/*
 * Drives the table destination page with its destination and column-map controllers bound by hand,
 * not by a wizard. The destination controller's OnChange forwards to the map controller's
 * DestChanged, so choosing a table rebuilds the column map, and a counter records how often that
 * happens. The tests cover the schema and table lists, the load types and update-key checks, how
 * columns are matched to fields, date formats, reloading saved options without raising changes,
 * creating a new table from the source, and building the page through the session object factory.
 */
#include "ui/pages/SetTableDlg.h"

#include "session/ConvertOptions.h"
#include "session/FerroltSessionObjectFactory.h"
#include "ui/DestPageTestSupport.h"
#include "ui/pages/DestTableView.h"
#include "ui/pages/FieldMapUIPackage.h"
#include "ui/pages/FieldMapView.h"
#include "ui/pages/TableDestController.h"
#include "ui/pages/TableDestUIPackage.h"
#include "ui/pages/TableFieldMapController.h"
#include "ui/wizard/SetControllers.h"
#include "ui/wizard/WizardRegistry.h"
#include "values/DBTableStruct.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace kestrin {
namespace {

using test::AnswerMessage;
using test::AnswerNextModal;

/// The destination page with its two controllers bound as the wizard binds them, and the change
/// of the destination routed to the column map.
class SetTableDlgTest : public test::TDestWindowTest {
protected:
    // items has a primary key (id) and a unique column (code). These are the single-column keys
    // the update-key list puts first and accepts on Next.
    void SetUp() override {
        TDestWindowTest::SetUp();
        Exec("create table " + Table("items") +
             " (id integer primary key, code varchar(10) unique, "
             "name text, price numeric, sold timestamp)");
        Exec("create table " + Table("other") + " (x int)");
    }

    /// Builds the page for a source file `file` with `content`.
    void Open(const std::string& file, const std::string& content) {
        // Controllers go before the page whose controls their views hold.
        MapCtl.reset();
        DestCtl.reset();
        Page.reset();
        test::WriteFile(Dir.File(file), content);
        // Refresh reads the file, so its header columns exist before either controller looks at
        // the source.
        Src = Source(file);
        Src->Refresh();
        DestOpts = Dest("", "Append");
        Page = std::make_unique<TSetTableDlg>();
        // Both packages bind to controls of the same page.
        DestPackage.BindControls(*Page);
        MapPackage.BindControls(*Page);
        DestCtl = std::make_unique<TTableDestController>();
        DestCtl->SetOptions(DestOpts.get());
        DestCtl->SetSourceOptions(Src.get());
        MapCtl = std::make_unique<TTableFieldMapController>();
        MapCtl->SetSourceDestOptions(Src.get(), DestOpts.get());
        DestCtl->SetUIPackage(&DestPackage);
        MapCtl->SetUIPackage(&MapPackage);
        DestCtl->OnChange = [this](TObject*) {
            ++DestChanges;
            MapCtl->DestChanged();
        };
        // The map learns the source columns first. A table that the source picks in the
        // destination's SourceChanged reaches the map at once through OnChange and DestChanged.
        MapCtl->SourceChanged();
        DestCtl->SourceChanged();
        Page->show();
    }

    QComboBox& Box(const char* name) { return *Page->findChild<QComboBox*>(name); }
    static QStringList Items(const QComboBox& box) {
        QStringList items;
        for (int i = 0; i < box.count(); ++i) {
            items << box.itemText(i);
        }
        return items;
    }
    void ChooseSchema() { Box("cbbDestSchema").setCurrentText(QString::fromStdString(Schema)); }
    void ChooseTable(const char* table) {
        ChooseSchema();
        Box("cbbDestTable").setCurrentText(table);
    }
    TFieldMapView& Map() { return MapCtl->MapView(); }
    // Lists the table field chosen for each source row, with "" where no field is set.
    QStringList Fields() {
        QStringList fields;
        for (int row = 0; row < Map().RowCount(); ++row) {
            fields << QString::fromStdString(Map().TableField(row));
        }
        return fields;
    }
    /// Next on the page as the wizard does it: the destination and then the column map validated;
    /// the destination's choices are kept as they are made, the column map is applied.
    bool Next() {
        // The check short-circuits: when the destination fails, the map is not validated. Each
        // failing Next therefore shows exactly one message, which is what one armed AnswerMessage
        // answers.
        if (!DestCtl->Validate() || !MapCtl->Validate()) {
            return false;
        }
        MapCtl->ApplyChanges();
        return true;
    }
    std::unique_ptr<TTxtSourceOptions> Src;
    std::unique_ptr<TTableDestOptions> DestOpts;
    std::unique_ptr<TSetTableDlg> Page;
    TTableDestUIPackage DestPackage;
    TFieldMapUIPackage MapPackage;
    std::unique_ptr<TTableDestController> DestCtl;
    std::unique_ptr<TTableFieldMapController> MapCtl;
    int DestChanges = 0;
};

TEST_F(SetTableDlgTest, TablesFollowTheSchemaAndRefreshKeepsTheChoice) {
    Open("a.csv", "id,name\r\n1,x\r\n");
    // The schema list opens on "public", which is not the test schema, so no table from the test
    // schema is chosen yet.
    EXPECT_EQ(Box("cbbDestSchema").currentText(), "public");
    EXPECT_TRUE(Items(Box("cbbDestSchema")).contains(QString::fromStdString(Schema)));
    EXPECT_TRUE(Box("cbbUpdateKey").isHidden());

    ChooseSchema();
    // Tables are listed by name in alphabetical order, and none is selected after the schema
    // changes.
    EXPECT_EQ(Items(Box("cbbDestTable")), QStringList({"items", "other"}));
    EXPECT_EQ(Box("cbbDestTable").currentIndex(), -1);
    EXPECT_EQ(DestChanges, 0); // a schema alone changes no destination

    ChooseTable("items");
    EXPECT_EQ(DestChanges, 1);
    EXPECT_EQ(DestOpts->SchemaName(), Schema);
    EXPECT_EQ(DestOpts->SchemaOptions().SchemaName, Schema);
    EXPECT_EQ(DestOpts->TableName(), "items");
    // Single-column unique keys first, then the other columns.
    EXPECT_EQ(Items(Box("cbbUpdateKey")), QStringList({"id", "code", "name", "price", "sold"}));

    Exec("create table " + Table("added") + " (a int)");
    // Refresh re-reads the list, so "added" appears in its alphabetical place. The chosen table
    // stays chosen and no change is raised: DestChanges is still 1.
    Page->findChild<QToolButton*>("btnRefreshTables")->click();
    EXPECT_EQ(Items(Box("cbbDestTable")), QStringList({"added", "items", "other"}));
    EXPECT_EQ(Box("cbbDestTable").currentText(), "items");
    EXPECT_EQ(DestChanges, 1);

    // Back to a schema without that table: the table is gone, and so is the destination.
    Box("cbbDestSchema").setCurrentText("public");
    EXPECT_EQ(Box("cbbDestTable").currentIndex(), -1);
    EXPECT_EQ(DestOpts->TableName(), "");
    EXPECT_EQ(DestChanges, 2);
}

TEST_F(SetTableDlgTest, LoadTypesAndTheUpdateKeyRules) {
    Open("items.csv", "ID,Code,Name\r\n1,a,x\r\n");
    auto message = AnswerMessage();
    // With no table chosen, Next stops at the destination check.
    EXPECT_FALSE(Next());
    EXPECT_EQ(*message, "select table name");

    // The source items.csv chooses the table of its name, once the schema lists one.
    ChooseSchema();
    DestCtl->SourceChanged();
    EXPECT_EQ(Box("cbbDestTable").currentText(), "items");
    EXPECT_EQ(DestChanges, 1);
    // The headers ID, Code and Name are matched to the fields id, code and name without regard to
    // case.
    EXPECT_EQ(Fields(), QStringList({"id", "code", "name"}));
    struct TCase {
        const char* Mode;
        const char* Key;
        bool KeyShown;
        QString Message;
    };
    // Cases run in order on one page. Append and Replace hide the key and need none. Update and
    // Upsert show it and require one. price is refused as a key, while the unique code and the
    // primary key id are accepted.
    const TCase cases[] = {
        {"Append", "", false, ""},
        {"Replace", "", false, ""},
        {"Update", "", true, "select update key"},
        {"Upsert", "", true, "select update key"},
        {"Update", "price", true, "Please check Update Key: price"},
        {"Upsert", "code", true, ""},
        {"Update", "id", true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Mode) + "/" + c.Key);
        Box("cbbLoadType").setCurrentText(c.Mode);
        // findText("") gives -1, because the key list has no empty item, so an empty Key clears
        // the selection.
        Box("cbbUpdateKey").setCurrentIndex(Box("cbbUpdateKey").findText(c.Key));
        EXPECT_EQ(Box("cbbUpdateKey").isVisibleTo(Page.get()), c.KeyShown);
        EXPECT_EQ(Page->findChild<QLabel*>("lblUpdateKey")->isVisibleTo(Page.get()), c.KeyShown);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(Next());
            EXPECT_EQ(DestOpts->ImportMode(), c.Mode);
            EXPECT_EQ(DestOpts->UpdateKey(), c.Key);
        } else {
            auto shown = AnswerMessage();
            EXPECT_FALSE(Next());
            EXPECT_EQ(*shown, c.Message);
        }
    }
}

// A column is matched by its exact name, then by name ignoring case, then by a cleaned name
// ("order.date" to order_date). Only when the column count equals the field count are the
// remaining columns matched by position. "a,b,c" on x, y, z goes by position. "a,y" matches only
// y, and "other" gets nothing, since by_name has four fields for three columns.
TEST_F(SetTableDlgTest, ColumnsMapByNameThenCleanedNameThenPosition) {
    Exec("create table " + Table("by_name") + " (id int, \"NAME\" text, price numeric, order_date date)");
    Exec("create table " + Table("three") + " (x int, y int, z int)");
    struct TCase {
        const char* Table;
        const char* Header;
        QStringList Fields;
    };
    const TCase cases[] = {
        {"by_name", "Id,name,price", {"id", "NAME", "price"}},
        {"by_name", "ID,order.date,other", {"id", "order_date", ""}},
        {"three", "a,b,c", {"x", "y", "z"}},
        {"three", "a,y", {"", "y"}}, // two columns for three fields: no positions
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Header);
        Open("src.csv", std::string(c.Header) + "\r\n1,2,3\r\n");
        ChooseTable(c.Table);
        EXPECT_EQ(Fields(), c.Fields);
        // The field combo in row 0 lists every table field after one leading entry. mid(1) drops
        // that entry before the count is compared with the table's fields.
        EXPECT_EQ(
            Items(*qobject_cast<QComboBox*>(Page->findChild<QTableWidget*>("grdFields")->cellWidget(0, 2)))
                .mid(1)
                .size(),
            static_cast<int>(DestOpts->TableStruct().AllFieldNames.size()));
    }
}

// Next checks the map in three steps: at least one row included, every included row given a field,
// and no field used twice. Messages number rows from 1, and the grid's current row moves to the
// offending row.
TEST_F(SetTableDlgTest, ColumnMapChecksOnNext) {
    Open("items.csv", "id,code,name,price\r\n1,a,x,2\r\n");
    ChooseTable("items");
    QTableWidget& grid = *Page->findChild<QTableWidget*>("grdFields");

    Page->findChild<QPushButton*>("btnSelectNone")->click();
    auto message = AnswerMessage();
    EXPECT_FALSE(Next());
    EXPECT_EQ(*message, "please select table fields.");

    Page->findChild<QPushButton*>("btnSelectAll")->click();
    Map().SetTableField(1, "");
    message = AnswerMessage();
    EXPECT_FALSE(Next());
    EXPECT_EQ(*message, "please config field #2");
    EXPECT_EQ(grid.currentRow(), 1);

    Map().SetTableField(1, "code");
    Map().SetTableField(2, "id");
    message = AnswerMessage();
    EXPECT_FALSE(Next());
    EXPECT_EQ(*message, "field #3 should not same as field #1 please change it.");
    EXPECT_EQ(grid.currentRow(), 2);

    // An excluded row may share a field; its column is left out of the load.
    Map().SetIncluded(2, false);
    ASSERT_TRUE(Next());
    EXPECT_EQ(Src->SelectedColumnIndexes, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Src->SelectedColumnNames, (std::vector<std::string>{"id", "code", "price"}));
    EXPECT_EQ(DestOpts->DestFieldNames, (std::vector<std::string>{"id", "code", "price"}));
    EXPECT_TRUE(Src->MapColumns);
}

TEST_F(SetTableDlgTest, DateFieldsGetTheFormatOfTheirSample) {
    Open("sales.csv", "id,when,name\r\n1,03/15/2024,x\r\n2,12/31/2023,y\r\n");
    ChooseTable("items");
    QTableWidget& grid = *Page->findChild<QTableWidget*>("grdFields");
    // The format column is visible and offers "Auto Detect" first, followed by more than five date
    // formats.
    EXPECT_FALSE(grid.isColumnHidden(TFieldMapView::colFormat));
    auto* formats = qobject_cast<QComboBox*>(grid.cellWidget(1, TFieldMapView::colFormat));
    EXPECT_EQ(formats->itemText(0), "Auto Detect");
    EXPECT_GT(formats->count(), 5);

    // "when" has no field of its name; choosing the timestamp field proposes its format.
    EXPECT_EQ(Map().TableField(1), "");
    qobject_cast<QComboBox*>(grid.cellWidget(1, TFieldMapView::colTableField))->setCurrentText("sold");
    // The format is taken from the column's sample values once a timestamp field is chosen.
    EXPECT_EQ(Map().Format(1), "MM/DD/YYYY");
    // A field that holds no dates gets no format, not even from a date sample.
    qobject_cast<QComboBox*>(grid.cellWidget(1, TFieldMapView::colTableField))->setCurrentText("name");
    EXPECT_EQ(Map().Format(1), "");
    EXPECT_EQ(Map().Format(0), "");

    // The format reaches the options only for the date field.
    Map().SetTableField(2, "code");
    qobject_cast<QComboBox*>(grid.cellWidget(1, TFieldMapView::colTableField))->setCurrentText("sold");
    ASSERT_TRUE(Next());
    EXPECT_EQ(DestOpts->DestFieldFormat(1), "MM/DD/YYYY");
}

// Options chosen and applied on one page are loaded into a second page. Loading must rebuild
// schema, table, load type, key and map without raising OnChange.
TEST_F(SetTableDlgTest, LoadingShowsTheSavedMapWithoutRaisingChanges) {
    Open("items.csv", "id,code,name,price\r\n1,a,x,2\r\n");
    ChooseTable("items");
    Box("cbbLoadType").setCurrentText("Upsert");
    Box("cbbUpdateKey").setCurrentText("code");
    Map().SetIncluded(2, false);
    Map().SetTableField(3, "name");
    Map().SetNullIf(3, "-");
    ASSERT_TRUE(Next());

    // A second page shows the same options.
    auto source = std::move(Src);
    auto dest = std::move(DestOpts);
    Open("items.csv", "id,code,name,price\r\n1,a,x,2\r\n");
    // Open rewrote the same file, so the moved source reads it again before the map uses its
    // columns.
    source->Refresh();
    MapCtl->SetSourceDestOptions(source.get(), dest.get());
    DestCtl->SetOptions(dest.get());
    const int changes = DestChanges;
    DestCtl->LoadSessionOptions();
    MapCtl->LoadSessionOptions();
    EXPECT_EQ(DestChanges, changes);
    EXPECT_EQ(Box("cbbDestSchema").currentText(), QString::fromStdString(Schema));
    EXPECT_EQ(Box("cbbDestTable").currentText(), "items");
    EXPECT_EQ(Box("cbbLoadType").currentText(), "Upsert");
    EXPECT_EQ(Box("cbbUpdateKey").currentText(), "code");
    EXPECT_TRUE(Box("cbbUpdateKey").isVisibleTo(Page.get()));
    // Row 2 was excluded, so it shows no field. Row 3 (price) keeps the field "name" chosen for
    // it.
    EXPECT_EQ(Fields(), QStringList({"id", "code", "", "name"}));
    EXPECT_TRUE(Map().Included(0));
    EXPECT_FALSE(Map().Included(2));
    EXPECT_EQ(Map().NullIf(3), "-");
}

// btnNewTable opens a column dialog filled from the source header. The names are lower case with
// spaces turned into underscores, and the table is named the same way from the file name: "New
// Items.csv" gives new_items. After OK the new table is chosen, mapped by name, and the date
// column gets YYYY-MM-DD.
TEST_F(SetTableDlgTest, NewTableIsCreatedFromTheSourceAndChosen) {
    Open("New Items.csv", "Item No,Label,Added\r\n1,x,2024-01-02\r\n2,y,2024-02-03\r\n");
    ChooseSchema();
    auto names = std::make_shared<QString>();
    AnswerNextModal([names](QWidget& dialog) {
        auto* grid = dialog.findChild<QTableWidget*>("grdColumns");
        for (int row = 0; row < grid->rowCount(); ++row) {
            *names += grid->item(row, 0)->text() + " ";
        }
        // Armed before OK is clicked, because OK raises a further modal, which is closed here so
        // the click returns.
        AnswerNextModal([](QWidget& message) { message.close(); });
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    Page->findChild<QToolButton*>("btnNewTable")->click();
    EXPECT_EQ(*names, "item_no label added ");
    EXPECT_EQ(Box("cbbDestTable").currentText(), "new_items");
    EXPECT_EQ(DestOpts->TableName(), "new_items");
    EXPECT_EQ(Fields(), QStringList({"item_no", "label", "added"}));
    EXPECT_EQ(Map().Format(2), "YYYY-MM-DD");
}

// Registers the wizard classes, then asks the factory, by the convert type "TxtToTable", for the
// destination package, set controller, map controller and page, and checks the concrete type of
// each.
TEST_F(SetTableDlgTest, TheWizardBuildsTheDestinationByName) {
    RegisterWizardClasses();
    TFerroltSessionObjectFactory factory;
    auto type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
    auto package = TRttiUtil::AsType<TPartUIPackage>(factory.NewDestAreaUIPackage(*type));
    auto controller = TRttiUtil::AsType<T1ItemDestSetController>(factory.NewDestSetController(*type));
    // The set controller's DestController() is read only after CreateSubControllers has built it
    // from the factory.
    controller->CreateSubControllers(factory);
    EXPECT_NE(dynamic_cast<TTableDestController*>(&controller->DestController()), nullptr);
    EXPECT_NE(dynamic_cast<TTableFieldMapController*>(factory.NewFieldMapController(*type).get()), nullptr);
    auto page = TRttiUtil::AsType<TSetTableDlg>(factory.NewDialog("Table", "Dest"));
    EXPECT_EQ(page->objectName(), "SetTableDlg");
    package->BindControls(*page);
    EXPECT_NE(dynamic_cast<TTableDestUIPackage*>(package.get()), nullptr);
}

} // namespace
} // namespace kestrin
