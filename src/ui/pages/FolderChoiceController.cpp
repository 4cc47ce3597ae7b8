/*
 * Copies the folder page's controls into the folder choice options and back, and links the page's
 * view to those options. InitUI makes the view and routes each scan the view completes into the
 * options. InitUI and SetOptions both copy the options' skip list to the view, so a preview leaves
 * out the same files. Saving and loading do nothing until a view exists. Loading also adopts the
 * options' own scan as the view's last one, so a page that was just loaded need not scan again.
 */
#include "ui/pages/FolderChoiceController.h"

#include "session/FolderChoiceOptions.h"
#include "ui/pages/FolderChoiceUIPackage.h"
#include "ui/pages/FolderChoiceView.h"
#include "ui/pages/PageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace kestrin {

namespace {

/// The folder as the options keep it: trimmed, without a trailing "/" (the root stays "/").
std::string FolderText(const QLineEdit& edit) {
    // Example: " /data/in// " becomes "/data/in", and "//" becomes "/" because the loop stops at
    // one character.
    std::string folder = edit.text().trimmed().toStdString();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

void TFolderChoiceController::SetOptions(TDataConvertModel* options) {
    // The base stores the options first, so OptionsAs below reads the ones just given.
    TDataConvertController::SetOptions(options);
    // Before InitUI there is no view to copy to; in that case InitUI copies the list itself.
    if (View() != nullptr && options != nullptr)
        FolderView().SkipFiles = OptionsAs<TFolderChoiceOptions>().Scanner.SkipFiles;
}

void TFolderChoiceController::InitUI() {
    SetView(std::make_unique<TFolderChoiceView>(PackageAs<TFolderChoiceUIPackage>()));
    // A finished scan is handed over, so the options need not scan the folder again.
    FolderView().OnScanned = [this](const TFolderScanner& scan) {
        // A scan can finish after the options were taken away; then only the view keeps it.
        if (Options() != nullptr)
            OptionsAs<TFolderChoiceOptions>().TakeScan(scan);
    };
    if (Options() != nullptr)
        FolderView().SkipFiles = OptionsAs<TFolderChoiceOptions>().Scanner.SkipFiles;
}

TFolderChoiceView& TFolderChoiceController::FolderView() const {
    return *TRttiUtil::AsType<TFolderChoiceView>(View());
}

void TFolderChoiceController::DoSaveSessionOptions() {
    if (View() == nullptr)
        return; // a part no page shows
    auto& options = OptionsAs<TFolderChoiceOptions>();
    auto& p = PackageAs<TFolderChoiceUIPackage>();
    // Both folders are stored trimmed and without trailing slashes, while the filter is stored as
    // typed.
    options.DataFolder = FolderText(*p.edtDataFolder);
    options.Filter = p.cbbFilter->currentText().toStdString();
    options.Recursive = p.chkRecursive->isChecked();
    options.FileNameAsColumn = p.chkFileNameAsColumn->isChecked();
    options.FileNameWithoutExt = p.chkWithoutExt->isChecked();
    options.MoveFiles = p.chkMoveFiles->isChecked();
    options.MoveToFolder = FolderText(*p.edtMoveToFolder);
}

void TFolderChoiceController::DoLoadSessionOptions() {
    if (View() == nullptr)
        return; // a part no page shows
    auto& options = OptionsAs<TFolderChoiceOptions>();
    auto& p = PackageAs<TFolderChoiceUIPackage>();
    TFolderChoiceView& view = FolderView();
    // The guard lives until the method returns, so it covers every control set below, including
    // the adopted scan.
    TMutedEvents muted(view);
    view.SkipFiles = options.Scanner.SkipFiles;
    const QString folder = Q(options.DataFolder).trimmed();
    // An empty stored folder leaves the edit's text as it is and asks for a folder instead.
    if (folder.isEmpty()) {
        ShowPageMessage(p.Page(), "Please select a data folder.");
        p.edtDataFolder->setFocus();
    } else {
        p.edtDataFolder->setText(folder);
    }
    p.cbbFilter->setCurrentText(Q(options.Filter));
    p.chkRecursive->setChecked(options.Recursive);
    p.chkFileNameAsColumn->setChecked(options.FileNameAsColumn);
    p.chkWithoutExt->setChecked(options.FileNameWithoutExt);
    // These enabled states follow the loaded check boxes, as the view's own handlers do when the
    // boxes are clicked.
    p.chkWithoutExt->setEnabled(options.FileNameAsColumn);
    p.chkMoveFiles->setChecked(options.MoveFiles);
    p.edtMoveToFolder->setEnabled(options.MoveFiles);
    p.edtMoveToFolder->setText(Q(options.MoveToFolder));
    // Loading scanned the folder already: that scan stands until a setting changes.
    view.AdoptScan(options.Scanner);
    // The count and first file come from the options, whose scan was adopted just above.
    p.lblFileCount->setText("Files : " + QString::number(options.GetItemCount()));
    if (p.lblFirstFile)
        p.lblFirstFile->setText(Q(options.GetFirstItem()));
}

} // namespace kestrin
