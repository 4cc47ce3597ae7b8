// Destination options of a table import: the session keys with their older names and defaults,
// the field mapping list, and what the group reads from the destination database.

#include "platform/IniFile.h"
#include "session/DestTestSupport.h"
#include "session/TableDestOptions.h"
#include "values/DBTableStruct.h"
#include "writing/DBWriter.h"
#include "writing/SqlWriter.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

/// A session file holding the [Load] section with the given lines.
std::string SessionFile(const TTempDir& dir, const std::string& lines) {
    // Every call overwrites the same s.ldr in the folder; the header ends in CR LF, so callers end
    // their lines the same way.
    const std::string path = dir.File("s.ldr");
    WriteFile(path, "[Load]\r\n" + lines);
    return path;
}

// The marker <absent> tells a missing key apart from an empty one.
std::string Key(const std::string& file, const std::string& key) {
    return TIniFile(file).ReadString("Load", key, "<absent>");
}

TEST(DestOptionsTest, KeysRoundTrip) {
    TTempDir dir;
    TTableDestOptions dest;
    dest.SchemaName() = "sales";
    dest.TableName() = "orders";
    dest.ImportMode() = "Upsert";
    dest.UpdateKey() = "id";
    dest.TableOptions().SqlFileName = "/tmp/out.sql";
    dest.TableOptions().SqlFileEncoding = "UTF-8";
    // Each item is a name, a format, a NULLIF value and a flag; AddDestItemRaw keeps the format as
    // given, unlike AddDestItem below, which drops it when no table structure marks the field as a
    // date.
    dest.AddDestItemRaw({"id", "", "", false});
    dest.AddDestItemRaw({"placed", "yyyy-mm-dd", "0000-00-00", false});
    dest.AddDestItemRaw({"note", "", "-", false});
    const std::string file = dir.File("s.ldr");
    dest.SaveToFile(file, "Load");

    EXPECT_EQ(Key(file, "DestSchema"), "sales");
    EXPECT_EQ(Key(file, "DestTable"), "orders");
    // Upsert is saved as load type 3.
    EXPECT_EQ(Key(file, "LoadType"), "3");
    EXPECT_EQ(Key(file, "UpdateKey"), "id");
    EXPECT_EQ(Key(file, "SaveToSqlFile"), "/tmp/out.sql");
    EXPECT_EQ(Key(file, "SqlToSqlEncoding"), "UTF-8");
    // Each entry is name#type#format#nullif, joined by |; with no table structure read the type
    // part is empty, so id becomes id### and note becomes note###-.
    EXPECT_EQ(Key(file, "DestFields"), "id###|placed##yyyy-mm-dd#0000-00-00|note###-");

    TTableDestOptions loaded;
    loaded.LoadFromFile(file, "Load");
    // The reloaded mapping splits back into names, formats and NULLIF values held by index.
    EXPECT_TRUE(loaded.SameAs(dest));
    EXPECT_EQ(loaded.DestFieldNames, (std::vector<std::string>{"id", "placed", "note"}));
    EXPECT_EQ(loaded.DestFieldFormat(1), "yyyy-mm-dd");
    EXPECT_EQ(loaded.DestFieldNullIf(1), "0000-00-00");
    EXPECT_EQ(loaded.DestFieldNullIf(2), "-");
    EXPECT_EQ(loaded.DestFieldFormat(2), "");
    EXPECT_EQ(loaded.GetDestName(), "orders");

    // Loading again replaces the mapping rather than adding to it.
    loaded.LoadFromFile(file, "Load");
    EXPECT_EQ(loaded.DestFieldNames.size(), 3u);

    loaded.ImportMode() = "Append";
    EXPECT_FALSE(loaded.SameAs(dest));
}

