#pragma once
// Fetching a source file over HTTP or HTTPS into a local file.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace kestrin {

/// A download that failed; the message says why (the server's status line, or the transfer error).
class EDownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Where a download reports its progress. Every hook is optional, so a silent monitor is an empty
/// one; the window binds its progress bar and labels here.
struct TDownloadMonitor {
    /// Work starts: the monitor resets itself.
    std::function<void()> Start;
    /// The maximum: the content length when the server announced it, otherwise 100.
    std::function<void(std::int64_t)> SetTotal;
    /// Bytes received so far, or a simulated position (5..95) when the length is unknown.
    std::function<void(std::int64_t)> SetProgress;
    /// The work finished at this position.
    std::function<void(std::int64_t)> SetFinal;
    std::function<void(const std::string&)> ShowStatus;
    /// Called after every received piece so a window can process its events (and press Stop).
    std::function<void()> ProcessMessages;
};

/// Downloads one URL at a time with libcurl. The target is replaced only once the whole body has
/// arrived: the body goes to a temporary file next to it, which is renamed over the target, so a
/// failed or stopped download leaves the target as it was. Certificates are always verified.
class TFileDownloader {
public:
    /// The User-Agent request header (the leading TAB is part of it).
    static const char* const UserAgent;

    TFileDownloader();
    ~TFileDownloader();
    TFileDownloader(const TFileDownloader&) = delete;
    TFileDownloader& operator=(const TFileDownloader&) = delete;

    /// The monitor is borrowed; nullptr reports nothing.
    void SetProgressMonitor(TDownloadMonitor* monitor) { FMonitor = monitor; }
    /// A file of CA certificates to trust instead of the system's store (empty: the system's).
    void SetCaFile(const std::string& path) { FCaFile = path; }

    /// Limits that end a download whose server stops answering (0 switches one off): seconds to
    /// connect (TLS included), and a transfer slower than `lowSpeedLimit` bytes per second for
    /// `lowSpeedTime` seconds. A new downloader takes them from the download settings.
    void SetLimits(long connectTimeout, long lowSpeedLimit, long lowSpeedTime) {
        FConnectTimeout = connectTimeout;
        FLowSpeedLimit = lowSpeedLimit;
        FLowSpeedTime = lowSpeedTime;
    }

    /// GETs url into target. Throws EDownloadError on failure and EAbort after Stop.
    void Download(const std::string& url, const std::string& target);
    /// Ends the running download; it reports "Download Stopped.".
    void Stop() { FStopRequested = true; }

private:
    struct TCurlDeleter {
        void operator()(void* handle) const;
    };
    class TTransfer;
    friend class TTransfer;

    std::unique_ptr<void, TCurlDeleter> FHttp;
    std::string FCaFile;
    long FConnectTimeout;
    long FLowSpeedLimit;
    long FLowSpeedTime;
    TDownloadMonitor* FMonitor = nullptr;
    /// -1 while the length is unknown (chunked, or no Content-Length).
    std::int64_t FContentLength = -1;
    std::int32_t FSimulatedPosition = 0;
    std::atomic<bool> FStopRequested{false};

    void TransferStart(std::int64_t announcedLength, bool chunked);
    void PieceReceived(std::int64_t receivedSoFar);
    void Fail(const std::string& message);
};

} // namespace kestrin
