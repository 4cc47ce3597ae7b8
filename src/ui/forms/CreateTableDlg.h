#pragma once
// "Create Table": designs a new table (columns, keys, indexes) and creates it through a table
// creator; in view-only mode it shows the structure of an existing table.

#include "values/TableInfo.h"

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;
class QsciScintilla;

namespace kestrin {

class TDBDictionary;
class TTableCreator;

class TCreateTableDlg : public QDialog {
    Q_OBJECT
public:
    /// Columns of `grdColumns` and `grdIndexes`.
    enum TColumnCol { colName = 0, colType, colDefault, colNotNull, colPrimaryKey, colAutoInc };
    enum TIndexCol { idxName = 0, idxColumns, idxType };

    explicit TCreateTableDlg(QWidget* parent = nullptr);
    ~TCreateTableDlg() override;

    /// The creator (borrowed) whose types, switches and name rules the dialog uses.
    void SetTableCreator(TTableCreator* creator);
    /// Fills the schema list; selects `currentSchema`, or the dictionary's default schema when it
    /// is empty or not in the list.
    void SetSchemaList(TDBDictionary& dictionary, const std::string& currentSchema = {});
    /// The proposed name after the creator's table-name rules.
    void SetTableName(const std::string& name);
    /// Name=column type pairs proposed for the new table (FillColumns shows them).
    void SetColumns(const TNameValueList& columns) { FColumns = columns; }
    /// One row per proposed column, names cleaned and made unique.
    void FillColumns();
    /// Shows an existing table's columns and indexes.
    void FillFromTableInfo(const TTableInfo& info);
    /// A view-only dialog closes on OK and hides its insert and delete buttons.
    void SetViewOnly(bool viewOnly);

    bool Created() const { return FCreated; }
    std::string TableName() const;
    std::string SchemaName() const;
    /// The statements of the last View SQL or creation.
    const std::string& Sql() const { return FSql; }

    /// `name` cut to leave room for a counter of three digits: the next of a counter it already
    /// carries beyond `maxLength - 4` characters, else 1 ("x" gives "x_001").
    static std::string UniqueName(const std::string& name, int maxLength);
    /// The table description the grids hold.
    TTableInfo BuildTableInfo() const;
    /// Validates the grids; shows the first problem and answers false.
    bool CheckInput();

    void accept() override;
    void reject() override;

private:
    void InsertColumn();
    void DeleteColumn();
    void InsertIndex();
    void DeleteIndex();
    void FieldTypeModeChanged();
    void ColumnItemChanged(int row, int column);
    void ShowSql(bool sql);
    /// Adds a column row at `row` with the type `type` (remembered as its detected type).
    void AddColumnRow(int row, const QString& name, const QString& type);
    void AddIndexRow(int row, const QString& name, const QString& columns, const QString& type);
    QComboBox* TypeBox(int row) const;
    QComboBox* IndexTypeBox(int row) const;
    QString CellText(const QTableWidget& grid, int row, int column) const;
    bool IsChecked(int row, int column) const;
    void SetChecked(int row, int column, bool checked);
    /// The name unique among the names in rows before `row`.
    std::string MakeUnique(std::string name, int row) const;
    void ShowMessage(const QString& text);
    void FocusCell(QTableWidget& grid, int row, int column);

    QLabel* lblSchema;
    QComboBox* cbbSchema;
    QLabel* lbl1;
    QLineEdit* edtTableName;
    QLabel* lblFieldTypeMode;
    QComboBox* cbbFieldTypeMode;
    QTabWidget* pcTable;
    QWidget* tsColumns;
    QWidget* tsIndexes;
    QTableWidget* grdColumns;
    QTableWidget* grdIndexes;
    QToolButton* btnInsertColumn;
    QToolButton* btnDeleteColumn;
    QToolButton* btnInsertIndex;
    QToolButton* btnDeleteIndex;
    QWidget* pnlDesign;
    QWidget* pnlSql;
    QsciScintilla* synSql;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QToolButton* btnChangeView;

    TTableCreator* FCreator = nullptr;
    TNameValueList FColumns;
    bool FViewOnly = false;
    bool FCreated = false;
    bool FFilling = false;
    std::string FSql;
};

} // namespace kestrin
