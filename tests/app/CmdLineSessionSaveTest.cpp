// Whether a session needs saving, and saving it through the session manager, with a session
// loaded from a file against the test server.

#include "session/ConvertOptions.h"
#include "session/ConvertSession.h"
#include "session/DestTestSupport.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/SessionClassInit.h"
#include "session/SessionManager.h"

#include <filesystem>

namespace kestrin {
namespace {

// Each test loads a session file, written in SetUp, that reads a one-row CSV into table t of the
// test schema; Dir, Schema, Table and Exec come from the base fixture.
class CmdLineSessionSaveTest : public test::TDestDatabaseTest {
protected:
    void SetUp() override {
        TDestDatabaseTest::SetUp();
        RegisterSessionClasses();
        Exec("CREATE TABLE " + Table("t") + " (id integer, name text)");
        test::WriteFile(Dir.File("a.csv"), "id,name\n1,x\n");
        // The session text has CRLF line ends and names the CSV written just above, so loading it
        // finds its source.
        test::WriteFile(
            Path, "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
                      Dir.File("a.csv") + "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
                      "\r\nDestTable=t\r\nLoadType=0\r\nDestFields=id###|name###\r\n");
    }
    // SetDialogHook is set on the class and stays set unless reset, and the hook a test installs
    // captures a local by reference.
    void TearDown() override {
        TLogonBatchFileCreator::SetDialogHook(nullptr);
        TDestDatabaseTest::TearDown();
    }

    std::string Path = Dir.File("s.ldr");
    TFerroltSessionObjectFactory Sessions;
    TLogonBatchFileCreator Creator;
    // Declared after Creator, so Creator is constructed before the manager that takes it.
    TSessionManager Manager{Creator};
};

TEST_F(CmdLineSessionSaveTest, ASessionNeedsSavingOnlyWhenItDiffersFromItsFile) {
    const auto session = Sessions.LoadConvertSession(Path);
    EXPECT_FALSE(TSessionManager::IsSessionChanged(*session));
    EXPECT_FALSE(TSessionManager::NeedsSaving(*session));
    EXPECT_EQ(TSessionManager::GetSessionTitle(*session), Path);

    // Changing one option after loading is enough to make NeedsSaving true while the file stays as
    // it was.
    session->MiscOptions().ErrorsToAllow = 7;
    EXPECT_TRUE(TSessionManager::NeedsSaving(*session));
    EXPECT_EQ(TSessionManager::SaveQuestion(*session), "Save changed session now?\r\n" + Path);

    // Saved without a batch file: nothing is asked for; saved again with one: the dialog opens on it.
    std::string shownFor = "none";
    TLogonBatchFileCreator::SetDialogHook(
        [&](TLogonBatchFileCreator&, const std::string& file) { shownFor = file; });
    // The third argument decides whether the hook is called with the file: false leaves shownFor
    // unchanged, and after this save IsSessionChanged is false again.
    EXPECT_TRUE(Manager.SaveSession(*session, Path, false));
    EXPECT_EQ(shownFor, "none");
    EXPECT_FALSE(TSessionManager::IsSessionChanged(*session));
    EXPECT_TRUE(Manager.SaveSession(*session, Path, true));
    EXPECT_EQ(shownFor, Path);

    // A file gone since counts as a change.
    std::filesystem::remove(Path);
    // Only the file was removed and the session is as it was saved, yet it now counts as changed.
    EXPECT_TRUE(TSessionManager::IsSessionChanged(*session));
}

TEST_F(CmdLineSessionSaveTest, AnUnsavedSessionIsTitledByItsDescription) {
    const auto session = Sessions.LoadConvertSession(Path);
    // With no file name the session counts as changed, and both its title and the save label come
    // from Describe, whose text spans several lines.
    session->SessionFileName.clear();
    EXPECT_TRUE(TSessionManager::IsSessionChanged(*session));
    std::string description;
    session->Describe(description);
    ASSERT_NE(description.find("\r\n"), std::string::npos);
    EXPECT_EQ(TSessionManager::GetSessionTitle(*session), description);
    // The label puts the description on one line, with the From and To parts and a closing
    // parenthesis.
    const std::string label = TSessionManager::SaveDialogDescription(*session);
    EXPECT_EQ(label.find("\r\n"), std::string::npos);
    EXPECT_EQ(label.rfind("Save Session (From : ", 0), 0u) << label;
    EXPECT_NE(label.find("  To : "), std::string::npos) << label;
    EXPECT_EQ(label.back(), ')');
}

} // namespace
} // namespace kestrin
