/*
 * Tests TFolderScanner against real files in temporary folders. Each test sets Folder (with a
 * trailing slash), Mask, IncludeSubFolders and related fields, calls Scan, and compares Files,
 * FileCount and FirstFile with the expected values. ScanOf builds and runs a configured scanner,
 * and Relative strips the folder prefix, so each case reads as a short list of names. Together the
 * cases pin down mask case sensitivity, which entries count as items, result order, symlink loops,
 * skipped session files and the stop flag.
 */
#include "session/FolderScanner.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrin {
namespace {

using test::TTempDir;
using test::WriteFile;

/// The scan's files relative to the scanned folder.
std::vector<std::string> Relative(const TFolderScanner& scanner) {
    std::vector<std::string> names;
    for (const auto& file : scanner.Files) {
        // Each file path starts with Folder, so cutting Folder.size() characters leaves the path
        // below it: "<dir>/" plus "sub1/d.csv" gives "sub1/d.csv". This relies on Scan keeping
        // Folder's exact spelling as the prefix.
        names.push_back(file.substr(scanner.Folder.size()));
    }
    return names;
}

TFolderScanner ScanOf(const TTempDir& dir, const std::string& mask, bool subFolders = false) {
    TFolderScanner scanner;
    // The trailing slash matters because Relative cuts exactly Folder's length; without it every
    // relative name would begin with "/".
    scanner.Folder = dir.Path() + "/";
    scanner.Mask = mask;
    scanner.IncludeSubFolders = subFolders;
    scanner.Scan();
    return scanner;
}

TEST(FolderScannerTest, MaskExtensionIsComparedWithItsLetterCase) {
    TTempDir dir;
    for (const char* name : {"a.csv", "b.CSV", "c.txt", "d.csv.bak", "noext"}) {
        WriteFile(dir.File(name), "x\n");
    }
    // Each case pairs a mask with the files it should take, in name order. "*.CSV" takes only
    // b.CSV, so the extension's letter case counts in a scan. "*.*" also takes the file with no
    // dot, and "*.dat" takes nothing.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"*.csv", {"a.csv"}},
        {"*.CSV", {"b.CSV"}},
        {"*.*", {"a.csv", "b.CSV", "c.txt", "d.csv.bak", "noext"}},
        {"?.txt", {"c.txt"}},
        {"*.dat", {}},
    };
    for (const auto& [mask, expected] : cases) {
        const auto scanner = ScanOf(dir, mask);
        EXPECT_EQ(Relative(scanner), expected) << mask;
        // FileCount must agree with the number of files for every mask, including zero for
        // "*.dat".
        EXPECT_EQ(scanner.FileCount, static_cast<int>(expected.size())) << mask;
    }
}

TEST(FolderScannerTest, DsStoreFilesAreNeverTaken) {
    TTempDir dir;
    WriteFile(dir.File(".DS_Store"), "x");
    // Even a name that only contains ".DS_Store" and matches the mask is left out, as both
    // expected lists show.
    WriteFile(dir.File("old.DS_Store.csv"), "x");
    WriteFile(dir.File("data.csv"), "x");
    EXPECT_EQ(Relative(ScanOf(dir, "*.*")), (std::vector<std::string>{"data.csv"}));
    EXPECT_EQ(Relative(ScanOf(dir, "*.csv")), (std::vector<std::string>{"data.csv"}));
}

TEST(FolderScannerTest, FolderFilesComeBeforeSubfoldersDepthFirstInNameOrder) {
    TTempDir dir;
    for (const char* name :
         {"z.csv", "b.csv", "a.csv", "sub2/c.csv", "sub1/d.csv", "sub1/deep/e.csv", "sub1/f.txt"}) {
        std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
        WriteFile(dir.File(name), "x\n");
    }
    // Files of the folder itself come first in name order (a, b, z, though written z, b, a).
    // Subfolders follow in name order, depth first, so sub1/deep/e.csv comes before sub2/c.csv.
    // sub1/f.txt fails the mask.
    EXPECT_EQ(
        Relative(ScanOf(dir, "*.csv", true)),
        (std::vector<std::string>{"a.csv", "b.csv", "z.csv", "sub1/d.csv", "sub1/deep/e.csv", "sub2/c.csv"}));
    // Without IncludeSubFolders only the top-level files are taken.
    EXPECT_EQ(Relative(ScanOf(dir, "*.csv", false)), (std::vector<std::string>{"a.csv", "b.csv", "z.csv"}));
}