TEST(DestOptionsTest, LoadTypeNumbersAndModes) {
    TTempDir dir;
    struct TCase {
        std::string Lines;
        std::string Before;
        std::string Expected;
    };
    // The numbers 0 to 3 map to Append, Replace, Update and Upsert, spaces around the number are
    // ignored, and the mode set beforehand is overwritten in each case.
    const std::vector<TCase> cases{
        {"DestTable=t\r\n", "Update", "Append"}, // no key reads as 0
        {"LoadType=0\r\n", "", "Append"},        {"LoadType=1\r\n", "", "Replace"},
        {"LoadType=2\r\n", "", "Update"},        {"LoadType=3\r\n", "", "Upsert"},
        {"LoadType=\r\n", "Upsert", "Append"}, // an empty key reads as a missing one
        {"LoadType= 2 \r\n", "", "Update"},
    };
    for (const auto& c : cases) {
        TTableDestOptions dest;
        dest.ImportMode() = c.Before;
        dest.LoadFromFile(SessionFile(dir, c.Lines), "Load");
        EXPECT_EQ(dest.ImportMode(), c.Expected) << c.Lines;
    }

    // A load type outside 0..3 refuses the session and leaves the group as it was: an unknown
    // mode must never run as another one (an empty mode would empty the table like Replace).
    for (const std::string loadType : {"7", "4", "-1", "abc", "2.5"}) {
        TTableDestOptions dest;
        dest.ImportMode() = "Append";
        dest.TableName() = "kept";
        try {
            dest.LoadFromFile(SessionFile(dir, "DestTable=t\r\nLoadType=" + loadType + "\r\n"), "Load");
            ADD_FAILURE() << "LoadType=" << loadType << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Unknown load type \"" + loadType + "\""), std::string::npos)
                << e.what();
        }
        // Neither the mode nor the table name changed, so the load type is checked before any key
        // is stored.
        EXPECT_EQ(dest.ImportMode(), "Append") << loadType;
        EXPECT_EQ(dest.TableName(), "kept") << loadType;
    }

    // Saving maps back: an empty mode is written as 1, the Replace number, and Struct Only writes
    // no LoadType key at all.
    const std::vector<std::pair<std::string, std::string>> saved{
        {"", "1"},       {"Append", "0"}, {"Replace", "1"},
        {"Update", "2"}, {"Upsert", "3"}, {"Struct Only", "<absent>"}};
    for (const auto& [mode, loadType] : saved) {
        TTempDir out;
        TTableDestOptions dest;
        dest.ImportMode() = mode;
        dest.SaveToFile(out.File("s.ldr"), "Load");
        EXPECT_EQ(Key(out.File("s.ldr"), "LoadType"), loadType) << mode;
    }
}

TEST(DestOptionsTest, SavingKeepsTheUpdateKeyInEveryMode) {
    // The key is read for every load type, even where the mode does not use it, and saving over
    // the same file or to a fresh one writes it.
    for (const std::string loadType : {"0", "1", "2", "3"}) {
        TTempDir dir;
        const std::string file =
            SessionFile(dir, "DestTable=t\r\nLoadType=" + loadType + "\r\nUpdateKey=id\r\n");
        TTableDestOptions dest;
        dest.LoadFromFile(file, "Load");
        EXPECT_EQ(dest.UpdateKey(), "id") << loadType;
        dest.SaveToFile(file, "Load");
        EXPECT_EQ(Key(file, "UpdateKey"), "id") << loadType;
        // A copy saved elsewhere carries the key too.
        dest.SaveToFile(dir.File("copy.ldr"), "Load");
        EXPECT_EQ(Key(dir.File("copy.ldr"), "UpdateKey"), "id") << loadType;
    }
    // A mode without a key of its own leaves the file's key alone.
    TTempDir dir;
    // The file holds a key while the group's own key is empty, since only ImportMode is set.
    const std::string file = SessionFile(dir, "UpdateKey=code\r\n");
    TTableDestOptions append;
    append.ImportMode() = "Append";
    append.SaveToFile(file, "Load");
    EXPECT_EQ(Key(file, "UpdateKey"), "code");
}

