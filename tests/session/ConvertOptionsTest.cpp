/*
 * Checks the session-file option groups of a conversion: splitting text, picking the known section
 * a session file uses, the convert-type group that splits a name such as TxtSetToTable into source
 * and destination types, the miscellaneous group of error limit and log file, and the
 * row-selection group. Most tests write a small INI text into a temporary folder, then load or
 * save one group against a named section. They compare the keys read back through TIniFile. Saving
 * a group rewrites only its own keys, so other keys and sections stay, and the last test checks
 * this on a file in the Windows form.
 */
#include "session/ConvertOptions.h"

#include "platform/IniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

using namespace kestrin::test;
using Keys = std::vector<std::pair<std::string, std::string>>;

// Gives the section as ordered key/value pairs, so tests check both the values and the order the
// keys sit in the file.
Keys SectionOf(const std::string& file, const std::string& section) {
    return TIniFile(file).ReadSectionValues(section);
}

TEST(SplitTextTest, Cases) {
    struct Case {
        std::string Text;
        std::string Separator;
        std::vector<std::string> Expected;
    };
    // The whole text is trimmed but the pieces are not: "  a | b  " gives "a " and " b". A leading
    // or trailing separator yields an empty piece, and empty text gives one empty piece rather
    // than none.
    const std::vector<Case> cases{
        {"1|2|5", "|", {"1", "2", "5"}},
        {"  a | b  ", "|", {"a ", " b"}},
        {"a|", "|", {"a", ""}},
        {"|a", "|", {"", "a"}},
        {"a", "|", {"a"}},
        {"", "|", {""}},
        {"a::b", "::", {"a", "b"}},
    };
    // The list starts with a stale entry and is reused for every case, so each call must replace
    // its contents rather than append.
    std::vector<std::string> list{"stale"};
    for (const auto& c : cases) {
        SplitText(c.Text, c.Separator, list);
        EXPECT_EQ(list, c.Expected) << "text '" << c.Text << "'";
    }
}

TEST(DetectSectionTest, Cases) {
    TTempDir dir;
    // File order does not decide: [UNLOAD] before [load] still gives Load, and [Unload] before
    // [Export] gives Unload, so a fixed ranking does. Names match in any case and come back in one
    // spelling, [load] inside a value still counts, and no known name gives an empty string.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"[Load]\nConvertType=TxtToTable\n", "Load"},
        {"[UNLOAD]\nx=1\n[load]\ny=2\n", "Load"},
        {"[Unload]\nx=1\n[Export]\n", "Unload"},
        {"[Import]\n", "Import"},
        {"[export]\n", "Export"},
        {"[Convert]\n", "Convert"},
        {"[TargetDB]\nHost=x\n", ""},
        {"", ""},
        {"Value=[load] inside a value\n", "Load"},
    };
    for (const auto& [content, expected] : cases) {
        WriteFile(dir.File("s.ldr"), content);
        EXPECT_EQ(TDataConvertModel::DetectSection(dir.File("s.ldr")), expected) << content;
    }
    EXPECT_EQ(TDataConvertModel::DetectSection(dir.File("missing.ldr")), "");
}

TEST(ConvertTypeOptionsTest, SplitsConvertTypeAndPredicates) {
    // The name is split at "To", and a Set suffix on either side decides which of the one-to-one,
    // N-to-one and N-to-N predicates holds.
    auto one = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
    EXPECT_EQ(one->SourceType, "Txt");
    EXPECT_EQ(one->DestType, "Table");
    EXPECT_TRUE(one->IsOneToOne());
    EXPECT_FALSE(one->IsNToOne());

    auto set = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
    EXPECT_EQ(set->SourceType, "TxtSet");
    EXPECT_EQ(set->DestType, "Table");
    EXPECT_TRUE(set->IsNToOne());
    EXPECT_FALSE(set->IsOneToOne());
    EXPECT_FALSE(set->IsNToN());

    auto nn = TConvertTypeOptions::CreateFromConvertType("TableSetToTxtSet");
    EXPECT_TRUE(nn->IsNToN());

    // StripSet gives an empty string, not the input, when the type has no Set suffix.
    EXPECT_EQ(TConvertTypeOptions::StripSet("TxtSet"), "Txt");
    EXPECT_EQ(TConvertTypeOptions::StripSet("Txt"), "");
    EXPECT_EQ(TConvertTypeOptions::GetItemNoun("TableSet"), "tables");
    EXPECT_EQ(TConvertTypeOptions::GetItemNoun("MongoCollectionSet"), "collections");
    EXPECT_EQ(TConvertTypeOptions::GetItemNoun("TxtSet"), "files");
}

