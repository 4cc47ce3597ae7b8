// Downloads from the local HTTP and HTTPS test server.

#include "textsource/FileDownloader.h"

#include "app/Errors.h"
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrin {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;
using ::testing::HasSubstr;

// The body the tests expect from /hello.csv, and also from /redirect and the HTTPS redirect; its
// size is the total, last position and final value a download with a length must report.
const std::string Hello = "id,name\r\n1,alpha\r\n2,beta\r\n";
// The body expected from /chunked, which comes without a length, so progress is simulated on a
// scale of 100.
const std::string Chunked = "id,name\r\n1,alpha\r\n2,beta\r\n3,gamma\r\n4,delta\r\n";

/// Everything a download reported, in order.
struct TRecordedMonitor {
    // Each field records one kind of callback: the int fields count calls, and each vector keeps
    // the reported values in call order.
    int Starts = 0;
    std::vector<std::int64_t> Totals;
    std::vector<std::int64_t> Positions;
    std::vector<std::int64_t> Finals;
    std::vector<std::string> Statuses;
    int MessagePumps = 0;
    // An optional hook run inside every message-pump callback, so a test can act in the middle of
    // a transfer, for example by calling Stop.
    std::function<void()> OnPump;
    // Resets every record but leaves OnPump alone, so one fixture can record several downloads in
    // a row, as the failure loop does.
    void Clear() {
        Starts = MessagePumps = 0;
        Totals.clear();
        Positions.clear();
        Finals.clear();
        Statuses.clear();
    }
    // The callbacks capture this, so the struct must stay where it is while the downloader holds a
    // pointer to Monitor; the fixture keeps it as a member for that reason.
    TDownloadMonitor Monitor{[this] { ++Starts; },
                             [this](std::int64_t n) { Totals.push_back(n); },
                             [this](std::int64_t n) { Positions.push_back(n); },
                             [this](std::int64_t n) { Finals.push_back(n); },
                             [this](const std::string& s) { Statuses.push_back(s); },
                             [this] {
                                 ++MessagePumps;
                                 if (OnPump) {
                                     OnPump();
                                 }
                             }};
};

// Lists the bare names of a folder's entries in directory-iterator order, which is unspecified;
// the tests compare only with zero or one name, so that order never matters.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class FileDownloaderTest : public ::testing::Test {
protected:
    // Members are built in declaration order, and Target is built from Dir, so Dir must stay
    // declared before Target.
    test::THttpTestServer Server = test::HttpTestServer();
    TTempDir Dir;
    std::string Target = Dir.File("data.csv");
    TRecordedMonitor Recorded;
    TFileDownloader Downloader;

    // Every test starts with the recording monitor attached and the test server's CA trusted;
    // tests that need something else change it after this.
    void SetUp() override {
        Downloader.SetProgressMonitor(&Recorded.Monitor);
        Downloader.SetCaFile(Server.CaFile);
    }
};

TEST_F(FileDownloaderTest, PlainGetWithLengthReportsBytesAndLeavesOnlyTheTarget) {
    Downloader.Download(Server.Url("/hello.csv"), Target);
    EXPECT_EQ(ReadFile(Target), Hello);
    EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"data.csv"});
    EXPECT_EQ(Recorded.Starts, 1);
    EXPECT_EQ(Recorded.Totals, std::vector<std::int64_t>{std::int64_t(Hello.size())});
    ASSERT_FALSE(Recorded.Positions.empty());
    EXPECT_EQ(Recorded.Positions.back(), std::int64_t(Hello.size()));
    EXPECT_EQ(Recorded.Finals, std::vector<std::int64_t>{std::int64_t(Hello.size())});
    EXPECT_EQ(Recorded.Statuses, std::vector<std::string>{"Download Complete."});
    // One message pump per reported position.
    EXPECT_EQ(Recorded.MessagePumps, int(Recorded.Positions.size()));
}

TEST_F(FileDownloaderTest, RedirectIsFollowedAndReplacesAnExistingTarget) {
    WriteFile(Target, "old content that is longer than the new one\n");
    Downloader.Download(Server.Url("/redirect"), Target);
    EXPECT_EQ(ReadFile(Target), Hello);
    EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"data.csv"});
}

