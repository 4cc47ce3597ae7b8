#pragma once
// The folder page's view: folder, filter and recursion, the scan preview (on a worker thread that
// Stop ends), the file-name column and the moving of converted files.

#include "session/FolderScanner.h"
#include "ui/wizard/DataConvertView.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QEventLoop;
class QObject;
class QTimer;

namespace kestrin {

class TFolderChoiceUIPackage;

class TFolderChoiceView : public TDataConvertView {
public:
    /// How long the hint at the Preview button stays, in milliseconds.
    static constexpr int HintMilliseconds = 5000;

    explicit TFolderChoiceView(TFolderChoiceUIPackage& package);
    /// Stops a running scan and waits for its thread.
    ~TFolderChoiceView() override;

    /// Starts scanning the folder on a worker thread and returns at once; the result shows when
    /// it is done (and raises OnChange when files were found).
    void Preview();
    /// Ends the running scan; its partial result is dropped.
    void StopScan();
    bool Scanning() const { return FScanning; }
    /// Runs Preview and waits for it with the event loop turning (Stop stays usable).
    void PreviewAndWait();

    /// An empty folder, a bad move target, or a folder without matching files shows its message
    /// and answers false; scans first when the last scan's result is gone.
    bool CheckInput() override;

    /// The last complete scan (empty after a change of folder, filter or recursion).
    const TFolderScanner& Scanner() const { return FScanner; }
    /// Files the scan leaves out (the session's own files), as the options' scanner does.
    std::vector<std::string> SkipFiles;
    bool AllowEmptyFirstFile = false;
    /// Called with each complete scan before OnChange, so the options can take it over.
    std::function<void(const TFolderScanner&)> OnScanned;

    /// Takes a scan made elsewhere (the options' own, after a session was loaded) as the last one.
    void AdoptScan(const TFolderScanner& scan) { FScanner = scan; }

    /// "Files :" and "First File :" with nothing behind them.
    void ClearScanResult();

private:
    void SettingsChanged();
    void ScanFinished(const std::shared_ptr<TFolderScanner>& result, bool stopped);
    void ShowHint();
    void JoinWorker();
    void ChangedShowingErrors();

    TFolderChoiceUIPackage& FPackage;
    TFolderScanner FScanner;
    /// Receives the worker's result on the window's thread; gone with the view, so a late result
    /// is dropped.
    std::unique_ptr<QObject> FContext;
    std::unique_ptr<QTimer> FHintTimer;
    std::thread FWorker;
    std::atomic<bool> FStop{false};
    bool FScanning = false;
    QEventLoop* FWaitLoop = nullptr;
};

} // namespace kestrin