TEST(ConvertTypeOptionsTest, CloneCompletesTypes) {
    TConvertTypeOptions options;
    options.ConvertType = "TxtSetToTable";
    // This DestType does not match ConvertType: the copy derives only the missing SourceType and
    // keeps the given DestType, while the original stays unfilled.
    options.DestType = "Other";
    auto copy = options.Clone();
    EXPECT_EQ(copy->SourceType, "TxtSet");
    EXPECT_EQ(copy->DestType, "Other");
    EXPECT_EQ(options.SourceType, "");
}

TEST(ConvertTypeOptionsTest, RoundTripKeepsOtherSections) {
    TTempDir dir;
    const auto file = dir.File("s.ldr");
    WriteFile(file, "[TargetDB]\nHost=db\n[Load]\nConvertType=Old\nStale=1\n");
    auto options = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
    options->SaveToFile(file, "Load");
    // Saving overwrites ConvertType where it stands, keeps Stale in place, appends the other keys
    // after it and writes SourceStoreType even when empty.
    EXPECT_EQ(SectionOf(file, "Load"), (Keys{{"ConvertType", "TxtToTable"},
                                             {"Stale", "1"},
                                             {"SourceType", "Txt"},
                                             {"DestType", "Table"},
                                             {"SourceStoreType", ""}}));
    EXPECT_EQ(SectionOf(file, "TargetDB"), (Keys{{"Host", "db"}}));

    // No section name is passed, so CreateFromFile finds the Load section by itself.
    auto loaded = TConvertTypeOptions::CreateFromFile(file);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->SameAs(*options));
    std::string text;
    loaded->Describe(text);
    // Describe joins its header line and the key line with CR LF and lists every key, the empty
    // one included.
    EXPECT_EQ(text, "DataConvertModel class TConvertTypeOptions\r\n"
                    "ConvertType: TxtToTable, SourceType: Txt, DestType: Table, SourceStoreType: ");
}

TEST(ConvertTypeOptionsTest, CreateFromFileRefusesIncompleteTypes) {
    TTempDir dir;
    // A missing DestType, a section with no known name, or no file at all each make CreateFromFile
    // return an empty pointer.
    WriteFile(dir.File("a.ldr"), "[Load]\nConvertType=TxtToTable\nSourceType=Txt\n");
    EXPECT_FALSE(TConvertTypeOptions::CreateFromFile(dir.File("a.ldr")));
    WriteFile(dir.File("b.ldr"), "[Other]\nSourceType=Txt\nDestType=Table\n");
    EXPECT_FALSE(TConvertTypeOptions::CreateFromFile(dir.File("b.ldr")));
    EXPECT_FALSE(TConvertTypeOptions::CreateFromFile(dir.File("missing.ldr")));
}

TEST(ConvertTypeOptionsTest, SelectFileTypeAndStoreType) {
    TTempDir dir;
    // Only with DestType SelectFile is FileType mapped, csv giving Txt; any other DestType is
    // returned unchanged although FileType is present.
    WriteFile(dir.File("a.ldr"), "[Unload]\nDestType=SelectFile\nFileType=csv\nSourceStoreType=X\n");
    EXPECT_EQ(TConvertTypeOptions::GetSelectFileType(dir.File("a.ldr")), "Txt");
    EXPECT_EQ(TConvertTypeOptions::ReadSourceStoreType(dir.File("a.ldr")), "X");
    WriteFile(dir.File("b.ldr"), "[Unload]\nDestType=Excel\nFileType=csv\n");
    EXPECT_EQ(TConvertTypeOptions::GetSelectFileType(dir.File("b.ldr")), "Excel");
}

TEST(ConvertTypeOptionsTest, SameAsOtherClassIsProgrammingError) {
    TConvertTypeOptions type;
    TConvertMiscOptions misc;
    // Comparing groups of different classes throws std::logic_error instead of returning false.
    EXPECT_THROW((void)type.SameAs(misc), std::logic_error);
}

