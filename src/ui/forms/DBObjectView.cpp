/*
 * Keeps the main window's database tree, schema selector and context menu in step with the
 * logged-on connection. LoggedOn takes the factory's dictionary and connection, fills the schema
 * selector, builds a root node with Tables and Views folders and fills them for the current
 * schema; LoggedOff clears all of that and drops the borrowed pointers. A schema change or Refresh
 * refills both folders from the dictionary. Each refill or selection change recomputes the current
 * table and which of the five menu items are enabled. The drop, view-structure and create commands
 * work on the current schema through the dictionary, the SQL executor and modal dialogs.
 */
#include "ui/forms/DBObjectView.h"

#include "pgaccess/DBConnection.h"
#include "pgaccess/DBDictionary.h"
#include "pgaccess/DBLogon.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/UniSqlExecutor.h"
#include "ui/forms/TableStructDlg.h"
#include "ui/pages/NewTableCreator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>
#include <exception>

namespace kestrin {

namespace {

/// Shows the busy cursor on a widget until the object goes, whatever happens in between.
class TBusyCursor {
public:
    // The cursor is set here and cleared in the destructor, so early returns and exceptions in the
    // guarded scope still restore it.
    explicit TBusyCursor(QWidget& widget) : FWidget(widget) { FWidget.setCursor(Qt::WaitCursor); }
    ~TBusyCursor() { FWidget.unsetCursor(); }
    // Copying is disabled so that only one object unsets the widget's cursor.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    QWidget& FWidget;
};

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

TDBObjectView::TDBObjectView(QTreeWidget& tree, QLabel& schemaLabel, QComboBox& schemaBox,
                             QList<QIcon> images, QMenu& menu)
    : FTree(tree), FSchemaLabel(schemaLabel), FSchemaBox(schemaBox), FImages(std::move(images)), FMenu(menu),
      FSqlExecutor(std::make_unique<TUniSqlExecutor>()) {
    FTree.setHeaderHidden(true);
    FTree.setSelectionMode(QAbstractItemView::SingleSelection);
    FTree.setContextMenuPolicy(Qt::CustomContextMenu);
    // The request gives the position in viewport coordinates, so it is mapped to the screen before
    // the menu pops up there.
    connect(&FTree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FMenu.popup(FTree.viewport()->mapToGlobal(pos)); });
    connect(&FTree, &QTreeWidget::itemSelectionChanged, this, &TDBObjectView::SelectionChanged);
    // A double click on any node, root and folders included, calls the callback; nothing happens
    // when none is set.
    connect(&FTree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (OnViewTableData) {
            OnViewTableData();
        }
    });
    // FillSchemas and LoggedOff block this box's signals while they change it, so their changes do
    // not reach SchemaChanged.
    connect(&FSchemaBox, &QComboBox::currentIndexChanged, this, &TDBObjectView::SchemaChanged);
}

TDBObjectView::~TDBObjectView() = default;

void TDBObjectView::CreateMenuItems() {
    // BuildTree calls this on every logon; the first item doubles as a guard so later logons do
    // not add the items again.
    if (FItems[0] != nullptr) {
        return;
    }
    struct TItem {
        const char* Name;
        const char* Caption;
        const char* Hint;
    };
    static const TItem items[5] = {
        {"miRefresh", "Refresh", "Refresh Object Tree"},
        {"miCreateTable", "Create Table", "Create New Table"},
        {"miDropTable", "Drop Table", "Drop Table"},
        {"miViewTableStruct", "View Table Struct", "View Table Struct"},
        {"miViewTableData", "View Table Data", "View Table Data"},
    };
    // Inserting before the first existing action puts the five items at the top in table order;
    // with an empty menu `before` is null and they are appended.
    const QList<QAction*> existing = FMenu.actions();
    QAction* before = existing.isEmpty() ? nullptr : existing.first();
    for (int i = 0; i < 5; ++i) {
        auto* item = new QAction(tr(items[i].Caption), &FMenu);
        item->setObjectName(items[i].Name);
        item->setToolTip(tr(items[i].Hint));
        item->setStatusTip(tr(items[i].Hint));
        FMenu.insertAction(before, item);
        FItems[i] = item;
    }
    connect(FItems[0], &QAction::triggered, this, &TDBObjectView::Refresh);
    connect(FItems[1], &QAction::triggered, this, &TDBObjectView::CreateTable);
    connect(FItems[2], &QAction::triggered, this, &TDBObjectView::DropTable);
    connect(FItems[3], &QAction::triggered, this, &TDBObjectView::ViewTableStruct);
    // Same callback as a double click on the tree.
    connect(FItems[4], &QAction::triggered, this, [this] {
        if (OnViewTableData) {
            OnViewTableData();
        }
    });
}

