/*
 * Tests of the folder-choice options and the folder source sets built on them: which keys a
 * session saves and loads, how a folder is scanned into items, which of its own files a session
 * leaves out, how succeeded files are moved after a run, and how selecting an item points the
 * source at that file and rereads its columns. The fixture builds every TxtSetToTable set through
 * the program's factory, but with the table destination swapped for one that needs no database.
 * Each test writes its session and data files into its own temporary folder.
 */
#include "app/Log.h"
#include "session/ConvertOptions.h"
#include "session/DestOptions.h"
#include "session/DestSetOptions.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/FolderChoiceOptions.h"
#include "session/FolderTestSupport.h"
#include "session/ItemMapOptions.h"
#include "session/SessionClassInit.h"
#include "session/SourceSetOptions.h"
#include "support/TestSupport.h"
#include "textsource/FileSourceOptions.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

/// A destination that keeps nothing and needs no database, so the item map's flags can be read.
class TPlainDestOptions : public TDestOptions {
public:
    // Each override does nothing or returns a fixed name, so a dest set can be built and selected
    // with no connection. The tests read only the base class's InSet, FirstInSet and LastInSet
    // flags.
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    void PrepareWriter() override {}
    std::string GetDestDescription() const override { return "plain"; }
    std::string GetDestName() const override { return "plain"; }
};

/// Source options that are not file options: a folder has nothing to give them.
class TNoFileSourceOptions : public TSourceOptions {
public:
    // No reader is ever made. The class serves only to be a source option that is not a
    // TFileSourceOptions, so the folder set's cast to file options fails.
    std::unique_ptr<TDataReader> CreateDataReader() override { return nullptr; }
    void ConfigDataReader() override {}
    std::string GetSourceName() const override { return "none"; }
};

/// The program's factory whose table destination needs no database.
class FolderSessionTest : public ::testing::Test {
protected:
    // Session classes are registered first. The destination type "Table" is then mapped to
    // PlainDestOptions, so each set or map the factory builds here gets the plain destination.
    void SetUp() override {
        RegisterSessionClasses();
        Factory.RegisterDestClass("Table", "DestOptions", "PlainDestOptions");
    }

    // The set is built for the convert type TxtSetToTable and loaded from the section "Load" of
    // the given session file. It is then narrowed to the N-item set type the tests inspect.
    std::unique_ptr<TNItemSourceSetOptions> LoadFolderSet(const std::string& session) {
        const auto type = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
        auto set = Factory.NewSourceSetOptions(*type);
        set->LoadFromFile(session, "Load");
        return TRttiUtil::AsType<TNItemSourceSetOptions>(std::move(set));
    }

    // PlainDest is declared before Factory, so it is constructed before it and destroyed after it.
    // The class name stays registered for the factory's whole life.
    test::TScopedClass<TPlainDestOptions> PlainDest{"UPlainDestOptions.TPlainDestOptions"};
    TFerroltSessionObjectFactory Factory;
    TTempDir Dir;
};

TEST_F(FolderSessionTest, FolderKeysRoundTripAndFileNameColumnIsNotStored) {
    const auto session = Dir.File("s.ldm");
    TFolderChoiceOptions options;
    options.DataFolder = Dir.Path();
    options.Recursive = true;
    options.Filter = "*.csv";
    options.MoveFiles = true;
    options.MoveToFolder = "/done";
    options.FileNameAsColumn = true;
    options.FileNameWithoutExt = true;
    options.SaveToFile(session, "Load");
    const std::string text = ReadFile(session);
    EXPECT_NE(text.find("Recursive=1"), std::string::npos);
    EXPECT_NE(text.find("MoveFiles=1"), std::string::npos);
    // No key containing "FileName" is written, so neither file-name flag is stored in the session.
    EXPECT_EQ(text.find("FileName"), std::string::npos);

    TFolderChoiceOptions loaded;
    loaded.FileNameAsColumn = true;
    loaded.LoadFromFile(session, "Load");
    // Loading cleared the FileNameAsColumn set beforehand, yet SameAs still holds. SameAs
    // therefore does not compare the two file-name flags, while a change to Recursive does make
    // the options differ.
    EXPECT_TRUE(loaded.SameAs(options));
    EXPECT_FALSE(loaded.FileNameAsColumn);
    EXPECT_FALSE(loaded.FileNameWithoutExt);
    loaded.Recursive = false;
    EXPECT_FALSE(loaded.SameAs(options));
}