TEST(ConvertMiscOptionsTest, DefaultsRoundTripAndBadInteger) {
    TTempDir dir;
    const auto file = dir.File("s.ldr");
    WriteFile(file, "[Load]\nErrorsToAllow=many\n");
    TConvertMiscOptions options;
    options.ErrorsToAllow = 7;
    // The text that is no integer gives the default 50, replacing the preset 7, and a missing
    // LogFile becomes empty.
    options.LoadFromFile(file, "Load");
    EXPECT_EQ(options.ErrorsToAllow, 50);
    EXPECT_EQ(options.LogFile, "");

    // Zero is saved as 0, not dropped, and reads back equal.
    options.ErrorsToAllow = 0;
    options.LogFile = "/tmp/run.log";
    options.SaveToFile(file, "Load");
    EXPECT_EQ(SectionOf(file, "Load"), (Keys{{"ErrorsToAllow", "0"}, {"LogFile", "/tmp/run.log"}}));
    TConvertMiscOptions loaded;
    loaded.LoadFromFile(file, "Load");
    EXPECT_TRUE(loaded.SameAs(options));
}

TEST(ConvertRowsSelectOptionsTest, RoundTripAndPartRule) {
    TTempDir dir;
    const auto file = dir.File("s.ldr");
    TConvertRowsSelectOptions options;
    options.LoadRowsType = "All";
    options.SkipRows = 5;
    // LoadRows was never set, so it is saved as 0 between the other two keys.
    options.SaveToFile(file, "Load");
    EXPECT_EQ(SectionOf(file, "Load"), (Keys{{"LoadRowsType", "All"}, {"LoadRows", "0"}, {"SkipRows", "5"}}));
    TConvertRowsSelectOptions loaded;
    loaded.LoadFromFile(file, "Load");
    EXPECT_TRUE(loaded.SameAs(options));
    // With a row type of All the skip count does not apply: EffectiveSkipRows is 0 although
    // SkipRows is 5.
    EXPECT_FALSE(loaded.IsPart());
    EXPECT_EQ(loaded.EffectiveSkipRows(), 0);

    // The row type matches in any case, so part counts as Part and the skip count 5 applies.
    WriteFile(file, "[Load]\nLoadRowsType=part\nLoadRows=10\nSkipRows=5\n");
    loaded.LoadFromFile(file, "Load");
    EXPECT_TRUE(loaded.IsPart());
    EXPECT_EQ(loaded.LoadRows, 10);
    EXPECT_EQ(loaded.EffectiveSkipRows(), 5);

    // A section with none of the keys resets every field to empty or zero rather than keeping the
    // earlier load's values.
    WriteFile(file, "[Load]\n");
    loaded.LoadFromFile(file, "Load");
    EXPECT_EQ(loaded.LoadRowsType, "");
    EXPECT_EQ(loaded.LoadRows, 0);
    EXPECT_EQ(loaded.SkipRows, 0);
}

// A session written by the Windows program: Windows-1252 bytes and CR LF line ends.
TEST(SessionFileTest, WindowsFormLoads) {
    TTempDir dir;
    const auto file = dir.File("win.ldr");
    WriteFile(file, "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n"
                    "SourceStoreType=\r\nErrorsToAllow=3\r\nLogFile=C:\\Logs\\caf\xE9.log\r\n"
                    "LoadRowsType=Part\r\nLoadRows=20\r\nSkipRows=2\r\n[TargetDB]\r\nHost=h\r\n");
    EXPECT_EQ(TDataConvertModel::DetectSection(file), "Load");
    auto type = TConvertTypeOptions::CreateFromFile(file);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->DestType, "Table");
    TConvertMiscOptions misc;
    misc.LoadFromFile(file, "Load");
    EXPECT_EQ(misc.ErrorsToAllow, 3);
    // The LogFile byte read as Windows-1252 is held in memory as UTF-8.
    EXPECT_EQ(misc.LogFile, "C:\\Logs\\caf\xC3\xA9.log");
    TConvertRowsSelectOptions rows;
    rows.LoadFromFile(file, "Load");
    EXPECT_EQ(rows.LoadRows, 20);
    EXPECT_EQ(rows.SkipRows, 2);

    // Re-saving keeps the file's form and its other sections.
    misc.ErrorsToAllow = 4;
    misc.SaveToFile(file, "Load");
    const std::string bytes = ReadFile(file);
    // Each search includes CR LF and the single-byte form, so a save writing bare LF or UTF-8
    // bytes would fail here.
    EXPECT_NE(bytes.find("ErrorsToAllow=4\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("caf\xE9.log\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("[TargetDB]\r\nHost=h\r\n"), std::string::npos);
}

} // namespace
} // namespace kestrin
