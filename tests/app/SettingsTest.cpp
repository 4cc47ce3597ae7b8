/*
 * Tests the settings holders that read config.ini in the user data folder of a private home, plus
 * one value kept in the user store. Each holder has a static Load that fills its static fields
 * from the file and keeps a default for a value that is missing or not a number; some holders also
 * have Save. The tests set and read these statics directly and reset the shared ones they change.
 * A config that cannot be read gives the defaults and a single warning, collected in
 * ConfigWarnings and logged on the global logger.
 */
#include "app/Settings.h"

#include "app/Log.h"
#include "app/RegUtil.h"
#include "app/UserFolders.h"
#include "platform/Folders.h"
#include "platform/UserStore.h"
#include "support/TestSupport.h"
#include "textsource/BlockTextReader.h"

#include <algorithm>
#include <filesystem>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {
namespace {

class SettingsTest : public test::TPrivateHomeTest {
protected:
    // The folder under the private home, with a trailing slash, in the same form GetUserDataFolder
    // returns.
    std::string DataFolder() const { return Home.Path() + "/.local/share/Kestrin/"; }
    void WriteConfig(const std::string& text) {
        ForceDirectories(DataFolder());
        test::WriteFile(DataFolder() + "config.ini", text);
    }
};

TEST_F(SettingsTest, FirstStartUsesDefaultsAndCreatesOnlyTheFolderAndTheEmptyValue) {
    // Set to a value other than the default first, so the 50 below shows that loading wrote the
    // default rather than leaving the old value.
    TDBReadSettings::ReadBuffer = 7;
    LoadApplicationSettings();
    EXPECT_EQ(TDBImportSettings::DefaultFieldType, "");
    EXPECT_EQ(TDBReadSettings::ReadBuffer, 50);
    EXPECT_TRUE(TAppSettings::ShowLaunch);
    EXPECT_TRUE(std::filesystem::is_directory(DataFolder()));
    EXPECT_FALSE(FileExists(DataFolder() + "config.ini"));
    EXPECT_EQ(TUserStore().ReadString("Software\\Tarnwell\\Kestrin", "NotShowLaunch"), "");
}

// The [DBRead] ReadBuffer is used unless it ends up as 50, written or defaulted; then the [Unload]
// value is taken. So 50 gives 200, 80 stays, no [DBRead] gives 200, 0 is kept, and "lots" falls
// back to 50 with no [Unload] to replace it.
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

// A negative ConnectTimeout and a non-numeric LowSpeedLimit fall back to 30 and 1, while a
// LowSpeedTime of 0 is kept.
TEST_F(SettingsTest, DownloadLimitsComeFromConfigWithDefaults) {
    struct Case {
        const char* config;
        long long connect, limit, time;
    } cases[] = {
        {"", 30, 1, 60},
        {"[Download]\nConnectTimeout=5\nLowSpeedLimit=100\nLowSpeedTime=2\n", 5, 100, 2},
        {"[Download]\nConnectTimeout=-1\nLowSpeedLimit=x\nLowSpeedTime=0\n", 30, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        WriteConfig(c.config);
        TDownloadSettings::Load();
        EXPECT_EQ(TDownloadSettings::ConnectTimeout, c.connect);
        EXPECT_EQ(TDownloadSettings::LowSpeedLimit, c.limit);
        EXPECT_EQ(TDownloadSettings::LowSpeedTime, c.time);
    }
}

// Sizes take k, M or G as powers of 1,024, and surrounding blanks are ignored. 99999999999G is
// about 1.07e20 bytes, beyond long long, so it keeps the 256 MiB default, as zero, negative sizes
// and unknown suffixes do.
TEST_F(SettingsTest, RecordSizeLimitComesFromConfigWithSuffixes) {
    struct Case {
        const char* config;
        long long size;
    } cases[] = {
        {"", 256LL << 20},
        {"[TextSource]\nMaxRecordSize=4096\n", 4096},
        {"[TextSource]\nMaxRecordSize= 64k \n", 64LL << 10},
        {"[TextSource]\nMaxRecordSize=2G\n", 2LL << 30},
        {"[TextSource]\nMaxRecordSize=16M\n", 16LL << 20},
        // Not a size: the default stays, with a warning.
        {"[TextSource]\nMaxRecordSize=0\n", 256LL << 20},
        {"[TextSource]\nMaxRecordSize=-5M\n", 256LL << 20},
        {"[TextSource]\nMaxRecordSize=12X\n", 256LL << 20},
        {"[TextSource]\nMaxRecordSize=99999999999G\n", 256LL << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        WriteConfig(c.config);
        // Set to 1 before each load, so a default in the expectation proves that Load wrote it.
        TTextSourceLimits::MaxRecordSize = 1;
        TTextSourceSettings::Load();
        EXPECT_EQ(TTextSourceLimits::MaxRecordSize, c.size);
    }
    EXPECT_TRUE(std::any_of(ConfigWarnings().begin(), ConfigWarnings().end(), [](const std::string& w) {
        return w.find("MaxRecordSize \"12X\" is no size") != std::string::npos;
    }));
    TTextSourceLimits::MaxRecordSize = TTextSourceLimits::kDefaultMaxRecordSize;
}

TEST_F(SettingsTest, AnUnreadableConfigGivesTheDefaultsAndAWarning) {
    WriteConfig("[DBImport]\nDefaultFieldType=text\n[DBRead]\nReadBuffer=80\n");
    const std::string config = DataFolder() + "config.ini";
    // With no permission bits the file exists but cannot be opened, which is the case under test.
    ASSERT_EQ(::chmod(config.c_str(), 0), 0);
    // Root reads any file: the check runs with an ordinary user's file access.
    const bool root = ::geteuid() == 0;
    if (root) {
        // The folders are opened to others so the ordinary user reaches the file itself, and the
        // failure comes from the file rather than from a folder on the way.
        for (const std::string& folder :
             {Home.Path(), Home.Path() + "/.local", Home.Path() + "/.local/share", DataFolder()}) {
            ::chmod(folder.c_str(), 0755);
        }
        ::setfsuid(65534);
    }
    TMemoryLogAppender log;
    log.Level = TLogLevel::Warn;
    {
        const TScopedAppender scoped(Global(), log);
        // Cleared first, so the count below covers only these two loads.
        ConfigWarnings().clear();
        // A value that is not read from the file keeps what it held, while ReadBuffer still gets
        // its default of 50.
        TDBImportSettings::DefaultFieldType = "old";
        TDBImportSettings::Load();
        TDBReadSettings::Load();
    }
    if (root) {
        ::setfsuid(0);
    }
    EXPECT_EQ(TDBImportSettings::DefaultFieldType, "old"); // not read from the file
    EXPECT_EQ(TDBReadSettings::ReadBuffer, 50);
    ASSERT_EQ(ConfigWarnings().size(), 1u); // told once, not once per holder
    EXPECT_NE(ConfigWarnings()[0].find(config), std::string::npos);
    EXPECT_NE(log.GetText().find("[warn]\t"), std::string::npos);
    ConfigWarnings().clear();
    TDBImportSettings::DefaultFieldType.clear();
}

TEST_F(SettingsTest, DefaultFieldTypeRoundTrip) {
    WriteConfig("[DBImport]\nDefaultFieldType=text\n");
    TDBImportSettings::Load();
    EXPECT_EQ(TDBImportSettings::DefaultFieldType, "text");
    TDBImportSettings::DefaultFieldType = "varchar(500)";
    TDBImportSettings::Save();
    // Save writes only the [DBImport] section, with LF line ends.
    EXPECT_EQ(test::ReadFile(DataFolder() + "config.ini"), "[DBImport]\nDefaultFieldType=varchar(500)\n");
    TDBImportSettings::DefaultFieldType.clear();
}

// NotShowLaunch holds the opposite of ShowLaunch, written as -1 or 0. On loading, -1 and True hide
// the launch window, while 0, false, empty and unknown text show it.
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

// The folder comes back with a trailing slash. When XDG_DATA_HOME names a file, the runtime_error
// names the subfolder that could not be created.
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
    // XDG_DOCUMENTS_DIR in user-dirs.dirs overrides the default, with $HOME expanded; with HOME
    // unset the result is empty.
    test::WriteFile(Home.Path() + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(GetDocumentsFolder(), Home.Path() + "/Dokumente");
    const test::TScopedEnv noHome("HOME", std::nullopt);
    EXPECT_EQ(GetDocumentsFolder(), "");
}

} // namespace
} // namespace kestrin
