// A folder session run end to end against the test database: which files are moved afterwards.

#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "session/DestTestSupport.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/Outputer.h"
#include "session/SessionClassInit.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

class FolderSessionRunTest : public test::TDestDatabaseTest {
protected:
    void SetUp() override {
        TDestDatabaseTest::SetUp();
        RegisterSessionClasses();
        Exec("CREATE TABLE " + Table("t") + " (id integer PRIMARY KEY, name text)");
        fs::create_directories(Dir.File("in"));
        fs::create_directories(Dir.File("done"));
    }

    /// Loads a folder session over "in" that moves converted files into "done".
    std::unique_ptr<TConvertSession> LoadMovingSession() {
        const std::string path = Dir.File("folder.ldm");
        WriteFile(path, "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\n"
                        "DataFolder=" +
                            Dir.File("in") +
                            "\r\nFilter=*.csv\r\nMoveFiles=1\r\nMoveToFolder=" + Dir.File("done") +
                            "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
                            "\r\nDestTable=t\r\nLoadType=0\r\nDestFields=id###|name###\r\n");
        return SessionFactory.LoadConvertSession(path);
    }

    void Run(TConvertSession& session) {
        auto executor = SessionFactory.NewExecutor();
        auto outputer = SessionFactory.NewOutputer(session.SessionFileName, Dir.File("run.log"));
        executor->SetSession(session);
        executor->SetOutputer(*outputer);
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
    ASSERT_EQ(session->ItemCount(), 4);
    fs::remove(Dir.File("in/b.csv")); // gone between the scan and the run

    Run(*session);
    EXPECT_EQ(Count("t"), 4);
    EXPECT_TRUE(fs::exists(Dir.File("done/a.csv")));
    EXPECT_TRUE(fs::exists(Dir.File("done/d.csv")));
    EXPECT_FALSE(fs::exists(Dir.File("in/a.csv")));
    EXPECT_TRUE(fs::exists(Dir.File("in/c.csv"))) << "a file with a rejected row stays";
    EXPECT_FALSE(fs::exists(Dir.File("done/c.csv")));
    EXPECT_FALSE(fs::exists(Dir.File("done/b.csv")));
}

} // namespace
} // namespace kestrin
