/*
 * Creates the destination page's controls and places them in the work grid: schema; table with new
 * and refresh buttons; load type with an update key that starts hidden; the five-column field map;
 * and select-all and select-none buttons. Apart from the four load types, nothing is filled or
 * connected here, so other code reaches the controls through the public members and the TFieldCol
 * columns.
 */
#include "ui/pages/SetTableDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

namespace kestrin {

namespace {

// A text-less tool button showing a standard icon from the parent's style. The hint serves as both
// tooltip and accessible name.
QToolButton* IconButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

// The buddy receives focus through the label's mnemonic. The object name is optional, and the
// table and field-map labels stay unnamed.
QLabel* Label(QWidget* parent, const QString& text, QWidget* buddy, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name != nullptr) {
        label->setObjectName(name);
    }
    label->setBuddy(buddy);
    return label;
}

} // namespace

TSetTableDlg::TSetTableDlg(QWidget* parent) : TWizardDlg(parent) {
    setObjectName("SetTableDlg");
    QWidget* work = pnlWork;

    cbbDestSchema = new QComboBox(work);
    cbbDestSchema->setObjectName("cbbDestSchema");
    lblDestSchema = Label(work, tr("Schema"), cbbDestSchema, "lblDestSchema");

    cbbDestTable = new QComboBox(work);
    cbbDestTable->setObjectName("cbbDestTable");
    cbbDestTable->setMinimumContentsLength(24);
    btnNewTable = IconButton(work, "btnNewTable", tr("Create New Table"), QStyle::SP_FileDialogNewFolder);
    btnRefreshTables = IconButton(work, "btnRefreshTables", tr("Refresh Tables"), QStyle::SP_BrowserReload);

    cbbLoadType = new QComboBox(work);
    cbbLoadType->setObjectName("cbbLoadType");
    // Item order fixes each load type's index (0 Append, 1 Replace, 2 Update, 3 Upsert), and the
    // page starts at Append.
    cbbLoadType->addItems({"Append", "Replace", "Update", "Upsert"});
    cbbLoadType->setCurrentIndex(0);
    cbbUpdateKey = new QComboBox(work);
    cbbUpdateKey->setObjectName("cbbUpdateKey");
    cbbUpdateKey->setMinimumContentsLength(16);
    lblUpdateKey = Label(work, tr("Update Key"), cbbUpdateKey, "lblUpdateKey");
    // The hidden key label and combo take no space in their row until they are shown.
    lblUpdateKey->hide();
    cbbUpdateKey->hide();

    // Starts with no rows; the five columns follow the order of TFieldCol.
    grdFields = new QTableWidget(0, 5, work);
    grdFields->setObjectName("grdFields");
    grdFields->setAccessibleName(tr("Columns Map"));
    grdFields->setHorizontalHeaderLabels(
        {tr("Include"), tr("File Column"), tr("Table Field"), tr("Date/Number Format"), tr("NULLIF")});
    grdFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFields->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFields->verticalHeader()->setDefaultSectionSize(24);
    QHeaderView* header = grdFields->horizontalHeader();
    // Include fits its content, the file and table columns share the spare width, and format and
    // NULLIF keep fixed widths of 170 and 70 pixels.
    header->setSectionResizeMode(colInclude, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(colFileColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(colTableField, QHeaderView::Stretch);
    grdFields->setColumnWidth(colFormat, 170);
    grdFields->setColumnWidth(colNullIf, 70);

    btnSelectAll = new QPushButton(tr("Select All"), work);
    btnSelectAll->setObjectName("btnSelectAll");
    btnSelectNone = new QPushButton(tr("Select None"), work);
    btnSelectNone->setObjectName("btnSelectNone");

    QGridLayout* grid = WorkLayout();
    grid->addWidget(lblDestSchema, 0, 0);
    grid->addWidget(cbbDestSchema, 0, 1);
    grid->addWidget(Label(work, tr("Table"), cbbDestTable), 1, 0);
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(cbbDestTable, 1);
    tableRow->addWidget(btnNewTable);
    tableRow->addWidget(btnRefreshTables);
    // The table combo stretches while the two buttons keep their size.
    grid->addLayout(tableRow, 1, 1);
    grid->addWidget(Label(work, tr("Load Type "), cbbLoadType), 2, 0);
    auto* loadRow = new QHBoxLayout;
    loadRow->addWidget(cbbLoadType);
    loadRow->addSpacing(12);
    loadRow->addWidget(lblUpdateKey);
    loadRow->addWidget(cbbUpdateKey, 1);
    loadRow->addStretch();
    grid->addLayout(loadRow, 2, 1);
    grid->addWidget(new QLabel(tr("Columns Map"), work), 3, 0, 1, 2);
    grid->addWidget(grdFields, 4, 0, 1, 2);
    // Only the field map's row grows when the page is resized.
    grid->setRowStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSelectAll);
    buttons->addWidget(btnSelectNone);
    buttons->addStretch();
    grid->addLayout(buttons, 5, 0, 1, 2);
    // Column 1 takes the spare width, while column 0 holds only labels.
    grid->setColumnStretch(1, 1);
}

} // namespace kestrin
