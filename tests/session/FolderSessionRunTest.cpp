// Folder session runs end to end against the test database: which files are imported and which
// are moved afterwards.

#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "session/DestSetOptions.h"
#include "session/DestTestSupport.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/FolderTestSupport.h"
#include "session/Outputer.h"
#include "session/SessionClassInit.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

// Each test gets a fresh table t with an integer primary key, plus in and done folders under Dir.
// Sessions are written as .ldm files with CRLF lines, loaded through the factory, and run with
// their log going to run.log.
class FolderSessionRunTest : public test::TDestDatabaseTest {
protected:
    void SetUp() override {
        TDestDatabaseTest::SetUp();
        // Registers the session classes that loading a session file and building the executor rely
        // on.
        RegisterSessionClasses();
        Exec("CREATE TABLE " + Table("t") + " (id integer PRIMARY KEY, name text)");
        fs::create_directories(Dir.File("in"));
        fs::create_directories(Dir.File("done"));
    }

    /// Loads a folder session over `dataFolder` that moves converted files into `moveToFolder`.
    std::unique_ptr<TConvertSession> LoadMovingSession(const std::string& dataFolder,
                                                       const std::string& moveToFolder,
                                                       const std::string& moreKeys = {}) {
        const std::string path = Dir.File("folder.ldm");
        // MoveFiles=1 together with MoveToFolder makes the run move files once they convert.
        // moreKeys is inserted before the source keys, so a test can add a key such as
        // Recursive=1.
        WriteFile(path, "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\n"
                        "DataFolder=" +
                            dataFolder + "\r\nFilter=*.csv\r\nMoveFiles=1\r\nMoveToFolder=" + moveToFolder +
                            "\r\n" + moreKeys + "SourceDelimiter=,\r\nSourceHeader=-1\r\nDestSchema=" +
                            Schema + "\r\nDestTable=t\r\nLoadType=0\r\nDestFields=id###|name###\r\n");
        return SessionFactory.LoadConvertSession(path);
    }
    std::unique_ptr<TConvertSession> LoadMovingSession() {
        return LoadMovingSession(Dir.File("in"), Dir.File("done"));
    }

    void Run(TConvertSession& session) {
        auto executor = SessionFactory.NewExecutor();
        // The outputer writes its lines to run.log, which later tests read to check the file
        // totals and failures.
        auto outputer = SessionFactory.NewOutputer(session.SessionFileName, Dir.File("run.log"));
        executor->SetSession(session);
        executor->SetOutputer(*outputer);
        // The run as a whole must report success even when single files fail, as the later tests
        // expect.
        ASSERT_TRUE(executor->Execute());
    }

    TFerroltSessionObjectFactory SessionFactory;
};

TEST_F(FolderSessionRunTest, OnlyFilesThatConvertedWithoutErrorAreMoved) {
    WriteFile(Dir.File("in/a.csv"), "id,name\n1,a\n2,b\n");
    WriteFile(Dir.File("in/b.csv"), "id,name\n3,c\n");
    WriteFile(Dir.File("in/c.csv"), "id,name\n4,d\n4,duplicate\n");
    WriteFile(Dir.File("in/d.csv"), "id,name\n5,e\n");
    auto session = LoadMovingSession();
    // The folder is scanned when the session loads, so four items are counted here, before b.csv
    // is removed.
    ASSERT_EQ(session->ItemCount(), 4);
    // b.csv vanishes after the scan, so the run must cope with a missing item and move nothing for
    // it.
    fs::remove(Dir.File("in/b.csv")); // gone between the scan and the run

    Run(*session);
    // a.csv gives two rows, d.csv one, and c.csv one. The second row of c.csv repeats id 4, breaks
    // the primary key and is rejected, which keeps c.csv in the in folder.
    EXPECT_EQ(Count("t"), 4);
    EXPECT_TRUE(fs::exists(Dir.File("done/a.csv")));
    EXPECT_TRUE(fs::exists(Dir.File("done/d.csv")));
    EXPECT_FALSE(fs::exists(Dir.File("in/a.csv")));
    EXPECT_TRUE(fs::exists(Dir.File("in/c.csv"))) << "a file with a rejected row stays";
    EXPECT_FALSE(fs::exists(Dir.File("done/c.csv")));
    EXPECT_FALSE(fs::exists(Dir.File("done/b.csv")));
}

