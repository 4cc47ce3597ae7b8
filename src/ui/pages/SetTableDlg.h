#pragma once
// The wizards' destination page: schema, table, load type and update key, and the column map.

#include "ui/wizard/WizardDlg.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace kestrin {

class TSetTableDlg : public TWizardDlg {
    Q_OBJECT
public:
    /// Columns of `grdFields`.
    enum TFieldCol { colInclude = 0, colFileColumn, colTableField, colFormat, colNullIf };

    explicit TSetTableDlg(QWidget* parent = nullptr);

    QLabel* lblDestSchema;
    QComboBox* cbbDestSchema;
    QComboBox* cbbDestTable;
    QToolButton* btnNewTable;
    QToolButton* btnRefreshTables;
    QComboBox* cbbLoadType;
    QLabel* lblUpdateKey;
    QComboBox* cbbUpdateKey;
    QTableWidget* grdFields;
    QPushButton* btnSelectAll;
    QPushButton* btnSelectNone;
};

} // namespace kestrin