TEST_F(FolderSessionTest, OlderExtKeyGivesTheFilterOnlyWhenFilterIsEmpty) {
    // Each case pairs the keys of a session with the Filter expected after loading. Ext gives
    // "*.<ext>" only when Filter is missing or empty. "all" and an empty or missing Ext give
    // "*.*", and a non-empty Filter always wins over Ext.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Ext=csv\n", "*.csv"},
        {"Ext=all\n", "*.*"},
        {"Ext=\n", "*.*"},
        {"", "*.*"},
        {"Filter=*.txt\nExt=csv\n", "*.txt"},
        {"Filter=\nExt=tsv\n", "*.tsv"},
    };
    for (const auto& [keys, filter] : cases) {
        WriteFile(Dir.File("s.ldm"), "[Load]\n" + keys);
        TFolderChoiceOptions options;
        options.LoadFromFile(Dir.File("s.ldm"), "Load");
        EXPECT_EQ(options.Filter, filter) << keys;
    }
}

TEST_F(FolderSessionTest, LoadingScansTheFolderAndUnsetFolderListsNothing) {
    fs::create_directories(Dir.File("in/sub"));
    WriteFile(Dir.File("in/a.csv"), "x\n");
    WriteFile(Dir.File("in/sub/b.csv"), "y\n");
    WriteFile(Dir.File("s.ldm"), "[Load]\nDataFolder=" + Dir.File("in") + "\nRecursive=1\nFilter=*.csv\n");
    TFolderChoiceOptions options;
    options.LoadFromFile(Dir.File("s.ldm"), "Load");
    // With Recursive on, the file in the subfolder is found too. Names are relative to DataFolder
    // and sorted, so "sub/b.csv" is at index 1.
    EXPECT_EQ(options.GetItemCount(), 2);
    EXPECT_EQ(options.GetRelativeNames(), (std::vector<std::string>{"a.csv", "sub/b.csv"}));
    EXPECT_EQ(options.IndexOfItem("sub/b.csv"), 1);
    EXPECT_EQ(options.ToAbsolute("sub/b.csv"), Dir.File("in/sub/b.csv"));
    // ToAbsolute joins a relative name to the data folder and returns an absolute path unchanged.
    EXPECT_EQ(options.ToAbsolute(Dir.File("in/a.csv")), Dir.File("in/a.csv"));

    WriteFile(Dir.File("s.ldm"), "[Load]\nRecursive=1\n");
    // Loading again on the same object replaces the earlier list. With no DataFolder key the list
    // is empty instead of a scan of the root.
    options.LoadFromFile(Dir.File("s.ldm"), "Load");
    EXPECT_EQ(options.GetItemCount(), 0) << "no folder is not the file-system root";
}

// A session file and log file kept in the data folder are never items; a log file named only on
// the command line is left out once the session is told of it.
TEST_F(FolderSessionTest, OwnSessionAndLogFilesInTheDataFolderAreNoItems) {
    fs::create_directories(Dir.File("in"));
    WriteFile(Dir.File("in/a.csv"), "x\n");
    WriteFile(Dir.File("in/cmd.log"), "[2024-01-01 00:00:00:000] x\n");
    WriteFile(Dir.File("in/own.log"), "[2024-01-01 00:00:00:000] x\n");
    // The session file itself lies in the data folder, its own log file is named by LogFile, and
    // Filter "*.*" would match every file there.
    WriteFile(Dir.File("in/s.ldm"), "[Load]\nDataFolder=" + Dir.File("in") +
                                        "\nFilter=*.*\nLogFile=" + Dir.File("in/own.log") + "\n");
    TFolderChoiceOptions options;
    options.LoadFromFile(Dir.File("in/s.ldm"), "Load");
    // s.ldm and own.log are left out by the load itself. cmd.log stays listed until SkipFile names
    // it.
    EXPECT_EQ(options.GetRelativeNames(), (std::vector<std::string>{"a.csv", "cmd.log"}));
    options.SkipFile(Dir.File("in/cmd.log"));
    EXPECT_EQ(options.GetRelativeNames(), (std::vector<std::string>{"a.csv"}));
    EXPECT_EQ(options.GetItemCount(), 1);
    // A data file named as log file stays an item: the run then refuses that log file.
    options.SkipFile(Dir.File("in/a.csv"));
    EXPECT_EQ(options.GetRelativeNames(), (std::vector<std::string>{"a.csv"}));
    WriteFile(Dir.File("in/empty.log"), "");
    // An empty file and a missing file both count as log files, while a data file does not.
    EXPECT_TRUE(TFolderChoiceOptions::IsLogFile(Dir.File("in/empty.log")));
    EXPECT_TRUE(TFolderChoiceOptions::IsLogFile(Dir.File("in/missing.log")));
    EXPECT_FALSE(TFolderChoiceOptions::IsLogFile(Dir.File("in/a.csv")));
}