TEST_F(FolderSessionRunTest, HandWrittenSessionWithRelativeFolders) {
    WriteFile(Dir.File("in/a.csv"), "id,name\n1,a\n2,b\n");
    WriteFile(Dir.File("in/b.csv"), "id,name\n3,c\n");
    // Dir becomes the current folder, so the relative "in" and "done" in the session resolve below
    // it; the old folder is restored when the test ends.
    test::TScopedCurrentFolder current(Dir.Path());
    auto session = LoadMovingSession("in", "done");
    ASSERT_EQ(session->ItemCount(), 2);
    Run(*session);
    EXPECT_EQ(Count("t"), 3);
    // The moved file keeps its content unchanged.
    EXPECT_EQ(test::ReadFile(Dir.File("done/a.csv")), "id,name\n1,a\n2,b\n");
    EXPECT_TRUE(fs::exists(Dir.File("done/b.csv")));
    EXPECT_FALSE(fs::exists(Dir.File("in/a.csv")));
}

TEST_F(FolderSessionRunTest, UnreadableFirstFileFailsAloneAndTheOthersImport) {
    // A dangling link is scanned as an item but cannot be opened, so it plays the unreadable first
    // file.
    fs::create_symlink(Dir.File("gone.csv"), Dir.File("in/a.csv")); // stands in for a file nobody may read
    WriteFile(Dir.File("in/b.csv"), "id,name\n1,a\n2,b\n");
    WriteFile(Dir.File("in/c.csv"), "id,name\n3,c\n");
    auto session = LoadMovingSession();
    ASSERT_EQ(session->ItemCount(), 3);
    Run(*session);
    // Only b.csv and c.csv import, giving three rows. The log counts three files with one failed,
    // and the link stays where it was.
    EXPECT_EQ(Count("t"), 3);
    const auto log = test::LogLines(Dir.File("run.log"));
    const auto has = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    EXPECT_TRUE(has("Total 3 files"));
    EXPECT_TRUE(has("Failed (partly) 1 files"));
    EXPECT_TRUE(fs::is_symlink(Dir.File("in/a.csv")));
    EXPECT_TRUE(fs::exists(Dir.File("done/b.csv")));
    EXPECT_TRUE(fs::exists(Dir.File("done/c.csv")));
}

TEST_F(FolderSessionRunTest, SameNamesFromTwoSubfoldersAreNeverMovedOverEachOther) {
    fs::create_directories(Dir.File("in/s1"));
    fs::create_directories(Dir.File("in/s2"));
    WriteFile(Dir.File("in/s1/x.csv"), "id,name\n1,first\n");
    WriteFile(Dir.File("in/s2/x.csv"), "id,name\n2,second\n");
    // Recursive=1 makes the scan descend into s1 and s2, each holding a file named x.csv.
    auto session = LoadMovingSession(Dir.File("in"), Dir.File("done"), "Recursive=1\r\n");
    ASSERT_EQ(session->ItemCount(), 2);
    Run(*session);
    EXPECT_EQ(Count("t"), 2);
    // s1/x.csv is moved first, so done/x.csv already exists when s2/x.csv finishes. That second
    // move is refused and the file stays, although its row was imported.
    EXPECT_EQ(test::ReadFile(Dir.File("done/x.csv")), "id,name\n1,first\n");
    EXPECT_FALSE(fs::exists(Dir.File("in/s1/x.csv")));
    EXPECT_EQ(test::ReadFile(Dir.File("in/s2/x.csv")), "id,name\n2,second\n") << "refused, left in place";
}

TEST_F(FolderSessionRunTest, FilesOfARunThatImportsNothingStay) {
    WriteFile(Dir.File("in/a.csv"), "id,name\n1,a\n");
    auto session = LoadMovingSession();
    // The structure-only mode runs no record loop: the file was not imported.
    dynamic_cast<TTableDestOptions&>(session->DestSetOptions().DestOptions()).ImportMode() = "Struct Only";
    Run(*session);
    EXPECT_EQ(Count("t"), 0);
    EXPECT_TRUE(fs::exists(Dir.File("in/a.csv")));
    EXPECT_FALSE(fs::exists(Dir.File("done/a.csv")));
}

} // namespace
} // namespace kestrin