// Drop and View Struct need a selected table: with a view node selected they stay disabled, while
// Refresh, Create and View Data follow the logon state alone.
void TDBObjectView::EnableMenuItems(bool loggedOn) {
    if (FItems[0] == nullptr) {
        return;
    }
    const bool table = loggedOn && !SelectedTable().empty();
    FItems[0]->setEnabled(loggedOn);
    FItems[1]->setEnabled(loggedOn);
    FItems[2]->setEnabled(table);
    FItems[3]->setEnabled(table);
    FItems[4]->setEnabled(loggedOn);
}

// The order matters: FillSchemas needs the dictionary and sets the schema Refresh reads, and
// BuildTree creates the folders Refresh fills.
void TDBObjectView::LoggedOn(TDBObjectFactory& factory) {
    FFactory = &factory;
    FDictionary = factory.GetDBDictionary();
    FSqlExecutor->SetConnection(factory.GetConnection());
    FillSchemas();
    BuildTree();
    Refresh();
    EnableMenuItems(true);
}

void TDBObjectView::LoggedOff() {
    {
        // Without the blocker, clear() would fire SchemaChanged while the dictionary is still set.
        const QSignalBlocker block(&FSchemaBox);
        FSchemaBox.clear();
        FSchemaBox.setEnabled(false);
    }
    FTree.clear();
    // FTree.clear() deletes the nodes, so these pointers are reset; Refresh checks FRoot before
    // using them.
    FRoot = FTables = FViews = nullptr;
    FFactory = nullptr;
    FDictionary = nullptr;
    FSqlExecutor->SetConnection(nullptr);
    FCurrentSchema.clear();
    FCurrentTable.clear();
    EnableMenuItems(false);
}

void TDBObjectView::FillSchemas() {
    const QSignalBlocker block(&FSchemaBox);
    FSchemaBox.clear();
    // Without schema support the label and box are hidden and FCurrentSchema keeps its value.
    const bool schemas = FDictionary->SupportsSchema();
    FSchemaLabel.setVisible(schemas);
    FSchemaBox.setVisible(schemas);
    if (!schemas) {
        return;
    }
    for (const std::string& schema : FDictionary->GetSchemas()) {
        FSchemaBox.addItem(Q(schema));
    }
    FCurrentSchema = FDictionary->GetDefaultSchema();
    // A default schema missing from the list is appended and selected; an empty default with no
    // match leaves index -1, so nothing is selected.
    int index = FSchemaBox.findText(Q(FCurrentSchema));
    if (index < 0 && !FCurrentSchema.empty()) {
        FSchemaBox.addItem(Q(FCurrentSchema));
        index = FSchemaBox.count() - 1;
    }
    FSchemaBox.setCurrentIndex(index);
    FSchemaBox.setEnabled(true);
}

QTreeWidgetItem* TDBObjectView::NewNode(QTreeWidgetItem* parent, const QString& text, TImage image) {
    // A null parent makes a top-level item of the tree.
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&FTree);
    node->setText(0, text);
    // The icon is set only when the list holds that index; with three icons, table and view nodes
    // get none but keep their index under ImageRole.
    node->setData(0, ImageRole, static_cast<int>(image));
    if (image < FImages.size()) {
        node->setIcon(0, FImages[image]);
    }
    return node;
}