TEST(DestOptionsTest, OlderKeysAreReadWhenTheNewOnesAreEmpty) {
    TTempDir dir;
    TTableDestOptions dest;
    // Only the older names are present here: Schema, Table and Fields fill the group, and the
    // schema also reaches TableOptions().SchemaName.
    dest.LoadFromFile(SessionFile(dir, "Schema=old_s\r\nTable=old_t\r\nFields=a#int#NA\r\n"), "Load");
    EXPECT_EQ(dest.SchemaName(), "old_s");
    EXPECT_EQ(dest.TableOptions().SchemaName, "old_s");
    EXPECT_EQ(dest.TableName(), "old_t");
    EXPECT_EQ(dest.DestFieldNames, (std::vector<std::string>{"a"}));

    TTableDestOptions newer;
    // With both names present, DestSchema, DestTable and DestFields win over the older keys.
    newer.LoadFromFile(SessionFile(dir, "DestSchema=s\r\nSchema=old_s\r\nDestTable=t\r\nTable=old_t\r\n"
                                        "DestFields=b###\r\nFields=a#int#NA\r\n"),
                       "Load");
    EXPECT_EQ(newer.SchemaName(), "s");
    EXPECT_EQ(newer.TableName(), "t");
    EXPECT_EQ(newer.DestFieldNames, (std::vector<std::string>{"b"}));

    // Neither key: the mapping keeps what it had.
    TTableDestOptions kept;
    // With no mapping key in the file, loading leaves the existing mapping in place.
    kept.AddDestItemRaw({"x", "", "", false});
    kept.LoadFromFile(SessionFile(dir, "DestTable=t\r\n"), "Load");
    EXPECT_EQ(kept.DestFieldNames, (std::vector<std::string>{"x"}));
}

TEST(DestOptionsTest, DestFieldsEntriesAndSeparators) {
    struct TCase {
        std::string Fields;
        std::vector<std::string> Names;
        std::vector<std::string> Formats;
        std::vector<std::string> NullIfs;
    };
    // One separator is chosen for the whole text: # if it occurs, otherwise a comma, otherwise *.
    // Four parts are name, type, format and NULLIF; three parts are name, type and NULLIF.
    const std::vector<TCase> cases{
        // Comma-separated entries of older sessions.
        {"a,integer,,NA|b,timestamp,yyyy-mm-dd,", {"a", "b"}, {"", "yyyy-mm-dd"}, {"NA", ""}},
        // "*" when neither "#" nor "," occurs.
        {"a*integer*x*y", {"a"}, {"x"}, {"y"}},
        // Three parts: the third is the NULLIF, not the format.
        {"a#integer#NULL|b#text#", {"a", "b"}, {"", ""}, {"NULL", ""}},
        // "#" wins over "," inside a format.
        {"a#date#dd,mm,yyyy#-", {"a"}, {"dd,mm,yyyy"}, {"-"}},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        TTableDestOptions dest;
        dest.LoadFromFile(SessionFile(dir, "DestFields=" + c.Fields + "\r\n"), "Load");
        EXPECT_EQ(dest.DestFieldNames, c.Names) << c.Fields;
        for (std::size_t i = 0; i < c.Names.size(); ++i) {
            EXPECT_EQ(dest.DestFieldFormat(static_cast<int>(i)), c.Formats[i]) << c.Fields << " " << i;
            EXPECT_EQ(dest.DestFieldNullIf(static_cast<int>(i)), c.NullIfs[i]) << c.Fields << " " << i;
        }
    }
    // FieldSeparatorOf ranks # above the comma and the comma above *, and gives # when none of
    // them occurs, as abc shows.
    EXPECT_EQ(TTableDestOptions::FieldSeparatorOf("a,b#c"), "#");
    EXPECT_EQ(TTableDestOptions::FieldSeparatorOf("a*b,c"), ",");
    EXPECT_EQ(TTableDestOptions::FieldSeparatorOf("abc"), "#");

    TTempDir dir;
    TTableDestOptions dest;
    dest.AddDestItemRaw({"old", "", "-", false});
    try {
        // The second entry has only two parts, which neither rule accepts, so the load throws with
        // this exact message.
        dest.LoadFromFile(SessionFile(dir, "DestFields=a#integer#x|b#text\r\n"), "Load");
        FAIL() << "an entry of two parts must be refused";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "TTableDestOptions.LoadFromFile, Parse Fields Error.");
    }
    EXPECT_EQ(dest.DestFieldNames, (std::vector<std::string>{"old"})) << "a refused mapping changes nothing";
    // The old NULLIF survives too, not just the name list, so a failed parse leaves the whole
    // mapping untouched.
    EXPECT_EQ(dest.DestFieldNullIf(0), "-");
}