TEST_F(FolderSessionTest, AfterConvertAllMovesSucceededFilesWithoutReplacing) {
    fs::create_directories(Dir.File("in"));
    fs::create_directories(Dir.File("done"));
    WriteFile(Dir.File("in/a.csv"), "a\n");
    WriteFile(Dir.File("in/b.csv"), "new b\n");
    WriteFile(Dir.File("in/c.csv"), "c\n");
    WriteFile(Dir.File("done/b.csv"), "earlier b\n");

    TFolderChoiceOptions options;
    options.DataFolder = Dir.File("in");
    options.MoveToFolder = Dir.File("done");
    // With MoveFiles off, AfterConvertAll leaves the file in place even though MoveToFolder is
    // set.
    options.AfterConvertAll({Dir.File("in/a.csv")});
    EXPECT_TRUE(fs::exists(Dir.File("in/a.csv"))) << "MoveFiles is off";

    options.MoveFiles = true;
    TMemoryLogAppender log;
    {
        TScopedAppender scoped(Global(), log);
        // The list holds a file that does not exist, ahead of two that do. The missing one does
        // not stop the moves of the files after it.
        options.AfterConvertAll({Dir.File("in/missing.csv"), Dir.File("in/a.csv"), Dir.File("in/b.csv")});
    }
    EXPECT_NE(log.GetText().find("Move file " + Dir.File("in/a.csv") + " to " + Dir.File("done/a.csv")),
              std::string::npos)
        << log.GetText();
    EXPECT_FALSE(fs::exists(Dir.File("in/a.csv")));
    EXPECT_EQ(ReadFile(Dir.File("done/a.csv")), "a\n");
    // done/b.csv already exists, so in/b.csv is not moved and the earlier file keeps its content.
    EXPECT_EQ(ReadFile(Dir.File("in/b.csv")), "new b\n") << "a file of the same name stays put";
    EXPECT_EQ(ReadFile(Dir.File("done/b.csv")), "earlier b\n");
    EXPECT_TRUE(fs::exists(Dir.File("in/c.csv"))) << "only succeeded files move";

    options.MoveToFolder.clear();
    // With MoveToFolder empty, nothing moves even though MoveFiles is on.
    options.AfterConvertAll({Dir.File("in/c.csv")});
    EXPECT_TRUE(fs::exists(Dir.File("in/c.csv")));
}

