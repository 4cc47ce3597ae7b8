/*
 * Builds the URL page and runs its downloads. SaveFile checks the fields and starts a worker
 * thread that calls the downloader; when the worker ends, it queues DownloadEnded back to the
 * window's thread. While it runs, the downloader reports through the monitor's hooks on the
 * worker, and these queue ShowTotal and ShowPosition calls that update the bar, the percent and
 * the byte count. DownloadComplete can start the download again and wait for it in a nested event
 * loop. FWorker is joined before each reuse and in the destructor.
 */
#include "ui/pages/OpenUrlDlg.h"

#include "app/Errors.h"
#include "app/UserFolders.h"
#include "ui/pages/PageControls.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <exception>
#include <filesystem>

namespace kestrin {

namespace {

// The accessible name loses its spaces and colons, so "Save To: " becomes "Save To".
QLabel* NewLabel(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text.trimmed().remove(':'));
    return label;
}

// Lowers the text one byte at a time. The cast to unsigned char keeps tolower defined for bytes
// above 127.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

TOpenUrlDlg::TOpenUrlDlg(QWidget* parent)
    : TWizardDlg(parent), FDownloader(std::make_unique<TFileDownloader>()) {
    setObjectName("OpenUrlDlg");
    QWidget* work = pnlWork;
    QGridLayout* grid = WorkLayout();

    edtUrl = new QLineEdit(work);
    edtUrl->setObjectName("edtUrl");
    grid->addWidget(NewLabel(work, "Url:", edtUrl), 0, 0);
    grid->addWidget(edtUrl, 0, 1, 1, 3);

    QWidget* saveField = NewPathField(work, "edtSaveToFileName", "Save To", TPathKind::SaveFile,
                                      "Text files (*.txt *.csv *.tsv);;All files (*)");
    edtSaveToFileName = saveField->findChild<QLineEdit*>("edtSaveToFileName");
    grid->addWidget(NewLabel(work, "Save To: ", edtSaveToFileName), 1, 0);
    grid->addWidget(saveField, 1, 1, 1, 3);

    btnSaveFile = new QPushButton("Save File", work);
    btnSaveFile->setObjectName("btnSaveFile");
    btnSaveFile->setAutoDefault(false);
    btnStopSave = new QPushButton("Stop", work);
    btnStopSave->setObjectName("btnStopSave");
    btnStopSave->setToolTip("Stop Save");
    btnStopSave->setAutoDefault(false);
    btnStopSave->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSaveFile);
    buttons->addWidget(btnStopSave);
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 1, 1, 3);

    lblPercent = new QLabel(work);
    lblPercent->setObjectName("lblPercent");
    lblPercent->setAccessibleName("Percent");
    lblPercent->setMinimumWidth(lblPercent->fontMetrics().horizontalAdvance("100 %") + 8);
    pgSaveFile = new QProgressBar(work);
    pgSaveFile->setObjectName("pgSaveFile");
    pgSaveFile->setAccessibleName("Download Progress");
    pgSaveFile->setRange(0, 100);
    pgSaveFile->setValue(0);
    pgSaveFile->setTextVisible(false);
    grid->addWidget(lblPercent, 3, 0);
    grid->addWidget(pgSaveFile, 3, 1, 1, 3);

    lblMessage = new QLabel(work);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setAccessibleName("Message");
    lblMessage->setWordWrap(true);
    grid->addWidget(lblMessage, 4, 1, 1, 3);
    lblNotify = new QLabel(work);
    lblNotify->setObjectName("lblNotify");
    lblNotify->setAccessibleName("Notify");
    lblNotify->setWordWrap(true);
    grid->addWidget(lblNotify, 5, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);

    // Each edit of the URL proposes a fresh save-to name, replacing whatever the save-to field
    // held.
    connect(edtUrl, &QLineEdit::textChanged, this, [this] { UrlChanged(); });
    connect(btnSaveFile, &QPushButton::clicked, this, [this] { SaveFile(); });
    connect(btnStopSave, &QPushButton::clicked, this, [this] { StopSave(); });

    // The monitor's hooks run on the worker thread: each hands its value to the window's thread.
    // Positions are handed on only when the percent changes, so a large file posts about a
    // hundred of them.
    FMonitor.Start = [this] {
        // Resetting the last posted percent to -1 makes sure the first report of a new download is
        // always posted, since percents run only from 0 to 100.
        FPostedPercent = -1;
        FWorkerTotal = 100;
        QMetaObject::invokeMethod(
            this, [this] { ShowPosition(0); }, Qt::QueuedConnection);
    };
    FMonitor.SetTotal = [this](std::int64_t total) {
        // A zero or negative total becomes 100, so the percent division in SetProgress never
        // divides by zero.
        FWorkerTotal = total > 0 ? total : 100;
        QMetaObject::invokeMethod(
            this, [this, total] { ShowTotal(total); }, Qt::QueuedConnection);
    };
    FMonitor.SetProgress = [this](std::int64_t position) {
        // For example, a total of 2,000,000 and a position of 1,234,567 give 123,456,700 /
        // 2,000,000 = 61. Later positions that still give 61 are not posted.
        const int percent = static_cast<int>(std::clamp<std::int64_t>(position * 100 / FWorkerTotal, 0, 100));
        if (percent == FPostedPercent)
            return;
        FPostedPercent = percent;
        QMetaObject::invokeMethod(
            this, [this, position] { ShowPosition(position); }, Qt::QueuedConnection);
    };
    // Using the final position as both total and position fills the bar, whatever total was
    // announced, whenever that position is positive.
    FMonitor.SetFinal = [this](std::int64_t position) {
        QMetaObject::invokeMethod(
            this,
            [this, position] {
                ShowTotal(position);
                ShowPosition(position);
            },
            Qt::QueuedConnection);
    };
    // The lambda keeps its own copy of the status, so the queued call does not refer to the
    // caller's string.
    FMonitor.ShowStatus = [this](const std::string& status) {
        QMetaObject::invokeMethod(
            this, [this, status] { lblMessage->setText(Q(status)); }, Qt::QueuedConnection);
    };
    FDownloader->SetProgressMonitor(&FMonitor);
}