TEST_F(FileDownloaderTest, SendsTheUserAgent) {
    Downloader.Download(Server.Url("/useragent"), Target);
    // The server trims the leading TAB as header whitespace.
    EXPECT_EQ(ReadFile(Target), "'" + std::string(TFileDownloader::UserAgent + 1) + "'");
    EXPECT_EQ(TFileDownloader::UserAgent[0], '\t');
}

// Without a length the position is simulated: +5 per piece, back to 80 once above 90.
TEST_F(FileDownloaderTest, ChunkedBodyShowsSimulatedProgressAndCompletes) {
    Downloader.Download(Server.Url("/chunked"), Target);
    EXPECT_EQ(ReadFile(Target), Chunked);
    // With no length, the total reported is 100 and positions count on that scale.
    EXPECT_EQ(Recorded.Totals, std::vector<std::int64_t>{100});
    ASSERT_FALSE(Recorded.Positions.empty());
    EXPECT_EQ(Recorded.Positions[0], 5);
    EXPECT_EQ(Recorded.Finals, std::vector<std::int64_t>{100});
    EXPECT_EQ(Recorded.Statuses, std::vector<std::string>{"Download Complete."});
}

TEST_F(FileDownloaderTest, SimulatedPositionCyclesBetween85And95) {
    // The slow body arrives in about 200 pieces; stop after enough of them to see the cycle.
    Recorded.OnPump = [this] {
        if (Recorded.Positions.size() == 25) {
            Downloader.Stop();
        }
    };
    EXPECT_THROW(Downloader.Download(Server.Url("/slow"), Target), EAbort);
    std::vector<std::int64_t> expected;
    for (int p = 5; p <= 95; p += 5) {
        expected.push_back(p);
    }
    for (int p : {85, 90, 95, 85, 90, 95}) {
        expected.push_back(p);
    }
    expected.push_back(0); // the stop
    EXPECT_EQ(Recorded.Positions, expected);
}

TEST_F(FileDownloaderTest, StopLeavesTheTargetAsItWasAndSaysStopped) {
    WriteFile(Target, "kept");
    // Stopping at the very first pump ends the transfer before anything can replace the existing
    // target.
    Recorded.OnPump = [this] { Downloader.Stop(); };
    EXPECT_THROW(Downloader.Download(Server.Url("/slow"), Target), EAbort);
    EXPECT_EQ(ReadFile(Target), "kept");
    EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"data.csv"});
    EXPECT_EQ(Recorded.Statuses, std::vector<std::string>{"Download Stopped."});
    EXPECT_EQ(Recorded.Positions.back(), 0);
    // The downloader is usable again afterwards.
    Recorded.OnPump = nullptr;
    Downloader.Download(Server.Url("/hello.csv"), Target);
    EXPECT_EQ(ReadFile(Target), Hello);
}

TEST_F(FileDownloaderTest, LargeBodyProgressRisesToTheContentLength) {
    Downloader.Download(Server.Url("/large"), Target);
    const std::int64_t size = 1000000;
    EXPECT_EQ(std::int64_t(std::filesystem::file_size(Target)), size);
    EXPECT_EQ(Recorded.Totals, std::vector<std::int64_t>{size});
    ASSERT_GT(Recorded.Positions.size(), 2u);
    // Positions never go down, and the first one is already below the full size, so progress came
    // in more than one step.
    EXPECT_TRUE(std::is_sorted(Recorded.Positions.begin(), Recorded.Positions.end()));
    EXPECT_LT(Recorded.Positions.front(), size);
    EXPECT_EQ(Recorded.Positions.back(), size);
    EXPECT_EQ(Recorded.Finals, std::vector<std::int64_t>{size});
}

TEST_F(FileDownloaderTest, HttpsIsVerifiedAgainstTheGivenCa) {
    Downloader.Download(Server.TlsUrl("/redirect"), Target);
    EXPECT_EQ(ReadFile(Target), Hello);
    EXPECT_EQ(Recorded.Statuses, std::vector<std::string>{"Download Complete."});
}