TEST_F(FolderSessionTest, FolderSetLoadsFirstNonEmptyFileAndSelectsEachItem) {
    fs::create_directories(Dir.File("in"));
    // a.csv is empty, so the set's column names are taken from b.csv, the first non-empty file.
    // The header of c.csv differs, which shows that selecting an item rereads it.
    WriteFile(Dir.File("in/a.csv"), "");
    WriteFile(Dir.File("in/b.csv"), "id,name\n1,x\n");
    WriteFile(Dir.File("in/c.csv"), "id,name,extra\n2,y,z\n");
    const auto session = Dir.File("s.ldm");
    WriteFile(session, "[Load]\nConvertType=TxtSetToTable\nSourceType=TxtSet\nDestType=Table\nDataFolder=" +
                           Dir.File("in") + "\nFilter=*.csv\nSourceDelimiter=,\nSourceHeader=-1\n");

    auto set = LoadFolderSet(session);
    EXPECT_EQ(set->SetType, SetTypeNTo1);
    EXPECT_EQ(set->SourceOptions().SetType, SetTypeNTo1);
    EXPECT_EQ(set->ItemCount(), 3);
    EXPECT_EQ(set->SourceOptions().OriginColumnNames, (std::vector<std::string>{"id", "name"}));
    std::string description;
    set->GetSetDescription(description);
    EXPECT_EQ(description, Dir.File("in"));

    auto& file = dynamic_cast<TFileSourceOptions&>(set->SourceOptions());
    // Selecting item 2 sets the source file to c.csv and replaces the column names with its
    // header.
    set->SelectItem(2);
    EXPECT_EQ(file.GetSourceFile(), Dir.File("in/c.csv"));
    EXPECT_EQ(set->SourceOptions().OriginColumnNames, (std::vector<std::string>{"id", "name", "extra"}));

    auto& choice = dynamic_cast<TFolderChoiceOptions&>(set->ChoiceOptions());
    choice.FileNameAsColumn = true;
    set->SelectItem(1);
    // With FileNameAsColumn on, selecting an item adds a last column named "FileName" to the
    // item's columns.
    EXPECT_EQ(set->SourceOptions().OriginColumnNames.back(), "FileName");

    fs::remove(Dir.File("in/c.csv"));
    // The item list is kept from the scan, so index 2 still exists, but reading its file now
    // throws.
    EXPECT_ANY_THROW(set->SelectItem(2)) << "a file gone since the scan fails its item";

    // Saving and loading again gives an equal set, without the file-name column.
    set->SaveToFile(Dir.File("copy.ldm"), "Load");
    auto copy = LoadFolderSet(Dir.File("copy.ldm"));
    EXPECT_TRUE(copy->SameAs(*set));
    EXPECT_EQ(copy->SourceOptions().OriginColumnNames, (std::vector<std::string>{"id", "name"}));
}

TEST_F(FolderSessionTest, RelativeFoldersAreTakenFromTheCurrentFolder) {
    fs::create_directories(Dir.File("in"));
    fs::create_directories(Dir.File("done"));
    WriteFile(Dir.File("in/a.csv"), "id,name\n1,x\n");
    WriteFile(Dir.File("in/b.csv"), "id,name,extra\n2,y,z\n");
    // DataFolder and MoveToFolder are relative and are resolved against the current folder set on
    // the next line.
    WriteFile(Dir.File("s.ldm"), "[Load]\nDataFolder=in\nFilter=*.csv\nMoveFiles=1\nMoveToFolder=done\n"
                                 "SourceDelimiter=,\nSourceHeader=-1\n");
    test::TScopedCurrentFolder inDir(Dir.Path());
    const std::string here = fs::current_path().string();
    auto set = LoadFolderSet(Dir.File("s.ldm"));
    ASSERT_EQ(set->ItemCount(), 2);
    EXPECT_EQ(set->SourceOptions().OriginColumnNames, (std::vector<std::string>{"id", "name"}));
    auto& choice = dynamic_cast<TFolderChoiceOptions&>(set->ChoiceOptions());
    // The relative DataFolder is kept as written in the options. Only the scanned items and
    // ToAbsolute carry the folder resolved at load time.
    EXPECT_EQ(choice.DataFolder, "in") << "saved as written";
    EXPECT_EQ(choice.GetRelativeNames(), (std::vector<std::string>{"a.csv", "b.csv"}));
    EXPECT_EQ(choice.ToAbsolute("b.csv"), here + "/in/b.csv");

    auto& file = dynamic_cast<TFileSourceOptions&>(set->SourceOptions());
    {
        // The scanned files stay the items when the current folder changes afterwards.
        test::TScopedCurrentFolder elsewhere("/");
        // The current folder is now "/", yet item 1 resolves to the file under the folder that was
        // current when the set loaded.
        set->SelectItem(1);
        EXPECT_EQ(file.GetSourceFile(), here + "/in/b.csv");
        EXPECT_EQ(set->SourceOptions().OriginColumnNames, (std::vector<std::string>{"id", "name", "extra"}));
        EXPECT_EQ(choice.ToAbsolute("a.csv"), here + "/in/a.csv");
        EXPECT_EQ(choice.IndexOfItem("b.csv"), 1);
    }

    TMemoryLogAppender log;
    {
        TScopedAppender scoped(Global(), log);
        // Only b.csv, the selected item's file, is passed, so only it moves. The target is the
        // relative "done" taken from the same load-time folder.
        set->AfterConvertAll({file.GetSourceFile()});
    }
    EXPECT_EQ(ReadFile(Dir.File("done/b.csv")), "id,name,extra\n2,y,z\n");
    EXPECT_FALSE(fs::exists(Dir.File("in/b.csv")));
    EXPECT_NE(log.GetText().find("Move file " + here + "/in/b.csv to " + here + "/done/b.csv"),
              std::string::npos)
        << log.GetText();
}