TEST(FolderScannerTest, LinkedFolderLoopIsScannedOnce) {
    TTempDir dir;
    std::filesystem::create_directories(dir.File("sub"));
    WriteFile(dir.File("sub/a.csv"), "x\n");
    // sub/back points back to the scanned folder and makes a cycle; the scan must still end and
    // report sub/a.csv once.
    std::filesystem::create_directory_symlink(dir.Path(), dir.File("sub/back"));
    EXPECT_EQ(Relative(ScanOf(dir, "*.csv", true)), (std::vector<std::string>{"sub/a.csv"}));
}

TEST(FolderScannerTest, EveryEntryButFoldersPipesAndSocketsIsAnItem) {
    TTempDir dir;
    WriteFile(dir.File("a.csv"), "x\n");
    // A dangling symlink still counts as an item, as does the link to a.csv; both appear in the
    // expected list.
    std::filesystem::create_symlink(dir.File("gone.csv"), dir.File("b.csv")); // leads nowhere
    std::filesystem::create_symlink(dir.File("a.csv"), dir.File("c.csv"));
    // The FIFO matches the mask by name but must not be taken, since opening it for reading would
    // wait for a writer.
    ASSERT_EQ(::mkfifo(dir.File("d.csv").c_str(), 0600), 0); // a reader would block on it
    std::filesystem::create_directories(dir.File("e.csv"));
    WriteFile(dir.File("e.csv/f.csv"), "x\n");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.File("g.csv");
    // sun_path has a fixed size, so the path must be shorter than it. The zero-initialised address
    // then supplies the terminating zero after the copy.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // Binding creates g.csv as a socket entry in the folder; closing the descriptor leaves that
    // entry in place.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(sock);

    // The directory e.csv matches the mask by name but is not an item; with subfolders on, its
    // file f.csv is scanned instead.
    EXPECT_EQ(Relative(ScanOf(dir, "*.csv")), (std::vector<std::string>{"a.csv", "b.csv", "c.csv"}));
    EXPECT_EQ(Relative(ScanOf(dir, "*.csv", true)),
              (std::vector<std::string>{"a.csv", "b.csv", "c.csv", "e.csv/f.csv"}));
}

TEST(FolderScannerTest, FirstFileIsTheFirstNonEmptyTakenFile) {
    TTempDir dir;
    WriteFile(dir.File("a.csv"), "");
    WriteFile(dir.File("b.txt"), "not taken\n");
    WriteFile(dir.File("c.csv"), "x\n");
    WriteFile(dir.File("d.csv"), "y\n");
    // a.csv, c.csv and d.csv match the mask. a.csv is empty, so FirstFile moves on to c.csv, yet
    // the empty file still counts toward FileCount.
    auto scanner = ScanOf(dir, "*.csv");
    EXPECT_EQ(scanner.FileCount, 3) << "the empty file is still an item";
    EXPECT_EQ(scanner.FirstFile, dir.File("c.csv"));

    // The scanner is cleared before it is reused for a second Scan, with empty first files now
    // allowed.
    scanner.Clear();
    scanner.AllowEmptyFirstFile = true;
    scanner.Scan();
    EXPECT_EQ(scanner.FirstFile, dir.File("a.csv"));

    TTempDir empties;
    WriteFile(empties.File("a.csv"), "");
    const auto none = ScanOf(empties, "*.csv");
    EXPECT_EQ(none.FileCount, 1);
    // When every taken file is empty and empty first files are not allowed, FirstFile stays an
    // empty string.
    EXPECT_EQ(none.FirstFile, "");
}