void TDBObjectView::BuildTree() {
    CreateMenuItems();
    FTree.clear();
    // The root shows the database name until SchemaChanged replaces it with the schema name.
    FRoot = NewNode(nullptr, Q(FFactory->GetConnection()->Database), imgRoot);
    FTables = NewNode(FRoot, tr("Tables"), imgTables);
    FViews = NewNode(FRoot, tr("Views"), imgViews);
    // The indicator shows even while a folder has no children.
    FTables->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    FViews->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void TDBObjectView::FillFolder(QTreeWidgetItem* folder, const std::vector<std::string>& names, TImage image) {
    // takeChildren detaches the old nodes and qDeleteAll deletes them before the new names are
    // added.
    qDeleteAll(folder->takeChildren());
    for (const std::string& name : names) {
        NewNode(folder, Q(name), image);
    }
    FRoot->setExpanded(true);
    // Open folders show what the schema holds at a glance.
    folder->setExpanded(true);
}

void TDBObjectView::Refresh() {
    if (FDictionary == nullptr || FRoot == nullptr) {
        return;
    }
    const TBusyCursor busy(FTree);
    FillFolder(FTables, FDictionary->GetTables(FCurrentSchema), imgTable);
    FillFolder(FViews, FDictionary->GetViews(FCurrentSchema), imgView);
    FTree.scrollToTop();
    // The selected node may have been deleted by the refill, so the current table and menu states
    // are computed again.
    SelectionChanged();
}

void TDBObjectView::SchemaChanged(int index) {
    // The box reports -1 when it is cleared.
    if (FDictionary == nullptr || index < 0) {
        return;
    }
    const std::string schema = FSchemaBox.itemText(index).toStdString();
    if (FRoot != nullptr) {
        FRoot->setText(0, Q(schema));
    }
    // Changing the schema changes nothing on a PostgreSQL connection; the logon decides by type.
    FFactory->GetDBLogon()->SetDatabase(schema);
    // Set before Refresh so the folders list the new schema.
    FCurrentSchema = schema;
    Refresh();
}

std::string TDBObjectView::SelectedObject() const {
    const QList<QTreeWidgetItem*> selected = FTree.selectedItems();
    if (selected.size() != 1) {
        return {};
    }
    const QTreeWidgetItem* node = selected.first();
    // The root has no parent and a folder's parent is the root, so only nodes two levels down
    // count as objects.
    if (node->parent() == nullptr || node->parent()->parent() == nullptr) {
        return {}; // the root or a folder
    }
    return node->text(0).toStdString();
}

std::string TDBObjectView::SelectedTable() const {
    const QList<QTreeWidgetItem*> selected = FTree.selectedItems();
    // A non-empty SelectedObject means exactly one selected node with a parent, so first() and
    // parent() exist; the folder text is matched against the same translated caption BuildTree
    // used.
    if (SelectedObject().empty() || selected.first()->parent()->text(0) != tr("Tables")) {
        return {};
    }
    return SelectedObject();
}

std::string TDBObjectView::TableToWorkOn() const {
    std::string table = SelectedTable();
    if (table.empty()) {
        // The message box is shown over the tree's top-level window.
        QMessageBox::information(FTree.window(), QApplication::applicationDisplayName(),
                                 tr("Please select a table."));
    }
    return table;
}

void TDBObjectView::SelectionChanged() {
    FCurrentTable = SelectedTable();
    EnableMenuItems(FDictionary != nullptr);
}

void TDBObjectView::DropTable() {
    QWidget* parent = FTree.window();
    const std::string table = TableToWorkOn();
    if (table.empty()) {
        return;
    }
    // Cancel is the default button; only Ok goes on to drop.
    if (QMessageBox::question(parent, QApplication::applicationDisplayName(),
                              tr("Drop table %1?").arg(Q(table)), QMessageBox::Ok | QMessageBox::Cancel,
                              QMessageBox::Cancel) != QMessageBox::Ok) {
        return;
    }
    // On an SQL error the message is shown and the tree is not refreshed.
    try {
        FSqlExecutor->ExecuteSql(FDictionary->GetDropTableSql(FCurrentSchema, table));
    } catch (const std::exception& e) {
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), Q(e.what()));
        return;
    }
    Refresh();
}

void TDBObjectView::ViewTableStruct() {
    QWidget* parent = FTree.window();
    const std::string table = TableToWorkOn();
    if (table.empty()) {
        return;
    }
    // The dialog shows the table's structure from the dictionary for the current schema and runs
    // modally.
    TTableStructDlg dialog(FDictionary->GetTableInfo(FCurrentSchema, table), parent);
    dialog.exec();
}

void TDBObjectView::CreateTable() {
    if (FFactory == nullptr) {
        return;
    }
    // The creator works in the current schema; the tree is refreshed only when Execute answers
    // true.
    TNewTableCreator creator(*FFactory, FTree.window());
    creator.Schema = FCurrentSchema;
    if (creator.Execute()) {
        Refresh();
    }
}

} // namespace kestrin
