// The session as the executor, the wizard and the saver see it: saving with its backup and the
// recently used list, loading, comparing, describing, and the session kept for error reports of
// the window run.

#include "app/DebugHelper.h"
#include "app/ErrorReport.h"
#include "app/Ferrolt.h"
#include "app/Kestrin.h"
#include "platform/CommandLine.h"
#include "platform/UserStore.h"
#include "session/ConvertOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "session/DestTestSupport.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/MruList.h"
#include "session/Outputer.h"
#include "session/SessionClassInit.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

class ConvertSessionTest : public test::TDestDatabaseTest {
protected:
    // The base SetUp runs first because Exec, Table and Dir come from it; the session classes are
    // registered before any session file is loaded by name.
    void SetUp() override {
        TDestDatabaseTest::SetUp();
        RegisterSessionClasses();
        // Table t has id as its primary key, so loading the same ids twice makes every row a
        // duplicate.
        Exec("CREATE TABLE " + Table("t") + " (id integer PRIMARY KEY, name text)");
        WriteFile(Dir.File("a.csv"), "id,name\n1,x\n");
    }
    // The text is compared byte for byte with the backup, CRLF endings included, so any change
    // here changes what the first save must leave in the .bak file. The [TargetDB] section is a
    // second section that a save must keep.
    std::string SessionText() const {
        return "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
               Dir.File("a.csv") + "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
               "\r\nDestTable=t\r\nLoadType=0\r\nDestFields=id###|name###\r\n[TargetDB]\r\nServer=db."
               "example\r\n";
    }
    // One factory per test loads sessions from files and makes new ones from a convert type.
    TFerroltSessionObjectFactory SessionFactory;
};