// Stop comes before the join, so the destructor does not wait for a whole download to finish.
TOpenUrlDlg::~TOpenUrlDlg() {
    FDownloader->Stop();
    JoinWorker();
}

void TOpenUrlDlg::JoinWorker() {
    if (FWorker.joinable())
        FWorker.join();
}

std::string TOpenUrlDlg::Url() const {
    return edtUrl->text().trimmed().toStdString();
}

std::string TOpenUrlDlg::SaveToFileName() const {
    return edtSaveToFileName->text().trimmed().toStdString();
}

void TOpenUrlDlg::SetUrl(const std::string& url) {
    edtUrl->setText(Q(url));
}

void TOpenUrlDlg::SetSaveToFileName(const std::string& fileName) {
    edtSaveToFileName->setText(Q(fileName));
}

std::string TOpenUrlDlg::ProposedFileName(const std::string& url, const std::string& sourceType,
                                          const std::string& folder) {
    // The name is the path's last part: a "/" inside the query string does not start one.
    const std::string path = url.substr(0, url.find('?'));
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (name.empty())
        name = "a";
    // A leading dot is kept, so ".csv" keeps its name and becomes ".csv.txt" for "Txt".
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    // "Excel" maps to xls and any other type is lower-cased, so "Txt" gives "txt". The folder is
    // prepended as given, so it must end with its own separator.
    const std::string extension = sourceType == "Excel" ? std::string("xls") : Lower(sourceType);
    return folder + name + "." + extension;
}

void TOpenUrlDlg::UrlChanged() {
    std::string folder;
    try {
        folder = GetUserDataFolder("Kestrin");
    } catch (const std::exception&) {
        // No data folder: the name alone, the user picks a place.
    }
    // This reads the untrimmed text, unlike Url().
    SetSaveToFileName(ProposedFileName(edtUrl->text().toStdString(), FSourceType, folder));
}

bool TOpenUrlDlg::CheckFields() {
    if (Url().empty()) {
        ShowPageMessage(this, "Please enter URL.");
        edtUrl->setFocus();
        return false;
    }
    if (SaveToFileName().empty()) {
        ShowPageMessage(this, "Please enter \"Save To\" filename.");
        edtSaveToFileName->setFocus();
        return false;
    }
    return true;
}