TEST_F(FolderSessionTest, UnreadableFirstFileFailsOnlyItsOwnItem) {
    fs::create_directories(Dir.File("in"));
    // The link points to a file that does not exist, so a.csv is listed by the scan but cannot be
    // read.
    fs::create_symlink(Dir.File("gone.csv"), Dir.File("in/a.csv")); // cannot be opened
    WriteFile(Dir.File("in/b.csv"), "id,name\n1,x\n");
    WriteFile(Dir.File("in/c.csv"), "id,name\n2,y\n");
    WriteFile(Dir.File("s.ldm"), "[Load]\nDataFolder=" + Dir.File("in") +
                                     "\nFilter=*.csv\nSourceDelimiter=,\nSourceHeader=-1\n");
    TMemoryLogAppender log;
    std::unique_ptr<TNItemSourceSetOptions> set;
    {
        TScopedAppender scoped(Global(), log);
        set = LoadFolderSet(Dir.File("s.ldm"));
    }
    // The unreadable first file is logged by name during the load, but the load does not fail and
    // all three files stay items.
    ASSERT_EQ(set->ItemCount(), 3);
    EXPECT_NE(log.GetText().find(Dir.File("in/a.csv")), std::string::npos) << log.GetText();
    EXPECT_ANY_THROW(set->SelectItem(0));
    set->SelectItem(2);
    EXPECT_EQ(dynamic_cast<TFileSourceOptions&>(set->SourceOptions()).GetSourceFile(), Dir.File("in/c.csv"));
    // Selecting item 2 still works after item 0 threw, and its columns come from c.csv.
    EXPECT_EQ(set->SourceOptions().OriginColumnNames, (std::vector<std::string>{"id", "name"}));
}

TEST_F(FolderSessionTest, FolderItemsNeedFileSourceOptionsWhenLoadingAndSelecting) {
    test::TScopedClass<TNoFileSourceOptions> noFile("UNoFileSourceOptions.TNoFileSourceOptions");
    // The factory now gives TNoFileSourceOptions for the source type "Txt", so the folder set's
    // item source is not file options.
    Factory.RegisterSourceClass("Txt", "SourceOptions", "NoFileSourceOptions");
    fs::create_directories(Dir.File("in"));
    WriteFile(Dir.File("in/a.csv"), "v\n1\n");
    WriteFile(Dir.File("s.ldm"), "[Load]\nDataFolder=" + Dir.File("in") + "\n");
    const std::string castError = "Cast Error: TSourceOptions to TFileSourceOptions";
    try {
        LoadFolderSet(Dir.File("s.ldm"));
        ADD_FAILURE() << "loaded";
    } catch (const std::exception& e) {
        // rfind with position 0 checks only that the message starts with the cast error.
        EXPECT_EQ(std::string(e.what()).rfind(castError, 0), 0u) << e.what();
    }

    const auto type = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
    auto set = Factory.NewSourceSetOptions(*type);
    auto& nItems = dynamic_cast<TNItemSourceSetOptions&>(*set);
    dynamic_cast<TFolderChoiceOptions&>(nItems.ChoiceOptions()).DataFolder = Dir.File("in");
    // No session file is loaded here. Setting DataFolder and calling Refresh scans the folder, so
    // the item exists before selecting fails on the cast.
    set->Refresh();
    ASSERT_EQ(set->ItemCount(), 1);
    try {
        set->SelectItem(0);
        ADD_FAILURE() << "selected";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind(castError, 0), 0u) << e.what();
    }
}

TEST_F(FolderSessionTest, EmptyFolderSetLoadsWithNoItems) {
    fs::create_directories(Dir.File("empty"));
    WriteFile(Dir.File("s.ldm"), "[Load]\nDataFolder=" + Dir.File("empty") + "\n");
    // An empty folder loads without throwing. With no first file to read, the set has no column
    // names.
    auto set = LoadFolderSet(Dir.File("s.ldm"));
    EXPECT_EQ(set->ItemCount(), 0);
    EXPECT_TRUE(set->SourceOptions().OriginColumnNames.empty());
}

