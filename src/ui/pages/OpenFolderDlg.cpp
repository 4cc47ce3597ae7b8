/*
 * Builds the folder page's controls on the wizard's work panel: a data folder with browse, an
 * editable filter list, recursion, a preview and stop row with a hint, file count and first-file
 * labels, file-name column options and an optional move-to folder. Controls get object names that
 * later lookups use, as SetFilterText does when it finds the filter combo again. The filter starts
 * with a default list, which SetRoleParams replaces when given a non-empty option.
 */
#include "ui/pages/OpenFolderDlg.h"

#include "ui/pages/PageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrin {

namespace {

// The label becomes the control's buddy, so its mnemonic moves focus there. The control takes the
// label's trimmed text as its accessible name, so "Data Folder" names the folder edit.
QLabel* NewBuddyLabel(QWidget* parent, const QString& text, QWidget* buddy, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text.trimmed());
    return label;
}

} // namespace

TOpenFolderDlg::TOpenFolderDlg(QWidget* parent) : TWizardDlg(parent) {
    setObjectName("OpenFolderDlg");
    QWidget* work = pnlWork;
    QGridLayout* grid = WorkLayout();

    // The label binds to the line edit inside the path field, found by the name passed to
    // NewPathField, not to the field's container.
    QWidget* folderField = NewPathField(work, "edtDataFolder", "Data Folder", TPathKind::Folder);
    grid->addWidget(NewBuddyLabel(work, "Data Folder", folderField->findChild<QLineEdit*>("edtDataFolder"),
                                  "lblDataFolder"),
                    0, 0);
    grid->addWidget(folderField, 0, 1, 1, 2);

    auto* cbbFilter = new QComboBox(work);
    cbbFilter->setObjectName("cbbFilter");
    cbbFilter->setEditable(true);
    cbbFilter->setMinimumContentsLength(12);
    grid->addWidget(NewBuddyLabel(work, "Filter", cbbFilter, "lblFilter"), 1, 0);
    grid->addWidget(cbbFilter, 1, 1, Qt::AlignLeft);

    auto* chkRecursive = new QCheckBox("Recursive Folders", work);
    chkRecursive->setObjectName("chkRecursive");
    grid->addWidget(chkRecursive, 2, 1);

    auto* btnPreview = new QPushButton("Preview", work);
    btnPreview->setObjectName("btnPreview");
    btnPreview->setAutoDefault(false);
    auto* btnStopScan = new QPushButton("Stop", work);
    btnStopScan->setObjectName("btnStopScan");
    btnStopScan->setToolTip("Stop Scan");
    btnStopScan->setAutoDefault(false);
    auto* hintPreview = new QLabel(work);
    hintPreview->setObjectName("hintPreview");
    hintPreview->setAccessibleName("Preview Hint");
    hintPreview->setStyleSheet("QLabel { background: #ffffe1; color: black; border: 1px solid #767676; "
                               "border-radius: 4px; padding: 3px 6px; }");
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(btnPreview);
    previewRow->addWidget(btnStopScan);
    previewRow->addWidget(hintPreview);
    previewRow->addStretch(1);
    grid->addLayout(previewRow, 3, 1, 1, 2);

    auto* lblFileCount = new QLabel("Files:", work);
    lblFileCount->setObjectName("lblFileCount");
    grid->addWidget(lblFileCount, 4, 1, 1, 2);
    auto* lblFirstFile = new QLabel("First File: ", work);
    lblFirstFile->setObjectName("lblFirstFile");
    lblFirstFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(lblFirstFile, 5, 1, 1, 2);

    auto* chkFileNameAsColumn = new QCheckBox("FileName As Column", work);
    chkFileNameAsColumn->setObjectName("chkFileNameAsColumn");
    auto* chkWithoutExt = new QCheckBox("Without File Ext", work);
    chkWithoutExt->setObjectName("chkWithoutExt");
    chkWithoutExt->setEnabled(false);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(chkFileNameAsColumn);
    nameRow->addSpacing(16);
    nameRow->addWidget(chkWithoutExt);
    nameRow->addStretch(1);
    grid->addLayout(nameRow, 6, 1, 1, 2);
    // Row 7 holds no control; it is a gap of at least 16 pixels between the name options and the
    // move option.
    grid->setRowMinimumHeight(7, 16);

    auto* chkMoveFiles = new QCheckBox("After Converting, move successful files to another folder", work);
    chkMoveFiles->setObjectName("chkMoveFiles");
    grid->addWidget(chkMoveFiles, 8, 1, 1, 2);
    QWidget* moveField = NewPathField(work, "edtMoveToFolder", "Move To Folder", TPathKind::Folder);
    auto* edtMoveToFolder = moveField->findChild<QLineEdit*>("edtMoveToFolder");
    edtMoveToFolder->setEnabled(false);
    // The browse button follows the field.
    QWidget* moveBrowse = moveField->findChild<QWidget*>("edtMoveToFolderBrowse");
    moveBrowse->setEnabled(false);
    // Toggling the check box enables or disables the browse button; the button starts disabled to
    // match the unchecked box.
    connect(chkMoveFiles, &QCheckBox::toggled, moveBrowse, &QWidget::setEnabled);
    grid->addWidget(NewBuddyLabel(work, "Move To Folder", edtMoveToFolder, "lblMoveToFolder"), 9, 0);
    grid->addWidget(moveField, 9, 1, 1, 2);

    // Column 1 takes the spare width and the empty row 10 takes the spare height, so the filled
    // rows stay packed at the top.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(10, 1);
    // Its first item, "*.txt", starts selected.
    SetFilterText("*.txt;*.csv;*.tsv;*.dat;*.*");
}

void TOpenFolderDlg::SetFilterText(const std::string& filters) {
    auto* cbbFilter = findChild<QComboBox*>("cbbFilter");
    // Signals stay blocked while the items are replaced, so listeners see none of the index
    // changes that clear() and addItems() make along the way.
    const QSignalBlocker blocker(cbbFilter);
    cbbFilter->clear();
    // Empty parts are dropped: "*.txt;;*.csv;" gives two items. When every part is empty the combo
    // stays empty and index 0 selects nothing.
    cbbFilter->addItems(Q(filters).split(';', Qt::SkipEmptyParts));
    cbbFilter->setCurrentIndex(0);
}

// An empty option keeps the current list; the item type plays no part on this page.
void TOpenFolderDlg::SetRoleParams(const std::string&, const std::string& option) {
    if (!option.empty())
        SetFilterText(option);
}

} // namespace kestrin
