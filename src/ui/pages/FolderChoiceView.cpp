/*
 * Runs the folder page's scan preview and its input check. Changing the folder, filter or
 * recursion stops any running scan, clears the last result and shows a hint for HintMilliseconds.
 * Preview copies the settings into a new scanner and runs it on a worker thread. The result comes
 * back through a queued call on FContext to ScanFinished, which joins the thread and shows the
 * count. FStop reaches the worker through the scanner's StopFlag, and FScanning keeps a second
 * scan from starting while one runs.
 */
#include "ui/pages/FolderChoiceView.h"

#include "session/FolderChoiceOptions.h"
#include "ui/pages/FolderChoiceUIPackage.h"
#include "ui/pages/PageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <exception>
#include <filesystem>

namespace kestrin {

TFolderChoiceView::TFolderChoiceView(TFolderChoiceUIPackage& package)
    : FPackage(package), FContext(std::make_unique<QObject>()), FHintTimer(std::make_unique<QTimer>()) {
    TFolderChoiceUIPackage& p = FPackage;
    RegisterEvent(p.edtDataFolder, [this] { SettingsChanged(); });
    RegisterEvent(p.cbbFilter, [this] { SettingsChanged(); });
    RegisterEvent(p.chkRecursive, [this] { SettingsChanged(); });
    // The file-name and move check boxes only enable their dependent controls; unlike the settings
    // above, they leave the scan as it is.
    RegisterEvent(p.chkFileNameAsColumn,
                  [this] { FPackage.chkWithoutExt->setEnabled(FPackage.chkFileNameAsColumn->isChecked()); });
    RegisterEvent(p.chkMoveFiles,
                  [this] { FPackage.edtMoveToFolder->setEnabled(FPackage.chkMoveFiles->isChecked()); });
    // Every connection uses FContext as its receiver, like the worker's queued result, so none of
    // them fires once the view is gone.
    QObject::connect(p.btnPreview, &QPushButton::clicked, FContext.get(), [this] { Preview(); });
    if (p.btnStopScan) {
        p.btnStopScan->setEnabled(false);
        QObject::connect(p.btnStopScan, &QPushButton::clicked, FContext.get(), [this] { StopScan(); });
    }
    // Single shot: each ShowHint restarts the countdown, so the hint hides HintMilliseconds after
    // the last change.
    FHintTimer->setSingleShot(true);
    QObject::connect(FHintTimer.get(), &QTimer::timeout, FContext.get(),
                     [this] { FPackage.hintPreview->hide(); });
    p.hintPreview->hide();
    p.chkWithoutExt->setEnabled(p.chkFileNameAsColumn->isChecked());
    p.edtMoveToFolder->setEnabled(p.chkMoveFiles->isChecked());
}

TFolderChoiceView::~TFolderChoiceView() {
    // The running scan sees the flag through its StopFlag pointer, and the join then waits for the
    // thread, which captured this.
    FStop = true;
    JoinWorker();
}

void TFolderChoiceView::JoinWorker() {
    if (FWorker.joinable())
        FWorker.join();
}

void TFolderChoiceView::ClearScanResult() {
    FScanner.Clear();
    FPackage.lblFileCount->setText("Files :");
    if (FPackage.lblFirstFile)
        FPackage.lblFirstFile->setText("First File :");
}

void TFolderChoiceView::SettingsChanged() {
    // A scan of the old settings is worth nothing now.
    if (FScanning)
        StopScan();
    ClearScanResult();
    ShowHint();
}

void TFolderChoiceView::ShowHint() {
    FPackage.hintPreview->setText("Click \"Preview\" button to see the chanage");
    FPackage.hintPreview->show();
    FHintTimer->start(HintMilliseconds);
}

void TFolderChoiceView::Preview() {
    FHintTimer->stop();
    FPackage.hintPreview->hide();
    if (FScanning)
        return;
    // A finished worker must be joined before FWorker takes a new thread, because assigning to a
    // joinable std::thread terminates the program.
    JoinWorker();
    ClearScanResult();
    // The scanner is shared so that the worker and the queued result call both keep it alive.
    auto scanner = std::make_shared<TFolderScanner>();
    scanner->Folder =
        TFolderChoiceOptions::ScanFolderOf(FPackage.edtDataFolder->text().trimmed().toStdString());
    scanner->Mask = FPackage.cbbFilter->currentText().toStdString();
    scanner->IncludeSubFolders = FPackage.chkRecursive->isChecked();
    scanner->SkipFiles = SkipFiles;
    scanner->AllowEmptyFirstFile = AllowEmptyFirstFile;
    scanner->StopFlag = &FStop;
    // FStop is cleared before the thread starts, so a stop aimed at an earlier scan cannot end
    // this one.
    FStop = false;
    FScanning = true;
    FPackage.btnPreview->setEnabled(false);
    if (FPackage.btnStopScan)
        FPackage.btnStopScan->setEnabled(true);
    FPackage.lblFileCount->setText("Files : scanning...");
    QObject* context = FContext.get();
    FWorker = std::thread([this, scanner, context] {
        scanner->Scan();
        // The flag is read after Scan returns, so a stop at any moment of the scan marks its
        // result as stopped.
        const bool stopped = FStop.load();
        QMetaObject::invokeMethod(
            context, [this, scanner, stopped] { ScanFinished(scanner, stopped); }, Qt::QueuedConnection);
    });
}

void TFolderChoiceView::StopScan() {
    FStop = true;
}

void TFolderChoiceView::ScanFinished(const std::shared_ptr<TFolderScanner>& result, bool stopped) {
    // The worker posted this call as its last step, so the join only waits for the thread to
    // return.
    JoinWorker();
    FScanning = false;
    FPackage.btnPreview->setEnabled(true);
    if (FPackage.btnStopScan)
        FPackage.btnStopScan->setEnabled(false);
    // This quits the loop of PreviewAndWait whether the scan finished or was stopped.
    if (FWaitLoop)
        FWaitLoop->quit();
    if (stopped) {
        ClearScanResult();
        FPackage.lblFileCount->setText("Files : scan stopped");
        return;
    }
    // The kept copy must not point at FStop, which later scans reset.
    FScanner = *result;
    FScanner.StopFlag = nullptr;
    FPackage.lblFileCount->setText("Files : " + QString::number(FScanner.FileCount));
    if (FPackage.lblFirstFile)
        FPackage.lblFirstFile->setText("First File : " + Q(FScanner.FirstFile));
    // Only a scan that found files goes to OnScanned and Changed, so an empty scan leaves the
    // options' previous scan in place.
    if (FScanner.FileCount > 0) {
        if (OnScanned)
            OnScanned(FScanner);
        ChangedShowingErrors();
    } else {
        ShowPageMessage(FPackage.Page(),
                        "No " + FPackage.cbbFilter->currentText().toStdString() + " file in this folder.");
    }
}

void TFolderChoiceView::PreviewAndWait() {
    Preview();
    // If a scan was already running, Preview returned early and the loop below waits for that
    // scan.
    if (!FScanning)
        return;
    QEventLoop loop;
    // ScanFinished quits the loop through this pointer, and the pointer is reset once exec
    // returns.
    FWaitLoop = &loop;
    loop.exec();
    FWaitLoop = nullptr;
}

bool TFolderChoiceView::CheckInput() {
    TFolderChoiceUIPackage& p = FPackage;
    const QString folder = p.edtDataFolder->text().trimmed();
    if (folder.isEmpty()) {
        ShowPageMessage(p.Page(), "Please select data folder.");
        p.edtDataFolder->setFocus();
        return false;
    }
    if (p.chkMoveFiles->isChecked()) {
        const QString target = p.edtMoveToFolder->text().trimmed();
        std::string message;
        std::error_code ec;
        // Only the first failing check gives its message. The error code keeps is_directory from
        // throwing. The last check compares trimmed text only, so "/data" and "/data/" count as
        // different folders.
        if (target.isEmpty())
            message = "Please select Move To Folder.";
        else if (!std::filesystem::is_directory(target.toStdString(), ec))
            message = "The Move To Folder \"" + target.toStdString() + "\" not exists.";
        else if (target == folder)
            message = "The Move To Folder can not same to Data Folder.";
        if (!message.empty()) {
            ShowPageMessage(p.Page(), message);
            p.edtMoveToFolder->setFocus();
            return false;
        }
    }
    // A settings change cleared FScanner, so a scan is run and waited for; a stopped scan, or one
    // that finds no files, leaves the count at zero.
    if (FScanner.FileCount == 0)
        PreviewAndWait();
    if (FScanner.FileCount > 0)
        return true;
    p.edtDataFolder->setFocus();
    return false;
}

void TFolderChoiceView::ChangedShowingErrors() {
    try {
        // An exception from Changed becomes a page message instead of leaving ScanFinished.
        Changed();
    } catch (const std::exception& e) {
        ShowPageMessage(FPackage.Page(), e.what());
    }
}

} // namespace kestrin
