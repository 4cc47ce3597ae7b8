#pragma once
// The URL page of the single-file wizard: downloads the data file from a web address into a local
// file, on a worker thread, with progress and Stop.

#include "session/ConvertSessionObjectFactory.h"
#include "textsource/FileDownloader.h"
#include "ui/wizard/WizardDlg.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class QEventLoop;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace kestrin {

class TOpenUrlDlg : public TWizardDlg, public TSessionRoleParams {
    Q_OBJECT
public:
    explicit TOpenUrlDlg(QWidget* parent = nullptr);
    /// Stops a running download and waits for its thread.
    ~TOpenUrlDlg() override;

    /// The wizard's source type; it gives the save-to file its extension.
    void SetSourceType(const std::string& sourceType) { FSourceType = sourceType; }
    /// `itemType` is the source type.
    void SetRoleParams(const std::string& itemType, const std::string&) override {
        if (!itemType.empty())
            FSourceType = itemType;
    }
    std::string Url() const;
    std::string SaveToFileName() const;
    void SetUrl(const std::string& url);
    void SetSaveToFileName(const std::string& fileName);

    /// The local file proposed for a URL: the per-user data folder + the URL's last path segment
    /// (before any "?", "a" when empty) without its extension + "." + the source type's extension.
    static std::string ProposedFileName(const std::string& url, const std::string& sourceType,
                                        const std::string& folder);

    /// Checks the fields, then downloads on a worker thread and returns at once.
    void SaveFile();
    /// Tells the running download to stop.
    void StopSave();
    bool Downloading() const { return FDownloading; }
    /// Whether the data file is there in full; downloads it first (waiting with the event loop
    /// turning) when the last download did not finish. Shows its message when not.
    bool DownloadComplete();

    /// The CA file the downloader trusts instead of the system's store (tests).
    void SetCaFile(const std::string& path) { FDownloader->SetCaFile(path); }

    QLineEdit* edtUrl;
    QLineEdit* edtSaveToFileName;
    QPushButton* btnSaveFile;
    QPushButton* btnStopSave;
    QLabel* lblPercent;
    QProgressBar* pgSaveFile;
    QLabel* lblMessage;
    QLabel* lblNotify;

private:
    bool CheckFields();
    void UrlChanged();
    /// Runs on the window's thread when the worker is done; `error` is empty on success.
    void DownloadEnded(const std::string& error, bool stopped);
    void JoinWorker();
    void SaveFileAndWait();
    /// Progress from the worker, shown on the window's thread.
    void ShowTotal(std::int64_t total);
    void ShowPosition(std::int64_t position);

    std::string FSourceType = "Txt";
    std::unique_ptr<TFileDownloader> FDownloader;
    TDownloadMonitor FMonitor;
    std::thread FWorker;
    bool FDownloading = false;
    QEventLoop* FWaitLoop = nullptr;
    /// Worker-side state of the progress reports (percent last posted, the total).
    int FPostedPercent = -1;
    std::int64_t FWorkerTotal = 100;
    /// Bytes per step of the bar: 1, or 1024 for files beyond the bar's int range.
    std::int64_t FBarScale = 1;
    /// The maximum on the window's side, in bytes (100 while the length is unknown).
    std::int64_t FTotal = 100;
};

} // namespace kestrin