// The session's own files are no data: the files it names, and the bad-row file a run wrote next
// to any file of the folder (a bad-row file whose source has gone is data again).
TEST(FolderScannerTest, OwnSessionLogAndBadRowFilesAreSkipped) {
    TTempDir dir;
    for (const char* name : {"a.csv", "a_bad.txt", "b.txt", "b_bad.csv", "c.dat", "c_bad.txt", "gone_bad.txt",
                             "run.log", "s.ldm", "x_bad.csv"}) {
        WriteFile(dir.File(name), "x\n");
    }
    TFolderScanner scanner;
    scanner.Folder = dir.Path() + "/";
    scanner.Mask = "*.*";
    // run.log is listed with "/./" in its path and is still skipped, so a skip entry matches an
    // equivalent spelling, not only the exact string. The empty entry must not exclude any file.
    scanner.SkipFiles = {dir.File("s.ldm"), dir.Path() + "/./run.log", ""};
    scanner.Scan();
    // a_bad.txt, b_bad.csv and c_bad.txt are dropped because a.csv, b.txt and c.dat sit beside
    // them. gone_bad.txt and x_bad.csv have no source file and stay. s.ldm and run.log are dropped
    // through SkipFiles.
    EXPECT_EQ(Relative(scanner),
              (std::vector<std::string>{"a.csv", "b.txt", "c.dat", "gone_bad.txt", "x_bad.csv"}));
    EXPECT_EQ(scanner.FileCount, 5);
    // BadRowFileName appends "_bad" to the stem and chooses the extension itself: "o.xlsx" gives
    // "o_bad.csv", and a name without an extension gives "noext_bad.txt".
    EXPECT_EQ(TFolderScanner::BadRowFileName("o.xlsx"), "o_bad.csv");
    EXPECT_EQ(TFolderScanner::BadRowFileName("noext"), "noext_bad.txt");
}

TEST(FolderScannerTest, MissingFolderHasNoFiles) {
    TFolderScanner scanner;
    // A folder that does not exist yields an empty result rather than an error, even with
    // subfolders requested.
    scanner.Folder = "/nonexistent/kestrin-folder/";
    scanner.Mask = "*.*";
    scanner.IncludeSubFolders = true;
    scanner.Scan();
    EXPECT_EQ(scanner.FileCount, 0);
    EXPECT_TRUE(scanner.Files.empty());
}

TEST(FolderScannerTest, MaskMatching) {
    // MatchesMask on its own ignores letter case. "*" may span dots, the mask must reach the end
    // of the name, and "?" stands for exactly one character.
    EXPECT_TRUE(TFolderScanner::MatchesMask("Data_2024.CSV", "data*.csv"));
    EXPECT_TRUE(TFolderScanner::MatchesMask("a.b.c", "*.c"));
    EXPECT_FALSE(TFolderScanner::MatchesMask("a.csvx", "*.csv"));
    EXPECT_FALSE(TFolderScanner::MatchesMask("ab.csv", "?.csv"));
}

TEST(FolderScannerTest, ASetStopFlagEndsTheScanBeforeTheNextFolder) {
    TTempDir dir;
    WriteFile(dir.File("a.csv"), "x\n");
    std::filesystem::create_directories(dir.File("sub"));
    WriteFile(dir.File("sub/b.csv"), "x\n");
    // The flag is set before Scan starts, so not even a.csv in the top folder is taken. Clearing
    // the flag and scanning again finds both files.
    std::atomic<bool> stop{true};
    TFolderScanner scanner;
    scanner.Folder = dir.Path() + "/";
    scanner.Mask = "*.csv";
    scanner.IncludeSubFolders = true;
    scanner.StopFlag = &stop;
    scanner.Scan();
    EXPECT_EQ(scanner.FileCount, 0);
    stop = false;
    scanner.Scan();
    EXPECT_EQ(Relative(scanner), (std::vector<std::string>{"a.csv", "sub/b.csv"}));
}

} // namespace
} // namespace kestrin
