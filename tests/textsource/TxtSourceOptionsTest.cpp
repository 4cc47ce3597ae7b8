/*
 * Tests TTxtSourceOptions: saving and loading its keys in a session file, older key names, column
 * selection, passing settings to its TTxtReader, downloading a URL source during load, sampling
 * with Refresh, and building the reader used for conversion. Session files are written with
 * WriteFile and read back through TIniFile, so the saved key order and values are checked exactly.
 * Downloads go through the static TFileSourceOptions::Downloader, which TScopedDownloader replaces
 * for one test.
 */
#include "platform/IniFile.h"
#include "support/TestSupport.h"
#include "textsource/FileSourceOptions.h"
#include "textsource/TxtReader.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

using namespace kestrin::test;
using Keys = std::vector<std::pair<std::string, std::string>>;

/// Installs a download function for one test and removes it afterwards.
class TScopedDownloader {
public:
    // Downloader is static and shared by every options object. The constructor sets it and the
    // destructor resets it to nullptr, so one test's stub cannot reach later tests.
    explicit TScopedDownloader(TFileSourceOptions::TDownloadFunction function) {
        TFileSourceOptions::Downloader = std::move(function);
    }
    ~TScopedDownloader() { TFileSourceOptions::Downloader = nullptr; }
};

// Saving writes only the Load section and leaves TargetDB as it was; the ConvertType already in
// the file stays ahead of the new keys. Column indexes are stored one-based (0,1,4 gives 1|2|5),
// true is stored as -1 and false as 0.
TEST(TxtSourceOptionsTest, SavesKeysInOrderAndLoadsEqual) {
    TTempDir dir;
    const auto session = dir.File("s.ldr");
    WriteFile(session, "[Load]\nConvertType=TxtToTable\n[TargetDB]\nHost=db\n");
    TTxtSourceOptions options;
    options.SourceFile = "/data/in.csv";
    options.FileChoice().FileName = "/data/in.csv";
    options.SelectedColumnIndexes = {0, 1, 4};
    options.SelectedColumnNames = {"id", "name", "born"};
    options.ParseOptions().Delimiter = U',';
    options.ParseOptions().Quote = U'"';
    options.ParseOptions().HasHeader = true;
    options.SaveToFile(session, "Load");
    EXPECT_EQ(TIniFile(session).ReadSectionValues("Load"), (Keys{{"ConvertType", "TxtToTable"},
                                                                 {"Columns", "1|2|5"},
                                                                 {"SelectedColumnNames", "id|name|born"},
                                                                 {"MapColumns", "0"},
                                                                 {"SourceFile", "/data/in.csv"},
                                                                 {"SourceUrl", ""},
                                                                 {"SourceEncodingName", "Auto Detect"},
                                                                 {"TxtStartRow", "1"},
                                                                 {"SourceDelimiter", ","},
                                                                 {"SourceQuotedBy", "\""},
                                                                 {"SourceHeader", "-1"},
                                                                 {"SourceMultiLine", "0"},
                                                                 {"SourceColumnCount", "0"}}));
    EXPECT_EQ(TIniFile(session).ReadString("TargetDB", "Host", ""), "db");

    // Loading turns the stored indexes back to zero-based, copies SourceFile into the parse
    // options' FileName, and derives Name (the stem) and ShortName (the file name) from it.
    TTxtSourceOptions loaded;
    loaded.LoadFromFile(session, "Load");
    EXPECT_TRUE(loaded.SameAs(options));
    EXPECT_EQ(loaded.SelectedColumnIndexes, (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(loaded.ParseOptions().FileName, "/data/in.csv");
    EXPECT_EQ(loaded.Name, "in");
    EXPECT_EQ(loaded.ShortName(), "in.csv");
    std::string text;
    loaded.Describe(text);
    EXPECT_EQ(text, "DataConvertModel class TTxtSourceOptions\r\nSource:/data/in.csv");

    // SameAs also compares parse options, so changing only the delimiter makes the two differ.
    loaded.ParseOptions().Delimiter = U';';
    EXPECT_FALSE(loaded.SameAs(options));
}

// Older sessions use DataFile for the source and TAB as a delimiter name, and both are still read.
// When SourceFile and DataFile are both present, SourceFile wins. A Columns value with a part that
// is not a number makes LoadFromFile throw std::runtime_error.
TEST(TxtSourceOptionsTest, OlderSessionAndSelectionKeys) {
    TTempDir dir;
    const auto session = dir.File("s.ldr");
    WriteFile(session, "[Load]\nDataFile=/old/data.txt\nColumns=2|3\nMapColumns=1\nDelimiter=TAB\n");
    TTxtSourceOptions options;
    options.LoadFromFile(session, "Load");
    EXPECT_EQ(options.SourceFile, "/old/data.txt");
    EXPECT_EQ(options.GetSourceFile(), "/old/data.txt");
    EXPECT_EQ(options.SelectedColumnIndexes, (std::vector<int>{1, 2}));
    EXPECT_TRUE(options.MapColumns);
    EXPECT_EQ(options.ParseOptions().Delimiter, U'\t');

    WriteFile(session, "[Load]\nSourceFile=/new.csv\nDataFile=/old.csv\n");
    options.LoadFromFile(session, "Load");
    EXPECT_EQ(options.GetSourceFile(), "/new.csv");

    WriteFile(session, "[Load]\nColumns=1|x\n");
    EXPECT_THROW(options.LoadFromFile(session, "Load"), std::runtime_error);
}

// ValidateSelection keeps an index beyond the column list (5 with three columns). SelectAllColumns
// selects 0 to the last index. With a header, IsAllColumnsSelected also compares the selected
// names with the column names in order. GetSelectedColumnNameList follows the index order, and
// IndexOfOriginColumn returns -1 for an unknown name.
TEST(TxtSourceOptionsTest, ColumnSelectionRules) {
    TTxtSourceOptions options;
    options.OriginColumnNames = {"a", "b", "c"};
    options.SelectedColumnIndexes = {0, 5};
    options.ValidateSelection();
    EXPECT_EQ(options.SelectedColumnIndexes.size(), 2u) << "file sources keep the selection";

    options.SelectAllColumns();
    EXPECT_EQ(options.SelectedColumnIndexes, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(options.IsAllColumnsSelected());

    options.ParseOptions().HasHeader = true;
    options.SelectedColumnNames = {"a", "c", "b"};
    EXPECT_FALSE(options.IsAllColumnsSelected()) << "names compared in order";
    options.SelectedColumnIndexes = {2, 0};
    EXPECT_EQ(options.GetSelectedColumnNameList(), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(options.IndexOfOriginColumn("c"), 2);
    EXPECT_EQ(options.IndexOfOriginColumn("z"), -1);
}

// PrepareDataReader copies the options onto the owned TTxtReader: the file name, delimiter and
// AddFileNameColumn all reach it, and Name is set from the file's stem.
TEST(TxtSourceOptionsTest, ConfigDataReaderAppliesEverySetting) {
    TTempDir dir;
    WriteFile(dir.File("in.csv"), "a|b\n1|2\n");
    TTxtSourceOptions options;
    options.SetSourceFile(dir.File("in.csv"));
    options.ParseOptions().Delimiter = U'|';
    options.AddFileNameColumn = true;
    options.PrepareDataReader();
    EXPECT_EQ(options.TxtReader().FileName(), dir.File("in.csv"));
    EXPECT_EQ(options.TxtReader().Delimiter, U'|');
    EXPECT_TRUE(options.TxtReader().AddFileNameColumn);
    EXPECT_EQ(options.Name, "in");
}

// With SourceUrl set, LoadFromFile calls the downloader once with the URL and the SourceFile path
// as its target, so the local copy is replaced. SourceText then shows the URL, and the Url and
// DataFile params give the two ends.
TEST(TxtSourceOptionsTest, UrlDownloadsBeforeLoadWithoutWindow) {
    TTempDir dir;
    const auto local = dir.File("copy.csv");
    WriteFile(local, "old\n");
    WriteFile(dir.File("s.ldr"), "[Load]\nSourceFile=" + local + "\nSourceUrl=https://example.test/a.csv\n");
    std::vector<std::string> calls;
    TScopedDownloader downloader([&](const std::string& url, const std::string& target) {
        calls.push_back(url + " -> " + target);
        WriteFile(target, "new\n");
    });
    TTxtSourceOptions options;
    options.LoadFromFile(dir.File("s.ldr"), "Load");
    EXPECT_EQ(calls, (std::vector<std::string>{"https://example.test/a.csv -> " + local}));
    EXPECT_EQ(ReadFile(local), "new\n");
    EXPECT_EQ(options.SourceText(), "https://example.test/a.csv");
    EXPECT_EQ(options.GetParam("Url"), "https://example.test/a.csv");
    EXPECT_EQ(options.GetParam("DataFile"), local);
}

// An exception from the downloader ends LoadFromFile; the message is "Download exception: "
// followed by the downloader's own text.
TEST(TxtSourceOptionsTest, FailedDownloadAbortsLoad) {
    TTempDir dir;
    WriteFile(dir.File("s.ldr"), "[Load]\nSourceFile=" + dir.File("x.csv") + "\nSourceUrl=http://h/x.csv\n");
    TScopedDownloader downloader(
        [](const std::string&, const std::string&) { throw std::runtime_error("Download Failed."); });
    TTxtSourceOptions options;
    try {
        options.LoadFromFile(dir.File("s.ldr"), "Load");
        FAIL() << "the load must fail";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Download exception: Download Failed.");
    }
}

// Refresh reads the header names and keeps the first 10 of the 12 records as samples.
TEST(TxtSourceOptionsTest, RefreshAndPrepareConvert) {
    TTempDir dir;
    std::string content = "a,b,c\n";
    for (int i = 1; i <= 12; ++i) {
        content += std::to_string(i) + ",x" + std::to_string(i) + ",y" + std::to_string(i) + "\n";
    }
    WriteFile(dir.File("in.csv"), content);
    TTxtSourceOptions options;
    options.SetSourceFile(dir.File("in.csv"));
    options.FileChoice().FileName = dir.File("in.csv");
    options.ParseOptions().Delimiter = U',';
    options.ParseOptions().HasHeader = true;
    options.Refresh();
    EXPECT_EQ(options.OriginColumnNames, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(options.SampleRows.size(), 10u);
    EXPECT_EQ(options.SampleRows.front(), (std::vector<std::string>{"1", "x1", "y1"}));
    EXPECT_EQ(options.SampleRows.back(), (std::vector<std::string>{"10", "x10", "y10"}));

    // Nothing selected: everything, and the reader itself.
    options.PrepareConvert();
    EXPECT_EQ(options.SelectedColumnNames, options.OriginColumnNames);
    EXPECT_EQ(&options.GetDataReader(), options.DataReader());

    // The names select, in their order.
    options.SelectedColumnNames = {"c", "a"};
    options.SelectedColumnIndexes = {2, 0};
    // With a selection, GetDataReader returns a separate reader that holds only the chosen columns
    // in the selected order.
    options.PrepareConvert();
    TDataReader& reader = options.GetDataReader();
    EXPECT_NE(&reader, options.DataReader());
    reader.Open();
    ASSERT_EQ(reader.ColumnCount(), 2);
    EXPECT_EQ(reader.ColumnName(0), "c");
    // Index 1 is column a because the selection is c then a; its value in the first record is "1".
    EXPECT_EQ(std::string(reader.ColumnValue(1)), "1");
    reader.Close();
}

// Equal column names, from a header or from a headerless file's first record: the saved indexes
// pick the columns, not the first column of that name.
TEST(TxtSourceOptionsTest, DuplicateColumnNamesKeepTheSelectedColumns) {
    for (const bool header : {true, false}) {
        TTempDir dir;
        WriteFile(dir.File("dup.csv"), "x,x,y\n1,2,3\n");
        TTxtSourceOptions options;
        options.SetSourceFile(dir.File("dup.csv"));
        options.ParseOptions().Delimiter = U',';
        options.ParseOptions().HasHeader = header;
        options.SelectedColumnIndexes = {1, 2};
        options.SelectedColumnNames = {"x", "y"};
        options.PrepareConvert();
        TDataReader& reader = options.GetDataReader();
        // PrepareConvert must keep the indexes: looking the names up would map "x" to column 0.
        EXPECT_EQ(options.SelectedColumnIndexes, (std::vector<int>{1, 2})) << header;
        reader.Open();
        reader.GotoIndex(header ? 1 : 2);
        ASSERT_EQ(reader.ColumnCount(), 2);
        EXPECT_EQ(std::string(reader.ColumnValue(0)), "2") << header;
        EXPECT_EQ(std::string(reader.ColumnValue(1)), "3") << header;
        reader.Close();
    }
}

// Refresh of a missing file passes on the reader's "Can not find file" message with the path.
TEST(TxtSourceOptionsTest, RefreshOfMissingFileRaises) {
    TTempDir dir;
    TTxtSourceOptions options;
    options.SetSourceFile(dir.File("gone.csv"));
    try {
        options.Refresh();
        FAIL() << "a missing file must be reported";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Can not find file: " + dir.File("gone.csv"));
    }
}

} // namespace
} // namespace kestrin