TEST_F(FolderSessionTest, NTo1MapMarksTheDestinationsPlaceInTheSet) {
    fs::create_directories(Dir.File("in"));
    for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
        WriteFile(Dir.File("in/") + name, "v\n1\n");
    }
    WriteFile(Dir.File("s.ldm"), "[Load]\nDataFolder=" + Dir.File("in") + "\nFilter=*.csv\n");
    const auto type = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
    auto sources = Factory.NewSourceSetOptions(*type);
    sources->LoadFromFile(Dir.File("s.ldm"), "Load");
    auto dests = Factory.NewDestSetOptions(*type);
    auto map = Factory.NewItemMapOptions(*type);
    // The map is given both sets, and its item count comes out as the source set's three files.
    map->SetSourceSet(sources.get());
    map->SetDestSet(dests.get());
    ASSERT_EQ(map->ItemCount(), 3);

    const std::vector<std::tuple<bool, bool, std::string>> expected{
        {true, false, "a.csv"}, {false, false, "b.csv"}, {false, true, "c.csv"}};
    auto& dest = dests->DestOptions();
    for (int i = 0; i < 3; ++i) {
        map->SelectItem(i);
        const auto& [first, last, file] = expected[static_cast<std::size_t>(i)];
        EXPECT_TRUE(dest.InSet) << i;
        EXPECT_EQ(dest.FirstInSet, first) << i;
        EXPECT_EQ(dest.LastInSet, last) << i;
        EXPECT_EQ(dynamic_cast<TFileSourceOptions&>(sources->SourceOptions()).GetSourceFile(),
                  Dir.File("in/") + file);
    }

    const auto single = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
    auto singleMap = Factory.NewItemMapOptions(*single);
    auto singleDests = Factory.NewDestSetOptions(*single);
    singleMap->SetDestSet(singleDests.get());
    // A single-source convert type selects item 0 on a map with no source set, and its destination
    // is not marked as part of a set.
    singleMap->SelectItem(0);
    EXPECT_FALSE(singleDests->DestOptions().InSet);
    EXPECT_FALSE(singleDests->DestOptions().FirstInSet);
}

TEST(FolderChoiceTakeScanTest, AMatchingScanIsTakenOnceAndAStaleOneIgnored) {
    TTempDir dir;
    WriteFile(dir.File("a.csv"), "v\n1\n");
    TFolderChoiceOptions options;
    options.DataFolder = dir.Path();
    options.Filter = "*.csv";

    // A scan handed over is used instead of scanning: its file list stands, even one the disk
    // does not hold.
    TFolderScanner scan;
    // The scan's folder is written through ScanFolderOf, the same form the options compare with
    // when deciding whether the scan matches.
    scan.Folder = TFolderChoiceOptions::ScanFolderOf(dir.Path());
    scan.Mask = "*.csv";
    scan.Files = {dir.File("a.csv"), dir.File("z.csv")};
    scan.FileCount = 2;
    scan.FirstFile = dir.File("a.csv");
    options.TakeScan(scan);
    options.Refresh();
    // The handed-over list is used as is, so z.csv counts although the disk holds only a.csv.
    EXPECT_EQ(options.GetItemCount(), 2);
    EXPECT_EQ(options.GetRelativeNames(), (std::vector<std::string>{"a.csv", "z.csv"}));
    // Only once: the next refresh scans.
    options.Refresh();
    // The scan was used up by the first refresh, so this refresh reads the disk and finds one
    // file.
    EXPECT_EQ(options.GetItemCount(), 1);

    // A scan of other settings than the options hold by the time they refresh is not taken.
    for (auto change : std::vector<std::function<void(TFolderScanner&)>>{
             [](TFolderScanner& s) { s.Mask = "*.txt"; },
             [](TFolderScanner& s) { s.IncludeSubFolders = true; },
             [](TFolderScanner& s) { s.Folder += "sub/"; },
             [](TFolderScanner& s) { s.SkipFiles = {"/elsewhere/s.ldm"}; }}) {
        // Each change is applied to a fresh copy of the matching scan, so exactly one field
        // differs each round. The refresh ignores that scan and reads the disk, giving one item.
        TFolderScanner stale = scan;
        change(stale);
        options.TakeScan(stale);
        options.Refresh();
        EXPECT_EQ(options.GetItemCount(), 1);
    }
}

} // namespace
} // namespace kestrin
