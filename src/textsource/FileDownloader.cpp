/*
 * Downloads one URL into a local file through a single reused libcurl handle. Download sets the
 * handle up on each call and passes a local TTransfer to curl's header, body and progress
 * callbacks. The body goes into a hidden temporary file beside the target, which Commit syncs and
 * renames over the target only after success. On every other path the TTransfer destructor deletes
 * that file. Progress reaches the optional monitor through TransferStart and PieceReceived, and
 * the callbacks check the atomic stop flag.
 */
#include "textsource/FileDownloader.h"

#include "app/Errors.h"
#include "app/Settings.h"
#include "platform/TextConv.h"

#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {

const char* const TFileDownloader::UserAgent =
    "\tMozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0";

namespace {

constexpr long MaxRedirects = 15;

// curl_global_init must run once per process before any handle exists; call_once keeps that true
// when downloaders are built on several threads.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

// "data/a.csv" gives "data", "/a.csv" gives "/", and a bare "a.csv" gives ".", so a folder can
// always be joined with "/".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Only the text is lowered, so the prefix must be passed in lowercase.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && AsciiLower(text.substr(0, prefix.size())) == prefix;
}

} // namespace

void TFileDownloader::TCurlDeleter::operator()(void* handle) const {
    curl_easy_cleanup(static_cast<CURL*>(handle));
}

/// One GET: the temporary file the body goes to and what the response headers said.
class TFileDownloader::TTransfer {
public:
    TTransfer(TFileDownloader& owner, std::string target) : FOwner(owner), FTarget(std::move(target)) {}

    // Closes the file if Commit has not, and deletes the temporary file unless Commit renamed it,
    // so a failed or stopped download leaves no partial file.
    ~TTransfer() {
        if (FFd >= 0) {
            ::close(FFd);
        }
        if (!FTempPath.empty()) {
            ::unlink(FTempPath.c_str());
        }
    }

    TTransfer(const TTransfer&) = delete;
    TTransfer& operator=(const TTransfer&) = delete;

    /// Creates the temporary file beside the target (permissions from the umask, or the target's).
    void CreateTempFile() {
        const std::string folder = FolderOf(FTarget);
        const std::string base =
            FTarget.substr(FTarget.rfind('/') == std::string::npos ? 0 : FTarget.rfind('/') + 1);
        std::random_device random;
        // O_EXCL refuses an existing name, so a collision retries with a new random number, at
        // most 20 times; any other open error ends the loop and is reported with its errno.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const std::string candidate =
                folder + "/." + base + "." + std::to_string(random() % 1000000000u) + ".part";
            FFd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FFd >= 0) {
                FTempPath = candidate;
                struct stat st {};
                // An existing target's permission bits are copied so the replacement keeps them;
                // otherwise 0666 reduced by the umask stays.
                if (::stat(FTarget.c_str(), &st) == 0) {
                    ::fchmod(FFd, st.st_mode & 07777);
                }
                return;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        throw EDownloadError("Cannot create file \"" + FTarget + "\". " + ErrnoText(errno));
    }

    /// Flushes the body to disk and puts it in place of the target.
    void Commit() {
        // errno is saved after fsync because close may overwrite it; when fsync worked, the
        // reported error is close's.
        const bool synced = ::fsync(FFd) == 0;
        const int syncErr = errno;
        const bool closed = ::close(FFd) == 0;
        FFd = -1;
        if (!synced || !closed) {
            throw EDownloadError("Cannot write file \"" + FTarget + "\". " +
                                 ErrnoText(synced ? errno : syncErr));
        }
        // The temporary file is in the target's folder, so the rename replaces the target in one
        // step.
        if (::rename(FTempPath.c_str(), FTarget.c_str()) != 0) {
            throw EDownloadError("Cannot create file \"" + FTarget + "\". " + ErrnoText(errno));
        }
        // Cleared so the destructor does not unlink the file now at the target path.
        FTempPath.clear();
    }

