/*
 * Tests the file helpers: ExtractFileExt on names with dots in odd places, and MoveFileNoReplace,
 * which must move a file with its content and mode but never overwrite anything at the target. The
 * move checks live in one helper that runs twice. The first run has both temporary folders on one
 * file system; the second puts the other folder on /dev/shm when that is a separate, writable file
 * system.
 */
#include "platform/Folders.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// Only the name part counts: a dot in a folder name gives no extension, a leading dot makes the
// whole name the extension, and a trailing dot gives ".".
TEST(FoldersTest, ExtractFileExtTakesTheLastDotOfTheNamePart) {
    const struct {
        const char* name;
        const char* ext;
    } cases[] = {
        {"*.csv", ".csv"},       {"*.*", ".*"},           {"/a.b/name", ""}, {".DS_Store", ".DS_Store"},
        {"dir/x.tar.gz", ".gz"}, {"session.LDR", ".LDR"}, {"noext", ""},     {"trailing.", "."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    }
}

/// Moves within one folder tree and into `other`, which may lie on another file system.
void CheckMoveNoReplace(const TTempDir& dir, const TTempDir& other) {
    WriteFile(dir.File("a.csv"), "a\n");
    WriteFile(dir.File("b.csv"), "new b\n");
    WriteFile(other.File("b.csv"), "earlier b\n");
    ::chmod(dir.File("a.csv").c_str(), 0640);

    EXPECT_TRUE(MoveFileNoReplace(dir.File("a.csv"), other.File("a.csv")));
    EXPECT_FALSE(fs::exists(dir.File("a.csv")));
    EXPECT_EQ(ReadFile(other.File("a.csv")), "a\n");
    // The mode 0640 set before the move must arrive with the file, even when the move has to copy
    // it.
    EXPECT_EQ(fs::status(other.File("a.csv")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    EXPECT_FALSE(MoveFileNoReplace(dir.File("b.csv"), other.File("b.csv")));
    EXPECT_EQ(ReadFile(dir.File("b.csv")), "new b\n");
    EXPECT_EQ(ReadFile(other.File("b.csv")), "earlier b\n");

    // Not even a link that leads nowhere is replaced.
    fs::create_symlink(other.File("nothing"), other.File("c.csv"));
    WriteFile(dir.File("c.csv"), "c\n");
    // A dangling symlink at the target counts as taken, and the check after it shows that nothing
    // was written through the link to where it points.
    EXPECT_FALSE(MoveFileNoReplace(dir.File("c.csv"), other.File("c.csv")));
    EXPECT_EQ(ReadFile(dir.File("c.csv")), "c\n");
    EXPECT_FALSE(fs::exists(other.File("nothing")));

    // A missing source, and below it a missing target folder, give false and create nothing.
    EXPECT_FALSE(MoveFileNoReplace(dir.File("missing.csv"), other.File("missing.csv")));
    EXPECT_FALSE(fs::exists(other.File("missing.csv")));
    EXPECT_FALSE(MoveFileNoReplace(dir.File("b.csv"), other.File("no/such/folder/b.csv")));
    EXPECT_EQ(ReadFile(dir.File("b.csv")), "new b\n");
}

TEST(FoldersTest, MoveFileNoReplaceWithinOneFileSystem) {
    TTempDir dir;
    TTempDir other;
    CheckMoveNoReplace(dir, other);
}

TEST(FoldersTest, MoveFileNoReplaceAcrossFileSystemsCopiesIntoANewFile) {
    TTempDir dir;
    struct stat here {};
    struct stat shm {};
    // The test is skipped unless /dev/shm lies on another device than the temporary folder and can
    // be written.
    if (::stat(dir.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    }
    test::TScopedEnv tmp("TMPDIR", "/dev/shm");
    TTempDir other;
    CheckMoveNoReplace(dir, other);
}

} // namespace
} // namespace kestrin