void TOpenUrlDlg::SaveFile() {
    // A click while a download runs, or with an empty field, does nothing.
    if (FDownloading || !CheckFields())
        return;
    // Assigning a new thread to a joinable std::thread terminates the program, so any earlier
    // worker is joined first.
    JoinWorker();
    FDownloading = true;
    btnSaveFile->setEnabled(false);
    btnStopSave->setEnabled(true);
    setCursor(Qt::BusyCursor);
    lblNotify->clear();
    const std::string url = Url();
    const std::string target = SaveToFileName();
    // url and target are copied into the worker, so it never reads the line edits from off the
    // window's thread.
    FWorker = std::thread([this, url, target] {
        std::string error;
        bool stopped = false;
        try {
            FDownloader->Download(url, target);
        } catch (const EAbort&) {
            stopped = true;
        } catch (const std::exception& e) {
            error = e.what();
            if (error.empty())
                error = "Download Failed.";
        }
        // The result comes back as a queued call, so DownloadEnded touches the widgets only on the
        // window's thread.
        QMetaObject::invokeMethod(
            this, [this, error, stopped] { DownloadEnded(error, stopped); }, Qt::QueuedConnection);
    });
}

void TOpenUrlDlg::StopSave() {
    FDownloader->Stop();
}

void TOpenUrlDlg::DownloadEnded(const std::string& error, bool stopped) {
    // Posting this call is the worker's last step, so this join only waits for the thread to
    // return.
    JoinWorker();
    FDownloading = false;
    btnSaveFile->setEnabled(true);
    btnStopSave->setEnabled(false);
    unsetCursor();
    // This ends SaveFileAndWait's nested loop when one is running.
    if (FWaitLoop)
        FWaitLoop->quit();
    // A stop by the user shows no message.
    if (!error.empty() && !stopped) {
        lblNotify->setText(Q(error));
        ShowPageMessage(this, error);
    }
}

void TOpenUrlDlg::ShowTotal(std::int64_t total) {
    if (total <= 0)
        total = 100;
    // The bar counts in KB for files beyond its int range.
    FBarScale = total > 0x7fffffff ? 1024 : 1;
    FTotal = total;
    // Example: a 5,000,000,000-byte file scales by 1024, so the bar's range is 0..4,882,812.
    pgSaveFile->setRange(0, static_cast<int>(total / FBarScale));
}

void TOpenUrlDlg::ShowPosition(std::int64_t position) {
    // The position is clamped to the known total, so the bar and the percent never go past their
    // maximum.
    position = std::clamp<std::int64_t>(position, 0, FTotal);
    pgSaveFile->setValue(static_cast<int>(position / FBarScale));
    lblPercent->setText(QString::number(position * 100 / FTotal) + " %");
    // The byte count only appears once bytes have arrived and the total is no longer the 100 that
    // means unknown.
    if (position > 0 && FTotal != 100)
        lblNotify->setText(QString::number(position) + " / " + QString::number(FTotal) + " bytes");
}

// This waits for whatever download is running after SaveFile, whether newly started or already
// under way. It returns at once when none is running.
void TOpenUrlDlg::SaveFileAndWait() {
    SaveFile();
    if (!FDownloading)
        return;
    QEventLoop loop;
    FWaitLoop = &loop;
    // The nested loop keeps handling the queued progress calls and DownloadEnded, and
    // DownloadEnded quits it.
    loop.exec();
    FWaitLoop = nullptr;
}

bool TOpenUrlDlg::DownloadComplete() {
    if (!CheckFields())
        return false;
    const std::string target = SaveToFileName();
    std::error_code ec;
    // A missing file fails at once, without any download. A file that exists while the bar is
    // below its maximum is downloaded again, and the bar is checked afterwards.
    if (!std::filesystem::exists(target, ec)) {
        ShowPageMessage(this, "File " + target + " not exists.");
        edtSaveToFileName->setFocus();
        return false;
    }
    if (pgSaveFile->value() < pgSaveFile->maximum())
        SaveFileAndWait();
    // A stopped or failed retry leaves the bar short, which falls through to the message below.
    if (pgSaveFile->value() >= pgSaveFile->maximum())
        return true;
    ShowPageMessage(this, "Download not complete, please try again.");
    edtSaveToFileName->setFocus();
    return false;
}

} // namespace kestrin