    // Called once per header line of every response, redirects included; returning anything but
    // size*count would make curl abort, so every line is accepted.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto& t = *static_cast<TTransfer*>(self);
        const std::string line = Trim(std::string(data, size * count));
        if (StartsWithNoCase(line, "http/")) {
            // A new response (after a redirect): forget the headers of the one before.
            t.FStatusLine = line;
            t.FChunked = false;
        } else if (StartsWithNoCase(line, "transfer-encoding:") &&
                   AsciiLower(line).find("chunked") != std::string::npos) {
            t.FChunked = true;
        }
        return size * count;
    }

    // Returning 0 instead of size*count makes curl end the transfer with a write error; that is
    // how Stop and a failed write leave curl_easy_perform. The first piece calls Start, since the
    // final response's headers are complete by then.
    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto& t = *static_cast<TTransfer*>(self);
        if (t.FOwner.FStopRequested) {
            return 0;
        }
        if (!t.FStarted) {
            t.Start();
        }
        const char* p = data;
        size_t left = size * count;
        // write may store only part of the piece, so the loop continues from where it stopped;
        // EINTR retries, and a 0 return counts as EIO so the loop cannot spin.
        while (left > 0) {
            const ssize_t n = ::write(t.FFd, p, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                t.FWriteErrno = n < 0 ? errno : EIO;
                return 0;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        t.FReceived += static_cast<std::int64_t>(size * count);
        t.FOwner.PieceReceived(t.FReceived);
        return size * count;
    }

    // Enabled by CURLOPT_NOPROGRESS 0; a nonzero return aborts, so Stop also ends a transfer that
    // is waiting and gets no body calls.
    static int OnTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<TTransfer*>(self)->FOwner.FStopRequested ? 1 : 0;
    }

    /// The headers of the final response are in: tell the owner whether the length is known.
    void Start() {
        FStarted = true;
        curl_off_t length = -1;
        curl_easy_getinfo(static_cast<CURL*>(FOwner.FHttp.get()), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                          &length);
        FOwner.TransferStart(length, FChunked);
    }

    TFileDownloader& FOwner;
    std::string FTarget;
    std::string FTempPath;
    int FFd = -1;
    std::string FStatusLine;
    bool FChunked = false;
    bool FStarted = false;
    std::int64_t FReceived = 0;
    /// errno of a failed write of the body; 0 while writing works.
    int FWriteErrno = 0;
    char FErrorBuffer[CURL_ERROR_SIZE] = {};
};

TFileDownloader::TFileDownloader()
    : FConnectTimeout(static_cast<long>(TDownloadSettings::ConnectTimeout)),
      FLowSpeedLimit(static_cast<long>(TDownloadSettings::LowSpeedLimit)),
      FLowSpeedTime(static_cast<long>(TDownloadSettings::LowSpeedTime)) {
    InitCurlOnce();
    FHttp.reset(curl_easy_init());
    if (!FHttp) {
        throw EDownloadError("Cannot create the HTTP client");
    }
}

TFileDownloader::~TFileDownloader() = default;

void TFileDownloader::TransferStart(std::int64_t announcedLength, bool chunked) {
    // A chunked body, a length of 0 or curl's -1 all count as unknown, and SetTotal then gets 100.
    FContentLength = !chunked && announcedLength > 0 ? announcedLength : -1;
    if (FMonitor && FMonitor->SetTotal) {
        FMonitor->SetTotal(FContentLength > 0 ? FContentLength : 100);
    }
}

// With a known length the position is the byte count. Otherwise it is simulated in steps of 5: 5,
// 10, ..., 95; then 95 is above 90, drops to 80 and becomes 85, cycling 85, 90, 95 without
// reaching 100.
void TFileDownloader::PieceReceived(std::int64_t receivedSoFar) {
    std::int64_t position = receivedSoFar;
    if (FContentLength <= 0) {
        if (FSimulatedPosition > 90) {
            FSimulatedPosition = 80;
        }
        FSimulatedPosition += 5;
        position = FSimulatedPosition;
    }
    if (FMonitor) {
        if (FMonitor->SetProgress) {
            FMonitor->SetProgress(position);
        }
        if (FMonitor->ProcessMessages) {
            FMonitor->ProcessMessages();
        }
    }
}

void TFileDownloader::Fail(const std::string& message) {
    if (FMonitor && FMonitor->SetProgress) {
        FMonitor->SetProgress(0);
    }
    if (FMonitor && FMonitor->ShowStatus) {
        FMonitor->ShowStatus("Download Failed.");
    }
    throw EDownloadError(message);
}

