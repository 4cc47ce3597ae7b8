#pragma once
// The database tree of the main window: the schema selector and the tables and views of the chosen
// schema, with the tree's context menu.

#include <QIcon>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrin {

class TDBDictionary;
class TDBObjectFactory;
class TUniSqlExecutor;

/// Drives `tvDB`, `lblSchema`, `cbbSchema` and `pmTree` (all borrowed) over the target database.
class TDBObjectView : public QObject {
    Q_OBJECT
public:
    /// Image indexes of the tree's nodes.
    enum TImage { imgRoot = 0, imgTables = 1, imgViews = 2, imgTable = 3, imgView = 4 };
    /// The item role that holds a node's image index.
    static constexpr int ImageRole = Qt::UserRole + 1;

    TDBObjectView(QTreeWidget& tree, QLabel& schemaLabel, QComboBox& schemaBox, QList<QIcon> images,
                  QMenu& menu);
    ~TDBObjectView() override;

    /// Runs when the user asks for a table's or view's data (menu item, double click).
    std::function<void()> OnViewTableData;

    void LoggedOn(TDBObjectFactory& factory);
    void LoggedOff();
    void Refresh();

    /// The tree's commands; each checks the selection and tells the user when it does not fit.
    void DropTable();
    void ViewTableStruct();
    void CreateTable();

    /// The selected level-2 node's text, or empty when none (or more than one node) is selected.
    std::string SelectedObject() const;
    /// The selected object when it is a table (its parent is "Tables"), else empty.
    std::string SelectedTable() const;
    /// The selected table; empty, after telling the user to select one, when there is none.
    std::string TableToWorkOn() const;
    /// The schema chosen in the selector.
    std::string CurrentSchema() const { return FCurrentSchema; }
    /// The selected table's name (empty when none), kept as the selection changes.
    std::string CurrentTable() const { return FCurrentTable; }
    TDBDictionary* Dictionary() const { return FDictionary; }

    /// The five items this view adds to the context menu, in menu order.
    QAction* RefreshItem() const { return FItems[0]; }
    QAction* CreateTableItem() const { return FItems[1]; }
    QAction* DropTableItem() const { return FItems[2]; }
    QAction* ViewTableStructItem() const { return FItems[3]; }
    QAction* ViewTableDataItem() const { return FItems[4]; }

private:
    void FillSchemas();
    void BuildTree();
    void FillFolder(QTreeWidgetItem* folder, const std::vector<std::string>& names, TImage image);
    void SchemaChanged(int index);
    void SelectionChanged();
    void CreateMenuItems();
    void EnableMenuItems(bool loggedOn);
    QTreeWidgetItem* NewNode(QTreeWidgetItem* parent, const QString& text, TImage image);

    QTreeWidget& FTree;
    QLabel& FSchemaLabel;
    QComboBox& FSchemaBox;
    QList<QIcon> FImages;
    QMenu& FMenu;
    TDBObjectFactory* FFactory = nullptr;
    TDBDictionary* FDictionary = nullptr;
    std::unique_ptr<TUniSqlExecutor> FSqlExecutor;
    QAction* FItems[5] = {};
    QTreeWidgetItem* FRoot = nullptr;
    QTreeWidgetItem* FTables = nullptr;
    QTreeWidgetItem* FViews = nullptr;
    std::string FCurrentSchema;
    std::string FCurrentTable;
};

} // namespace kestrin
