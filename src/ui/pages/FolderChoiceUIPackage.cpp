/*
 * Finds the folder page's controls by name once the page is set, and keeps pointers to them for
 * the controller and view. lblFirstFile and btnStopScan go through the optional lookup and may
 * stay null, so the view and controller test those two pointers before each use.
 */
#include "ui/pages/FolderChoiceUIPackage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrin {

void TFolderChoiceUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    edtDataFolder = FindControl<QLineEdit>(page, "edtDataFolder");
    cbbFilter = FindControl<QComboBox>(page, "cbbFilter");
    chkRecursive = FindControl<QCheckBox>(page, "chkRecursive");
    btnPreview = FindControl<QPushButton>(page, "btnPreview");
    hintPreview = FindControl<QLabel>(page, "hintPreview");
    lblFileCount = FindControl<QLabel>(page, "lblFileCount");
    lblFirstFile = FindOptionalControl<QLabel>(page, "lblFirstFile");
    chkFileNameAsColumn = FindControl<QCheckBox>(page, "chkFileNameAsColumn");
    chkWithoutExt = FindControl<QCheckBox>(page, "chkWithoutExt");
    chkMoveFiles = FindControl<QCheckBox>(page, "chkMoveFiles");
    lblMoveToFolder = FindControl<QLabel>(page, "lblMoveToFolder");
    edtMoveToFolder = FindControl<QLineEdit>(page, "edtMoveToFolder");
    btnStopScan = FindOptionalControl<QPushButton>(page, "btnStopScan");
}

} // namespace kestrin