void TFileDownloader::Download(const std::string& url, const std::string& target) {
    // The downloader is reusable, so state left by the previous call is reset first.
    FStopRequested = false;
    FSimulatedPosition = 0;
    FContentLength = -1;
    if (FMonitor && FMonitor->Start) {
        FMonitor->Start();
    }

    TTransfer transfer(*this, target);
    try {
        transfer.CreateTempFile();
    } catch (const EDownloadError& e) {
        Fail(e.what());
    }

    CURL* http = static_cast<CURL*>(FHttp.get());
    // Clears every option of an earlier Download, including callback data that pointed at that
    // call's TTransfer.
    curl_easy_reset(http);
    curl_easy_setopt(http, CURLOPT_URL, url.c_str());
    curl_easy_setopt(http, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(http, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(http, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(http, CURLOPT_MAXREDIRS, MaxRedirects);
    // A session file names the URL: never let it reach local files or other protocols.
    curl_easy_setopt(http, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(http, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An HTTP status of 400 or above makes perform return CURLE_HTTP_RETURNED_ERROR, reported
    // below with the server's status line.
    curl_easy_setopt(http, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(http, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(http, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(http, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(http, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // A server that accepts the connection and then says nothing must not hold the run for ever.
    curl_easy_setopt(http, CURLOPT_CONNECTTIMEOUT, FConnectTimeout);
    if (FLowSpeedLimit > 0 && FLowSpeedTime > 0) {
        curl_easy_setopt(http, CURLOPT_LOW_SPEED_LIMIT, FLowSpeedLimit);
        curl_easy_setopt(http, CURLOPT_LOW_SPEED_TIME, FLowSpeedTime);
    }
    if (!FCaFile.empty()) {
        curl_easy_setopt(http, CURLOPT_CAINFO, FCaFile.c_str());
    }
    curl_easy_setopt(http, CURLOPT_ERRORBUFFER, transfer.FErrorBuffer);
    curl_easy_setopt(http, CURLOPT_HEADERFUNCTION, &TTransfer::OnHeader);
    curl_easy_setopt(http, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(http, CURLOPT_WRITEFUNCTION, &TTransfer::OnBody);
    curl_easy_setopt(http, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(http, CURLOPT_XFERINFOFUNCTION, &TTransfer::OnTransferInfo);
    curl_easy_setopt(http, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(http, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(http);
    // The handle must not keep pointers into this transfer.
    curl_easy_setopt(http, CURLOPT_ERRORBUFFER, nullptr);

    // Checked first: a stop also makes perform fail, and it must end with EAbort rather than a
    // download error.
    if (FStopRequested) {
        if (FMonitor && FMonitor->SetProgress) {
            FMonitor->SetProgress(0);
        }
        if (FMonitor && FMonitor->ShowStatus) {
            FMonitor->ShowStatus("Download Stopped.");
        }
        throw EAbort();
    }
    // A failed write also appears as a curl write error; the saved errno names the real cause.
    if (transfer.FWriteErrno != 0) {
        Fail("Cannot write file \"" + target + "\". " + ErrnoText(transfer.FWriteErrno));
    }
    if (result == CURLE_HTTP_RETURNED_ERROR && !transfer.FStatusLine.empty()) {
        Fail(transfer.FStatusLine);
    }
    if (result != CURLE_OK) {
        Fail(transfer.FErrorBuffer[0] != '\0' ? std::string(transfer.FErrorBuffer)
                                              : curl_easy_strerror(result));
    }
    // With an empty body OnBody never ran, so the monitor gets its total here.
    if (!transfer.FStarted) {
        transfer.Start(); // an empty body
    }
    try {
        transfer.Commit();
    } catch (const EDownloadError& e) {
        Fail(e.what());
    }
    if (FMonitor && FMonitor->SetFinal) {
        FMonitor->SetFinal(FContentLength > 0 ? FContentLength : 100);
    }
    if (FMonitor && FMonitor->ShowStatus) {
        FMonitor->ShowStatus("Download Complete.");
    }
}

} // namespace kestrin
