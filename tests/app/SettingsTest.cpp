#include "app/Settings.h"

#include "app/RegUtil.h"
#include "app/UserFolders.h"
#include "platform/Folders.h"
#include "platform/UserStore.h"
#include "support/TestSupport.h"

#include <filesystem>

namespace kestrin {
namespace {

class SettingsTest : public test::TPrivateHomeTest {
protected:
    std::string DataFolder() const { return Home.Path() + "/.local/share/Kestrin/"; }
    void WriteConfig(const std::string& text) {
        ForceDirectories(DataFolder());
        test::WriteFile(DataFolder() + "config.ini", text);
    }
};

TEST_F(SettingsTest, FirstStartUsesDefaultsAndCreatesOnlyTheFolderAndTheEmptyValue) {
    TDBReadSettings::ReadBuffer = 7;
    LoadApplicationSettings();
    EXPECT_EQ(TDBImportSettings::DefaultFieldType, "");
    EXPECT_EQ(TDBReadSettings::ReadBuffer, 50);
    EXPECT_TRUE(TAppSettings::ShowLaunch);
    EXPECT_TRUE(std::filesystem::is_directory(DataFolder()));
    EXPECT_FALSE(FileExists(DataFolder() + "config.ini"));
    EXPECT_EQ(TUserStore().ReadString("Software\\Tarnwell\\Kestrin", "NotShowLaunch"), "");
}

TEST_F(SettingsTest, ReadBufferFallsBackToUnloadOnlyWhenFifty) {
    struct Case {
        const char* config;
        long long expected;
    } cases[] = {
        {"[DBRead]\nReadBuffer=50\n[Unload]\nReadBuffer=200\n", 200},
        {"[DBRead]\nReadBuffer=80\n[Unload]\nReadBuffer=200\n", 80},
        {"[Unload]\nReadBuffer=200\n", 200},
        {"[DBRead]\nReadBuffer=0\n", 0},
        {"[DBRead]\nReadBuffer=lots\n", 50},
    };
    for (const auto& c : cases) {
        WriteConfig(c.config);
        TDBReadSettings::Load();
        EXPECT_EQ(TDBReadSettings::ReadBuffer, c.expected) << c.config;
    }
}

TEST_F(SettingsTest, DefaultFieldTypeRoundTrip) {
    WriteConfig("[DBImport]\nDefaultFieldType=text\n");
    TDBImportSettings::Load();
    EXPECT_EQ(TDBImportSettings::DefaultFieldType, "text");
    TDBImportSettings::DefaultFieldType = "varchar(500)";
    TDBImportSettings::Save();
    EXPECT_EQ(test::ReadFile(DataFolder() + "config.ini"), "[DBImport]\nDefaultFieldType=varchar(500)\n");
    TDBImportSettings::DefaultFieldType.clear();
}

TEST_F(SettingsTest, ShowLaunchIsStoredInverted) {
    TAppSettings::ShowLaunch = false;
    TAppSettings::Save();
    EXPECT_EQ(ReadRegString(KestrinRegKey, "NotShowLaunch"), "-1");
    TAppSettings::ShowLaunch = true;
    TAppSettings::Save();
    EXPECT_EQ(ReadRegString(KestrinRegKey, "NotShowLaunch"), "0");

    struct Case {
        const char* stored;
        bool showLaunch;
    } cases[] = {{"-1", false}, {"0", true}, {"True", false}, {"false", true}, {"", true}, {"junk", true}};
    for (const auto& c : cases) {
        WriteRegString(KestrinRegKey, "NotShowLaunch", c.stored);
        TAppSettings::Load();
        EXPECT_EQ(TAppSettings::ShowLaunch, c.showLaunch) << c.stored;
    }
}

TEST_F(SettingsTest, UserDataFolderIsCreatedOrReported) {
    EXPECT_EQ(GetUserDataFolder("Kestrin"), DataFolder());
    // A folder of another letter case is the same folder, as on the platform sessions come from.
    EXPECT_EQ(GetUserDataFolder("kestrin"), DataFolder());

    test::WriteFile(Home.Path() + "/blocker", "a file where the data home should be");
    const test::TScopedEnv data("XDG_DATA_HOME", Home.Path() + "/blocker");
    try {
        GetUserDataFolder("Kestrin");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create \"" + Home.Path() + "/blocker/Kestrin\"");
    }
}

TEST_F(SettingsTest, DocumentsFolderFollowsUserDirs) {
    EXPECT_EQ(GetDocumentsFolder(), Home.Path() + "/Documents");
    ForceDirectories(Home.Path() + "/.config");
    test::WriteFile(Home.Path() + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(GetDocumentsFolder(), Home.Path() + "/Dokumente");
    const test::TScopedEnv noHome("HOME", std::nullopt);
    EXPECT_EQ(GetDocumentsFolder(), "");
}

} // namespace
} // namespace kestrin
