/*
 * Binds the text source page's named controls to pointers in three packages: the file choice part,
 * the parse part, and the whole-page package that binds both by its set type. The set type comes
 * from role parameters and may be raised to "SetTypeNTo1" by the dialog's item type. It then
 * decides which parse controls are hidden and whether the file part binds leniently.
 */
#include "ui/pages/TxtSourceUIPackage.h"

#include "session/SourceOptions.h"
#include "ui/pages/OpenTxtDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace kestrin {

void TTxtFileChoiceUIPackage::Bind(QWidget& page, bool lenient) {
    SetPage(page);
    lblDataFile = FindOptionalControl<QLabel>(page, "lblDataFile");
    // The strict branch returns early, so a one-to-one page keeps its field enabled and its size
    // label shown.
    if (!lenient) {
        edtDataFile = FindControl<QLineEdit>(page, "edtDataFile");
        lblFileSize = FindControl<QLabel>(page, "lblFileSize");
        return;
    }
    // Lenient binding leaves a missing control null, which is why each use below checks its
    // pointer first.
    edtDataFile = FindOptionalControl<QLineEdit>(page, "edtDataFile");
    lblFileSize = FindOptionalControl<QLabel>(page, "lblFileSize");
    // The folder fills the field: it shows the first file and cannot be edited.
    if (edtDataFile) {
        edtDataFile->setEnabled(false);
        if (QWidget* browse = page.findChild<QWidget*>("edtDataFileBrowse"))
            browse->setEnabled(false);
    }
    if (lblFileSize)
        lblFileSize->hide();
}

void TTxtParseUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    edtFileData = FindControl<QPlainTextEdit>(page, "edtFileData");
    cbbDelimiter = FindControl<QComboBox>(page, "cbbDelimiter");
    cbbQuote = FindControl<QComboBox>(page, "cbbQuote");
    cbbEncoding = FindControl<QComboBox>(page, "cbbEncoding");
    edtStartRow = FindControl<QSpinBox>(page, "edtStartRow");
    chkHeader = FindControl<QCheckBox>(page, "chkHeader");
    chkMultiLine = FindControl<QCheckBox>(page, "chkMultiLine");
    lblFieldCount = FindControl<QLabel>(page, "lblFieldCount");
    edtFieldCount = FindControl<QSpinBox>(page, "edtFieldCount");
    btnDelimiterCustom = FindControl<QPushButton>(page, "btnDelimiterCustom");
    btnQuoteCustom = FindControl<QPushButton>(page, "btnQuoteCustom");
    // The records grid and its message label are optional and stay null on pages without them.
    grdRecords = FindOptionalControl<QTableWidget>(page, "grdRecords");
    lblRecordsMessage = FindOptionalControl<QLabel>(page, "lblRecordsMessage");
}

void TTxtSourceUIPackage::SetRoleParams(const std::string&, const std::string& option) {
    if (!option.empty())
        SetType = option;
}

void TTxtSourceUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    // Only a set type still at "SetType1To1" on a TOpenTxtDlg of item type "TxtSet" is raised; a
    // set type given by role parameters is kept.
    if (auto* dlg = qobject_cast<TOpenTxtDlg*>(&page);
        dlg && SetType == SetType1To1 && dlg->ItemType() == "TxtSet")
        SetType = SetTypeNTo1;
    Parse.BindControls(page);
    // This must follow Parse.BindControls, which bound the three controls hidden here.
    if (SetType == SetTypeNToN) {
        Parse.chkMultiLine->hide();
        Parse.lblFieldCount->hide();
        Parse.edtFieldCount->hide();
    }
    // Any set type but "SetType1To1" binds leniently; for example "SetTypeNToN" disables the field
    // and hides the size.
    FileChoice.Bind(page, SetType != SetType1To1);
}

} // namespace kestrin
