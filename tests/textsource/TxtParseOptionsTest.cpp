/*
 * Checks TTxtParseOptions, the text-source settings kept in one section of an INI session file.
 * The tests cover the keys it writes, how it reads them back (including older key names and a file
 * written on Windows), the defaults for absent keys, and how ApplyTo passes the settings to a
 * TTxtReader. Saved sections are read back through TIniFile directly, so the tests fix the on-disk
 * format as well as the round trip. TTxtFileChoiceOptions is checked alongside for the file-name
 * key alone.
 */
#include "textsource/TxtParseOptions.h"

#include "platform/IniFile.h"
#include "support/TestSupport.h"
#include "textsource/TxtReader.h"

#include <gtest/gtest.h>
#include <tuple>

namespace kestrin {
namespace {

using namespace kestrin::test;
using Keys = std::vector<std::pair<std::string, std::string>>;

// LoadFromFile resets every field, not only those whose keys are present: the Delimiter and
// HasHeader set before the call are replaced by defaults.
TEST(TxtParseOptionsTest, DefaultsForMissingKeys) {
    TTempDir dir;
    WriteFile(dir.File("s.ldr"), "[Load]\nOther=1\n");
    TTxtParseOptions options;
    options.Delimiter = U';';
    options.HasHeader = true;
    options.LoadFromFile(dir.File("s.ldr"), "Load");
    EXPECT_EQ(options.FileName, "");
    EXPECT_EQ(options.EncodingName, "Auto Detect");
    EXPECT_EQ(options.StartRow, 1);
    EXPECT_EQ(options.Delimiter, U'\0');
    EXPECT_EQ(options.Quote, U'\0');
    EXPECT_FALSE(options.HasHeader);
    EXPECT_FALSE(options.MultiLine);
    EXPECT_EQ(options.ColumnCount, 0);
}

TEST(TxtParseOptionsTest, SavesEveryKeyAndLoadsBack) {
    TTempDir dir;
    const auto file = dir.File("s.ldr");
    TTxtParseOptions options;
    options.FileName = "/data/in.csv";
    options.EncodingName = "UTF-8";
    options.StartRow = 3;
    options.Delimiter = U'\t';
    options.Quote = U'"';
    options.HasHeader = true;
    options.MultiLine = false;
    options.ColumnCount = 7;
    // Booleans are written as -1 and 0, and a tab delimiter as the word TAB. The file name is not
    // among the written keys, so the loaded copy has an empty FileName. The section lists the keys
    // in the order they were written.
    options.SaveToFile(file, "Load");
    EXPECT_EQ(TIniFile(file).ReadSectionValues("Load"), (Keys{{"SourceEncodingName", "UTF-8"},
                                                              {"TxtStartRow", "3"},
                                                              {"SourceDelimiter", "TAB"},
                                                              {"SourceQuotedBy", "\""},
                                                              {"SourceHeader", "-1"},
                                                              {"SourceMultiLine", "0"},
                                                              {"SourceColumnCount", "7"}}));
    // SameAs compares the loaded options field by field with the saved ones, so a value lost on
    // the way would show up here.
    TTxtParseOptions loaded;
    loaded.LoadFromFile(file, "Load");
    EXPECT_TRUE(loaded.SameAs(options));
    EXPECT_EQ(loaded.FileName, "");

    loaded.FileName = "/other.csv";
    EXPECT_TRUE(loaded.SameAs(options)) << "the file name is not compared";
    loaded.MultiLine = true;
    EXPECT_FALSE(loaded.SameAs(options));
}

// TAB and WHITESPACE are spelled as words; other delimiters are stored as the character itself, a
// non-ASCII one as UTF-8 bytes. Saving must give back the same spelling that was loaded, so load
// and save are inverses for each name.
TEST(TxtParseOptionsTest, DelimiterNames) {
    TTempDir dir;
    const std::vector<std::pair<std::string, char32_t>> cases{
        {"TAB", U'\t'}, {"WHITESPACE", U' '}, {"|", U'|'}, {",", U','}, {"\xC2\xA7", U'\u00A7'}};
    for (const auto& [name, expected] : cases) {
        WriteFile(dir.File("s.ldr"), "[Load]\nSourceDelimiter=" + name + "\n");
        TTxtParseOptions options;
        options.LoadFromFile(dir.File("s.ldr"), "Load");
        EXPECT_EQ(options.Delimiter, expected) << name;
        options.SaveToFile(dir.File("s.ldr"), "Load");
        EXPECT_EQ(TIniFile(dir.File("s.ldr")).ReadString("Load", "SourceDelimiter", "?"), name);
    }
}

// Sessions of older versions carry only the old key names.
TEST(TxtParseOptionsTest, OlderKeysFallBack) {
    // Booleans in old keys accept both 1 and -1 as true, and every field, the file name included,
    // is found under its older key.
    TTempDir dir;
    const auto file = dir.File("old.ldr");
    WriteFile(file, "[Load]\nDataFile=/data/old.csv\nEncodingName=UTF-8\nDelimiter=;\nQuotedBy='\n"
                    "Header=1\nMultiLine=-1\nColumnCount=4\n");
    TTxtParseOptions options;
    options.LoadFromFile(file, "Load");
    EXPECT_EQ(options.FileName, "/data/old.csv");
    EXPECT_EQ(options.EncodingName, "UTF-8");
    EXPECT_EQ(options.Delimiter, U';');
    EXPECT_EQ(options.Quote, U'\'');
    EXPECT_TRUE(options.HasHeader);
    EXPECT_TRUE(options.MultiLine);
    EXPECT_EQ(options.ColumnCount, 4);

    // TTxtFileChoiceOptions takes the file name from the same older key when the newer one is
    // absent.
    TTxtFileChoiceOptions choice;
    choice.LoadFromFile(file, "Load");
    EXPECT_EQ(choice.FileName, "/data/old.csv");
}

// When a key appears under both names, the newer one decides. The exceptions shown are an "Auto
// Detect" encoding and a false header, which fall back to the older key's value. The delimiter and
// column count keep the newer values even though the older ones differ.
TEST(TxtParseOptionsTest, NewerKeysWinOverOlder) {
    TTempDir dir;
    const auto file = dir.File("s.ldr");
    WriteFile(file, "[Load]\nSourceFile=/new.csv\nDataFile=/old.csv\nSourceEncodingName=Auto Detect\n"
                    "EncodingName=UTF-8\nSourceDelimiter=|\nDelimiter=;\nSourceHeader=0\nHeader=1\n"
                    "SourceColumnCount=2\nColumnCount=9\n");
    TTxtParseOptions options;
    options.LoadFromFile(file, "Load");
    EXPECT_EQ(options.FileName, "/new.csv");
    EXPECT_EQ(options.EncodingName, "UTF-8") << "Auto Detect falls back to the older key";
    EXPECT_EQ(options.Delimiter, U'|');
    EXPECT_TRUE(options.HasHeader) << "false falls back to the older key";
    EXPECT_EQ(options.ColumnCount, 2);

    TTxtFileChoiceOptions choice;
    choice.LoadFromFile(file, "Load");
    EXPECT_EQ(choice.FileName, "/new.csv");
    // Two file choices holding the same name compare equal, whichever key the name was loaded
    // from.
    TTxtFileChoiceOptions same;
    same.FileName = "/new.csv";
    EXPECT_TRUE(choice.SameAs(same));
}

// The file uses CR LF line ends and Windows-1252 bytes. The file name and the delimiter are
// converted to UTF-8 on load, and the CR does not stay in any value.
TEST(TxtParseOptionsTest, WindowsSessionFileLoads) {
    TTempDir dir;
    const auto file = dir.File("win.ldr");
    WriteFile(file, "[Load]\r\nSourceFile=C:\\Daten\\M\xFCller.csv\r\nSourceEncodingName=ANSI\r\n"
                    "TxtStartRow=2\r\nSourceDelimiter=\xA7\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\n"
                    "SourceMultiLine=0\r\nSourceColumnCount=0\r\n");
    TTxtParseOptions options;
    options.LoadFromFile(file, "Load");
    EXPECT_EQ(options.FileName, "C:\\Daten\\M\xC3\xBCller.csv");
    EXPECT_EQ(options.StartRow, 2);
    EXPECT_EQ(options.Delimiter, U'\u00A7');
    EXPECT_EQ(options.Quote, U'"');
    EXPECT_TRUE(options.HasHeader);
}

// ApplyTo copies delimiter, header and encoding into the reader, and checks that the file exists
// before doing so.
TEST(TxtParseOptionsTest, ApplyToConfiguresReader) {
    TTempDir dir;
    WriteFile(dir.File("in.csv"), "a;b\n1;2\n");
    TTxtParseOptions options;
    options.FileName = dir.File("in.csv");
    options.EncodingName = "UTF-8";
    options.Delimiter = U';';
    options.HasHeader = true;
    options.StartRow = 1;
    TTxtReader reader;
    options.ApplyTo(reader);
    EXPECT_EQ(reader.Delimiter, U';');
    EXPECT_TRUE(reader.HasHeader());
    EXPECT_EQ(reader.EncodingName, "UTF-8");

    // A missing file raises an error whose text is "Can not find file: " followed by the full
    // path.
    options.FileName = dir.File("missing.csv");
    try {
        options.ApplyTo(reader);
        FAIL() << "a missing file must be reported";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Can not find file: " + dir.File("missing.csv"));
    }
}

// A session that says nothing about multi-line records reads them when the file's first lines hold
// a quoted value that goes on; one that says off keeps them off.
TEST(TxtParseOptionsTest, MultiLineProposedOnlyWhenTheSessionIsSilent) {
    // Each case writes a session that sets delimiter, quote and header, and either leaves the
    // multi-line key out or sets it to 0 under the new or the old name. The reader reads
    // multi-line records only when the key is absent and the file opens with a quoted value that
    // runs past a line break. A stray quote, as in plain.csv, is not enough.
    TTempDir dir;
    WriteFile(dir.File("quoted.csv"), "id,note\n1,\"first\nsecond\"\n2,x\n");
    WriteFile(dir.File("plain.csv"), "id,note\n1,55\" screen\n2,x\n");
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"quoted.csv", "", true},
        {"quoted.csv", "SourceMultiLine=0\n", false},
        {"quoted.csv", "MultiLine=0\n", false},
        {"plain.csv", "", false},
    };
    for (const auto& [file, key, multiLine] : cases) {
        WriteFile(dir.File("s.ldr"), "[Load]\nSourceFile=" + dir.File(file) +
                                         "\nSourceDelimiter=,\nSourceQuotedBy=\"\nSourceHeader=-1\n" + key);
        TTxtParseOptions options;
        options.LoadFromFile(dir.File("s.ldr"), "Load");
        TTxtReader reader;
        options.ApplyTo(reader);
        EXPECT_EQ(reader.MultiLine, multiLine) << file << " " << key;
        // The proposal reaches only the reader; the options keep MultiLine false, so saving them
        // afterwards writes the session's own setting.
        EXPECT_FALSE(options.MultiLine);
    }
}

} // namespace
} // namespace kestrin