TEST(DestOptionsTest, SavedGroupEqualsItsCopyInMemory) {
    struct TCase {
        std::string Mode;
        std::string Key;
    };
    // An empty mode is saved as Replace; a key counts only where the mode uses one.
    for (const auto& c : std::vector<TCase>{{"", ""}, {"", "id"}, {"Append", "id"}, {"Replace", "id"}}) {
        TTempDir dir;
        TTableDestOptions dest;
        dest.TableName() = "t";
        dest.ImportMode() = c.Mode;
        dest.UpdateKey() = c.Key;
        const std::string file = dir.File("s.ldr");
        dest.SaveToFile(file, "Load");
        TTableDestOptions loaded;
        loaded.LoadFromFile(file, "Load");
        // Both directions are checked: SameAs must treat an empty mode as Replace and ignore the
        // key for Append and Replace whichever side holds it.
        EXPECT_TRUE(dest.SameAs(loaded)) << c.Mode << "/" << c.Key;
        EXPECT_TRUE(loaded.SameAs(dest)) << c.Mode << "/" << c.Key;
    }
    // For Update the key counts, and a differing table name makes groups unequal.
    TTableDestOptions a;
    TTableDestOptions b;
    a.ImportMode() = b.ImportMode() = "Update";
    a.UpdateKey() = "id";
    EXPECT_FALSE(a.SameAs(b)) << "the key counts for Update";
    b.UpdateKey() = "id";
    b.TableName() = "other";
    EXPECT_FALSE(a.SameAs(b)) << "another table is another destination";
}

TEST(DestOptionsTest, MappingListsAndFlags) {
    TTableDestOptions dest;
    // Without a table structure no field counts as a date: the mapping page drops the format.
    dest.AddDestItem({"d", "yyyy-mm-dd", "", true});
    // AddDestItem drops the first item's date format but keeps its flag, and keeps the second
    // item's NULLIF value.
    dest.AddDestItem({"n", "", "none", false});
    EXPECT_EQ(dest.DestFieldFormat(0), "");
    EXPECT_TRUE(dest.IsDestFieldFlagged(0));
    EXPECT_FALSE(dest.IsDestFieldFlagged(1));
    EXPECT_EQ(dest.DestFieldNullIf(1), "none");
    // An index past the end gives an empty name instead of throwing.
    EXPECT_EQ(dest.DestFieldName(5), "");
    dest.ClearDestItems();
    // ClearDestItems empties the name, NULLIF and flag lists together.
    EXPECT_TRUE(dest.DestFieldNames.empty() && dest.NullIfs.empty() && dest.FlaggedFields.empty());
    // CanConvert is true for an empty mode and false for Struct Only.
    EXPECT_TRUE(dest.CanConvert());
    dest.ImportMode() = "Struct Only";
    EXPECT_FALSE(dest.CanConvert());
}

using DestOptionsDbTest = test::TDestDatabaseTest;