TEST_F(ConvertSessionTest, SaveAndLoadRoundTripWithBackup) {
    const std::string path = Dir.File("s.ldr");
    WriteFile(path, SessionText());
    // Owner-only mode on the session file gives the backup a known mode to compare against after
    // the save.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    auto session = SessionFactory.LoadConvertSession(path);
    EXPECT_EQ(session->SessionFileName, path);

    session->MiscOptions().ErrorsToAllow = 7;
    // The first save moves the file as it was into path.bak, so the backup equals the text written
    // above and not the edited session.
    session->SaveToFile(path);
    EXPECT_EQ(ReadFile(path + ".bak"), SessionText());
    EXPECT_EQ(fs::status(path + ".bak").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(ReadFile(path).find("[TargetDB]"), std::string::npos) << "other sections survive a save";

    auto loaded = SessionFactory.LoadConvertSession(path);
    // The reloaded session must equal the saved one, and one changed field must be enough to make
    // SameAs false.
    EXPECT_TRUE(loaded->SameAs(*session));
    EXPECT_EQ(loaded->MiscOptions().ErrorsToAllow, 7);
    loaded->MiscOptions().ErrorsToAllow = 8;
    EXPECT_FALSE(loaded->SameAs(*session));

    // A second save replaces the older backup; a new file gets none.
    session->SaveToFile(path);
    // After the second save the backup holds the output of the first save, which already contained
    // ErrorsToAllow=7.
    EXPECT_NE(ReadFile(path + ".bak").find("ErrorsToAllow=7"), std::string::npos);
    const std::string other = Dir.File("other.ldr");
    // Saving under a new name makes no backup, renames the session, and puts the new name ahead of
    // the old one in the recently used list.
    session->SaveToFile(other);
    EXPECT_FALSE(fs::exists(other + ".bak"));
    EXPECT_EQ(session->SessionFileName, other);
    EXPECT_EQ(session->MruList().Items(), (std::vector<std::string>{other, path}));
}

// The old backup is readable by group and others, so writing the session text into it would expose
// it; the save must put a new owner-only file in its place instead.
TEST_F(ConvertSessionTest, AnOlderBackupIsReplacedNotOverwritten) {
    const std::string path = Dir.File("s.ldr");
    WriteFile(path, SessionText());
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    // An older, readable backup; a second name of it sees whatever is written into that file.
    WriteFile(path + ".bak", "old");
    fs::permissions(path + ".bak",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    fs::perm_options::replace);
    // The hard link shares the old backup's inode, so it would show the session text if the save
    // wrote into the existing backup rather than replacing it.
    fs::create_hard_link(path + ".bak", Dir.File("watch"));

    auto session = SessionFactory.LoadConvertSession(path);
    session->SaveToFile(path);
    EXPECT_EQ(ReadFile(Dir.File("watch")), "old") << "the session text never went into the readable file";
    EXPECT_EQ(ReadFile(path + ".bak"), SessionText());
    EXPECT_EQ(fs::status(path + ".bak").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ConvertSessionTest, DescribeItemsBlankAndClone) {
    const std::string path = Dir.File("s.ldr");
    WriteFile(path, SessionText());
    auto session = SessionFactory.LoadConvertSession(path);
    std::string text;
    session->Describe(text);
    // An rfind at position 0 is a prefix check: the description starts with the source file and
    // then the database line.
    EXPECT_EQ(text.rfind("From : " + Dir.File("a.csv") + "\r\nTo : DB: ", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(", Table: " + Schema + ".t")) << text;
    EXPECT_EQ(session->ItemCount(), 1);
    EXPECT_EQ(session->GetItemSourceName(), "a.csv");
    EXPECT_EQ(session->GetItemDestName(), "t");
    EXPECT_FALSE(session->IsBlank());
    // The six option groups come out in a fixed order, with the convert type group first and the
    // misc group last.
    EXPECT_EQ(session->Models().size(), 6u);
    EXPECT_EQ(session->Models()[0].get(), &session->ConvertTypeOptions());
    EXPECT_EQ(session->Models()[5].get(), &session->MiscOptions());

    auto fresh = SessionFactory.NewSession(TConvertTypeOptions::CreateFromConvertType("TxtToTable"));
    EXPECT_EQ(fresh->MruListName, "FileSessionList");
    EXPECT_EQ(fresh->DefaultExt, "ldr");

    // A clone keeps only the convert type and has no file name; its other groups are fresh, so it
    // equals a new session and differs from its source.
    auto clone = session->Clone();
    auto* cloned = dynamic_cast<TConvertSession*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->ConvertTypeOptions().ConvertType, "TxtToTable");
    EXPECT_TRUE(cloned->SessionFileName.empty());
    EXPECT_TRUE(cloned->SameAs(*fresh)) << "a clone's groups are fresh";
    EXPECT_FALSE(cloned->SameAs(*session));

    // A folder session with no folder set has no items and counts as blank.
    auto folder = SessionFactory.NewSession(TConvertTypeOptions::CreateFromConvertType("TxtSetToTable"));
    EXPECT_FALSE(folder->SameAs(*fresh));
    EXPECT_EQ(folder->ItemCount(), 0);
    EXPECT_TRUE(folder->IsBlank());
}

// The file names no convert type, so the .ldm extension decides TxtSetToTable. The folder holds
// one csv file, which gives one item, and loading also adds the path to the recently used list.
TEST_F(ConvertSessionTest, ConvertTypeFromTheExtensionWhenTheFileNamesNone) {
    fs::create_directories(Dir.File("in"));
    WriteFile(Dir.File("in/a.csv"), "id,name\n1,x\n");
    const std::string path = Dir.File("untyped.ldm");
    WriteFile(path, "[Load]\r\nDataFolder=" + Dir.File("in") +
                        "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
                        "\r\nDestTable=t\r\n");
    auto session = SessionFactory.LoadConvertSession(path);
    EXPECT_EQ(session->ConvertTypeOptions().ConvertType, "TxtSetToTable");
    EXPECT_EQ(session->ConvertTypeOptions().SourceType, "TxtSet");
    EXPECT_EQ(session->ConvertTypeOptions().DestType, "Table");
    EXPECT_EQ(session->ItemCount(), 1);
    EXPECT_EQ(session->MruList().Items(), (std::vector<std::string>{path}));
}

// The private home keeps the user store that the list writes to away from the real one.
class MruListTest : public test::TPrivateHomeTest {};

TEST_F(MruListTest, MostRecentFirstWithinTheCapacity) {
    TMruList list("FileSessionList");
    // Twelve adds into a list of capacity ten leave 12 down to 3, and the two oldest entries are
    // dropped.
    for (int i = 1; i <= 12; ++i) {
        list.Add("/s/" + std::to_string(i) + ".ldr");
    }
    auto items = list.Items();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(TMruList::Capacity));
    EXPECT_EQ(items.front(), "/s/12.ldr");
    EXPECT_EQ(items.back(), "/s/3.ldr");

    // Adding an entry already in the list moves it to the front without a second copy, so the size
    // stays at capacity.
    list.Add("/s/5.ldr");
    items = list.Items();
    EXPECT_EQ(items.size(), static_cast<std::size_t>(TMruList::Capacity));
    EXPECT_EQ(items[0], "/s/5.ldr");
    EXPECT_EQ(std::count(items.begin(), items.end(), "/s/5.ldr"), 1);
    // The store keeps the list under numbered keys, and File1 is the most recent entry.
    EXPECT_EQ(TUserStore().ReadString("Software\\Tarnwell\\Kestrin\\FileSessionList", "File1"), "/s/5.ldr");

    // Adding the most recent file again changes nothing, so the store is not written.
    const std::string store = TUserStore::DefaultFileName();
    const auto stamp = fs::last_write_time(store);
    struct stat before {};
    ASSERT_EQ(::stat(store.c_str(), &before), 0);
    list.Add("/s/5.ldr");
    struct stat after {};
    ASSERT_EQ(::stat(store.c_str(), &after), 0);
    // An unchanged inode and write time show that the store was neither replaced nor rewritten.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(fs::last_write_time(store), stamp);
    EXPECT_EQ(list.Items(), items);

    // Relative names are kept as absolute paths; a list without a name keeps nothing.
    list.Add("rel.ldr");
    // A relative name is resolved against the current directory before it is stored.
    EXPECT_EQ(list.Items()[0], (fs::current_path() / "rel.ldr").string());
    TMruList unnamed("");
    unnamed.Add("/s/x.ldr");
    EXPECT_TRUE(unnamed.Items().empty());
}

class WindowRunDumpTest : public test::TPrivateHomeTest {
protected:
    void SetUp() override { TDebugHelper::Initialize(); }
    // The GUI runner and the error report handler are global, so they are cleared here to keep
    // them away from later tests.
    void TearDown() override {
        TDebugHelper::Finalize();
        TFerrolt::SetGuiRunner(nullptr);
        SetErrorReportHandler(nullptr);
    }
};

TEST_F(WindowRunDumpTest, TheWindowRunKeepsTheSessionAndReportsItsErrors) {
    test::TTempDir dir;
    WriteFile(dir.File("a.csv"), "id\n1\n");
    const std::string path = dir.File("s.ldr");
    // The log file is the source file, so the one item fails in its configuration step.
    WriteFile(path, "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
                        dir.File("a.csv") + "\r\nLogFile=" + dir.File("a.csv") + "\r\n");
    std::vector<std::string> reports;
    SetErrorReportHandler([&](const std::string& message) { reports.push_back(message); });
    // The argument list is empty; the test relies on Run calling the GUI runner set next, where
    // the executor checks take place.
    SetCommandLineParams("/usr/bin/kestrin", {});
    TFerrolt::SetGuiRunner([&](TFerrolt&) {
        auto session = SessionObjectFactory()->LoadSession(path);
        auto executor = SessionObjectFactory()->NewExecutor();
        TProgressConvertOutputer outputer;
        std::vector<std::string> memo;
        outputer.MemoLine = [&](const std::string& line) { memo.push_back(line); };
        executor->SetSession(*session);
        executor->SetOutputer(outputer);
        // Execute still returns true when its only item fails; the failure appears as a memo line.
        EXPECT_TRUE(executor->Execute());
        EXPECT_NE(std::find(memo.begin(), memo.end(), "Log File can not set to Source Data File."),
                  memo.end());
    });
    TKestrin::Instance().Run();

    // After the window run, the last session is kept as recent.ldr under the private home, and
    // exactly one error report was raised.
    const std::string recent = ReadFile(Home.Path() + "/.local/share/Kestrin/recent.ldr");
    EXPECT_NE(recent.find("ConvertType=TxtToTable"), std::string::npos) << recent;
    EXPECT_NE(recent.find("SourceFile=" + dir.File("a.csv")), std::string::npos) << recent;
    EXPECT_EQ(reports, (std::vector<std::string>{"Convert Has Exception."}));
}

} // namespace
} // namespace kestrin