// Every failure: "Download Failed." with position 0, the reason in the error, the target untouched.
TEST_F(FileDownloaderTest, FailuresKeepTheTargetAndSayWhy) {
    // Setting TrustTestCa to false clears the CA file, so the test server's certificate must fail
    // verification.
    struct TCase {
        std::string Url;
        std::string Reason;
        bool TrustTestCa = true;
    };
    const std::vector<TCase> cases{
        {Server.Url("/missing.csv"), "HTTP/1.1 404 Not Found"},
        {Server.TlsUrl("/missing.csv"), "HTTP/1.1 404 Not Found"},
        {Server.TlsUrl("/hello.csv"), "certificate", false},
        {Server.Url("/redirect-loop"), "redirect"},
        {"file:///etc/hostname", "file"},
        {"http://127.0.0.1:1/hello.csv", "127.0.0.1"},
        // Cut off mid-body: the part that came is not kept as if it were the file.
        {Server.Url("/cut-short"), "transfer closed with 234 bytes remaining"},
        {Server.Url("/cut-chunked"), "transfer closed with outstanding read data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        // Each case runs twice, once with no target and once with an existing one, to show that a
        // failure neither creates the file nor alters it.
        for (const bool existing : {false, true}) {
            std::filesystem::remove(Target);
            if (existing) {
                WriteFile(Target, "kept");
            }
            Recorded.Clear();
            // The CA is set again on every pass because the certificate case clears it.
            Downloader.SetCaFile(c.TrustTestCa ? Server.CaFile : "");
            try {
                Downloader.Download(c.Url, Target);
                ADD_FAILURE() << "no error";
            } catch (const EDownloadError& e) {
                EXPECT_THAT(e.what(), HasSubstr(c.Reason));
            }
            EXPECT_EQ(Recorded.Statuses, std::vector<std::string>{"Download Failed."});
            ASSERT_FALSE(Recorded.Positions.empty());
            EXPECT_EQ(Recorded.Positions.back(), 0);
            if (existing) {
                EXPECT_EQ(ReadFile(Target), "kept");
                EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"data.csv"});
            } else {
                // No partial or temporary file is left behind either.
                EXPECT_TRUE(FilesIn(Dir.Path()).empty());
            }
        }
    }
}

TEST_F(FileDownloaderTest, UnwritableTargetFolderFailsBeforeAnyTransfer) {
    try {
        Downloader.Download(Server.Url("/hello.csv"), Dir.File("no/such/folder/data.csv"));
        ADD_FAILURE() << "no error";
    } catch (const EDownloadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Cannot create file"));
    }
    EXPECT_EQ(Recorded.Statuses, std::vector<std::string>{"Download Failed."});
    // No total was reported, which shows the failure happened before any transfer began.
    EXPECT_TRUE(Recorded.Totals.empty());
}

TEST_F(FileDownloaderTest, AServerThatNeverAnswersEndsInAnError) {
    // A listening socket that nobody serves: the connection is made, no byte ever comes.
    const test::TSilentServer silent;
    const std::string url = silent.Url("/data.csv");

    WriteFile(Target, "kept");
    // These limits are what turn the never-answering connection into an error mentioning "too
    // slow" within the test's run.
    Downloader.SetLimits(30, 1, 1);
    try {
        Downloader.Download(url, Target);
        ADD_FAILURE() << "no error";
    } catch (const EDownloadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("too slow"));
    }
    EXPECT_EQ(Recorded.Statuses, std::vector<std::string>{"Download Failed."});
    EXPECT_EQ(ReadFile(Target), "kept");
}

TEST_F(FileDownloaderTest, SilentWithoutMonitor) {
    // With no monitor, a success still writes the file, and a failure still throws and leaves the
    // earlier content in place.
    Downloader.SetProgressMonitor(nullptr);
    Downloader.Download(Server.Url("/chunked"), Target);
    EXPECT_EQ(ReadFile(Target), Chunked);
    EXPECT_THROW(Downloader.Download(Server.Url("/missing.csv"), Target), EDownloadError);
    EXPECT_EQ(ReadFile(Target), Chunked);
}

} // namespace
} // namespace kestrin