TEST_F(DestOptionsDbTest, RefreshReadsTheTableAndPrepareChoosesTheWriter) {
    Exec("CREATE TABLE " + Table("t") + " (id integer, name varchar(20), placed timestamp)");
    // The table name has spaces around it; Refresh still finds t and GetDestName gives t, so the
    // name is trimmed. The schema set through SchemaName() is also what SchemaOptions() holds.
    auto dest = Dest(" t ", "Replace");
    EXPECT_EQ(dest->SchemaOptions().SchemaName, Schema);
    // Refresh reads the table's fields from the database and copies the group's import mode into
    // the structure.
    dest->Refresh();
    EXPECT_EQ(dest->TableStruct().AllFieldNames, (std::vector<std::string>{"id", "name", "placed"}));
    EXPECT_EQ(dest->TableStruct().ImportMode, "Replace");

    // The mapping page adds every field with "auto detect": only the date field keeps it.
    dest->AddAutoDetectItems();
    // Of the three fields only the timestamp keeps auto detect; the integer and varchar fields get
    // no entry.
    EXPECT_EQ(dest->DateFormats, (std::vector<std::string>{"placed=auto detect"}));
    dest->ClearDestItems();
    dest->AddDestItem({"placed", "yyyy-mm-dd", "", false});
    // A date format on an integer field is dropped, while its NULLIF value 0 is kept.
    dest->AddDestItem({"id", "yyyy-mm-dd", "0", false});
    EXPECT_EQ(dest->DateFormats, (std::vector<std::string>{"placed=yyyy-mm-dd"}));

    // PrepareConvert copies the mapping into the structure in mapping order, not table order, and
    // with no SQL file name picks the database writer bound to that same structure.
    dest->PrepareConvert();
    EXPECT_EQ(dest->TableStruct().FieldNames, (std::vector<std::string>{"placed", "id"}));
    EXPECT_EQ(dest->TableStruct().DateFormats.Value("placed"), "yyyy-mm-dd");
    EXPECT_EQ(dest->TableStruct().NullIfs.Value("id"), "0");
    EXPECT_EQ(dest->DataWriter, dest->DBWriter());
    EXPECT_EQ(dest->DBWriter()->TableStruct(), &dest->TableStruct());

    const TDBConnection& connection = *Factory->GetConnection();
    // The description has the form DB: user@server:port:database, Table: schema.table, built from
    // the connection of the destination factory.
    EXPECT_EQ(dest->GetDestDescription(), "DB: " + connection.Username + "@" + connection.Server + ":" +
                                              std::to_string(connection.Port) + ":" + connection.Database +
                                              ", Table: " + Schema + ".t");
    EXPECT_EQ(dest->GetDestName(), "t");

    // The saved mapping carries the database types the structure knows.
    TTempDir dir;
    dest->SaveToFile(dir.File("s.ldr"), "Load");
    // With the structure read, each entry's type part is the database's own type name, so placed
    // carries timestamp without time zone.
    EXPECT_EQ(Key(dir.File("s.ldr"), "DestFields"),
              "placed#timestamp without time zone#yyyy-mm-dd#|id#integer##0");

    // An SQL file name makes the next PrepareConvert choose the SQL writer instead.
    dest->TableOptions().SqlFileName = dir.File("out.sql");
    dest->PrepareConvert();
    EXPECT_EQ(dest->DataWriter, &dest->SqlWriter());

    std::string text;
    dest->Describe(text);
    // Once the table has been read, Describe includes the database types of all its fields.
    EXPECT_NE(text.find("Dest All Field DB Type:"), std::string::npos);
}

TEST_F(DestOptionsDbTest, RefreshOfAMissingTableRaisesAndAnEmptyNameReadsNothing) {
    auto dest = Dest("missing", "Append");
    // A table missing from the schema makes Refresh throw.
    EXPECT_ANY_THROW(dest->Refresh());
    // A name of spaces only counts as empty, so Refresh reads nothing and leaves the field list
    // empty instead of throwing.
    dest->TableName() = "   ";
    dest->Refresh();
    EXPECT_TRUE(dest->TableStruct().AllFieldNames.empty());
}

} // namespace
} // namespace kestrin
