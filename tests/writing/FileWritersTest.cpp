/*
 * Checks the flat-file writers, the rejected-row file creator and the SQL script writer by writing
 * into temporary folders and comparing the files byte for byte. Text writers get an encoding,
 * header names and options, then a file name, and the rows go through the shared WriteRows helper.
 * Failure cases call BeforeWork directly to see the file step throw. The bad-row tests drive
 * TBadFileCreator with an in-memory reader in the order SetDataReader, StartCreate,
 * AddCurrentRecord or AddText, then Finish.
 */
#include "pgaccess/PostgresConvertClassInit.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "support/TestSupport.h"
#include "textsource/DataReader.h"
#include "values/DBTableStruct.h"
#include "writing/BadFileCreator.h"
#include "writing/SqlWriter.h"
#include "writing/TxtWriter.h"
#include "writing/WritingTestSupport.h"

#include <filesystem>

namespace kestrin {
namespace {

// The bytes that the "UTF-8 + BOM" encoding and the bad-row files in these tests write before any
// text.
const std::string kBom = "\xEF\xBB\xBF";

/// A record source over rows held in memory, with the bad-row file name it is given.
class TMemoryReader : public TDataReader {
public:
    TMemoryReader(std::vector<std::string> names, std::vector<std::vector<std::string>> rows,
                  std::string badFile)
        : FNames(std::move(names)), FRows(std::move(rows)), FBadFile(std::move(badFile)) {}
    // Record numbers start at 1, so ColumnValue reads row FRecNo - 1, and HasNext holds while
    // FRecNo lies in 1..row count; FRecNo comes from TDataReader.
    void Open() override { FRecNo = 1; }
    void Close() override {}
    // No range check here; a later ColumnValue outside the rows throws std::out_of_range from
    // at().
    std::int64_t GotoIndex(std::int64_t index) override { return FRecNo = index; }
    bool HasNext() override { return FRecNo >= 1 && FRecNo <= static_cast<std::int64_t>(FRows.size()); }
    void Next() override { ++FRecNo; }
    std::string ColumnName(int index) const override { return FNames.at(static_cast<std::size_t>(index)); }
    std::string_view ColumnValue(int index) override {
        return FRows.at(static_cast<std::size_t>(FRecNo - 1)).at(static_cast<std::size_t>(index));
    }
    std::int64_t RowCount() override { return static_cast<std::int64_t>(FRows.size()); }
    int ColumnCount() const override { return static_cast<int>(FNames.size()); }
    std::string SourceDescription() const override { return "memory"; }
    // Handed back unchanged, so each bad-row test chooses where the rejected rows go.
    std::string BadFileName() const override { return FBadFile; }

private:
    std::vector<std::string> FNames;
    std::vector<std::vector<std::string>> FRows;
    std::string FBadFile;
};

/// Writes one file of two records through a text writer.
void WriteTxt(TTxtWriter& writer, const std::string& file,
              const std::vector<std::vector<std::string>>& rows) {
    writer.SetFileName(file);
    test::WriteRows(writer, rows);
}

// Header names and values are quoted, with inner quotes doubled. Inside a value, CR LF turns into
// one space and a lone LF is dropped, so one\r\ntwo\nthree becomes one twothree. Each line ends
// with CR LF.
TEST(TxtWriterTest, QuotesDoublesInnerQuotesAndFlattensLineBreaks) {
    test::TTempDir dir;
    TTxtWriter writer;
    writer.SetEncodingName("UTF-8");
    writer.HeaderNames = {"id", "say \"x\""};
    writer.WriteHeader = true;
    WriteTxt(writer, dir.File("out.csv"), {{"1", "say \"hi\""}, {"2", "one\r\ntwo\nthree"}});
    EXPECT_EQ(test::ReadFile(dir.File("out.csv")),
              "\"id\",\"say \"\"x\"\"\"\r\n\"1\",\"say \"\"hi\"\"\"\r\n\"2\",\"one twothree\"\r\n");
}

// With QuoteAll off, the ftInteger column goes out bare and the ftString one stays quoted;
// TrailingDelimiter adds one more ';' after the last field, giving 12;"x";.
TEST(TxtWriterTest, BareNumbersAndTrailingDelimiterWhenAsked) {
    test::TTempDir dir;
    TTxtWriter writer;
    writer.SetEncodingName("UTF-8");
    writer.HeaderNames = {"n", "t"};
    writer.TypeNames = writer.HeaderNames;
    writer.FieldTypes = {{"n", TFieldType::ftInteger}, {"t", TFieldType::ftString}};
    writer.QuoteAll = false;
    writer.TrailingDelimiter = true;
    writer.Delimiter = ";";
    WriteTxt(writer, dir.File("out.txt"), {{"12", "x"}});
    EXPECT_EQ(test::ReadFile(dir.File("out.txt")), "12;\"x\";\r\n");
}

// "Ansi" and "ANSI" give the same bytes, so the encoding name is matched ignoring case. The empty
// name gives the same 16-bit units as "Unicode", but without its two leading mark bytes.
TEST(TxtWriterTest, EachOutputEncodingWritesItsMarkAndBytes) {
    struct TCase {
        std::string Name;
        std::string Expected;
    };
    // "é" and "€": two-byte and three-byte UTF-8, 0xE9 and 0x80 in Windows-1252.
    const std::string text = "\xC3\xA9\xE2\x82\xAC";
    // The lengths are passed explicitly because these literals hold NUL bytes, where the
    // char-pointer constructor would stop.
    const std::vector<TCase> cases = {
        {"UTF-8 + BOM", kBom + "\"" + text + "\"\r\n"},
        {"UTF-8", "\"" + text + "\"\r\n"},
        {"ANSI", "\"\xE9\x80\"\r\n"},
        {"Unicode", std::string("\xFF\xFE\"\0\xE9\0\xAC\x20\"\0\r\0\n\0", 14)},
        {"Unicode Big Endian", std::string("\xFE\xFF\0\"\0\xE9\x20\xAC\0\"\0\r\0\n", 14)},
        {"", std::string("\"\0\xE9\0\xAC\x20\"\0\r\0\n\0", 12)},
        {"Ansi", "\"\xE9\x80\"\r\n"},
    };
    test::TTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTxtWriter writer;
        writer.SetEncodingName(c.Name);
        writer.HeaderNames = {"a"};
        WriteTxt(writer, dir.File("enc.txt"), {{text}});
        EXPECT_EQ(test::ReadFile(dir.File("enc.txt")), c.Expected);
    }
}

// An empty Quote leaves the value bare, so the file holds only the mark, the two 16-bit units for
// the one four-byte UTF-8 character, and the line end.
TEST(TxtWriterTest, CharacterOutsideTheBasicPlaneBecomesASurrogatePair) {
    test::TTempDir dir;
    TTxtWriter writer;
    writer.SetEncodingName("Unicode");
    writer.Quote = "";
    writer.HeaderNames = {"a"};
    WriteTxt(writer, dir.File("u.txt"), {{"\xF0\x9F\x98\x80"}});
    EXPECT_EQ(test::ReadFile(dir.File("u.txt")), std::string("\xFF\xFE\x3D\xD8\x00\xDE\r\0\n\0", 10));
}

// The current file moves to .bak, replacing the older backup, and the new content takes its name.
TEST(FlatFileWriterTest, ExistingFileMovesToBakReplacingAnOlderOne) {
    test::TTempDir dir;
    const std::string file = dir.File("sub/out.csv");
    std::filesystem::create_directories(dir.File("sub"));
    test::WriteFile(file, "previous");
    test::WriteFile(file + ".bak", "oldest");
    TTxtWriter writer;
    writer.SetEncodingName("UTF-8");
    writer.HeaderNames = {"a"};
    WriteTxt(writer, file, {{"new"}});
    EXPECT_EQ(test::ReadFile(file), "\"new\"\r\n");
    EXPECT_EQ(test::ReadFile(file + ".bak"), "previous");
}

// The #yyyy# macro is expanded in ExpandedFileName, and the missing x/y folders are created when
// the file is written there.
TEST(FlatFileWriterTest, MissingFoldersAreCreatedAndDateMacrosExpanded) {
    test::TTempDir dir;
    TTxtWriter writer;
    writer.SetEncodingName("UTF-8");
    writer.HeaderNames = {"a"};
    writer.SetFileName(dir.File("x/y/out_#yyyy#.csv"));
    EXPECT_EQ(writer.ExpandedFileName().find('#'), std::string::npos);
    EXPECT_EQ(writer.GetDescription(), "To File: " + writer.ExpandedFileName());
    WriteTxt(writer, writer.FileName(), {{"v"}});
    EXPECT_EQ(test::ReadFile(writer.ExpandedFileName()), "\"v\"\r\n");
}

// When the existing file cannot be renamed to .bak, BeforeWork throws EFileWriteError and the
// file's content stays as it was.
TEST(FlatFileWriterTest, AFileThatCannotBeMovedAsideIsNeverOverwritten) {
    test::TTempDir dir;
    const std::string file = dir.File("out.csv");
    test::WriteFile(file, "precious");
    // A folder in the place of the backup: the rename fails, so the file must stay as it is.
    std::filesystem::create_directories(file + ".bak/inside");
    TTxtWriter writer;
    writer.SetEncodingName("UTF-8");
    writer.HeaderNames = {"a"};
    writer.SetFileName(file);
    EXPECT_THROW(writer.BeforeWork(), EFileWriteError);
    EXPECT_EQ(test::ReadFile(file), "precious");
}

// plain is a file, so plain/sub cannot be created and BeforeWork throws EFileWriteError.
TEST(FlatFileWriterTest, AFolderThatCannotBeCreatedIsReported) {
    test::TTempDir dir;
    test::WriteFile(dir.File("plain"), "x");
    TTxtWriter writer;
    writer.HeaderNames = {"a"};
    writer.SetFileName(dir.File("plain/sub/out.csv"));
    EXPECT_THROW(writer.BeforeWork(), EFileWriteError);
}

class BadFileCreatorTest : public test::TPrivateHomeTest {
protected:
    // Two records under the header id,note, the second with a CR LF inside its note; badFile
    // becomes the reader's BadFileName.
    TMemoryReader Reader(const std::string& badFile) {
        return TMemoryReader({"id", "note"}, {{"1", "say \"hi\""}, {"2", "a\r\nb"}}, badFile);
    }
};

// The file starts with the mark and, since the source has a header, the quoted column names.
// Records are quoted like the text writer's output, and the file name is BadFileName unchanged.
TEST_F(BadFileCreatorTest, RejectedRecordsWithBomHeaderAndQuoting) {
    test::TTempDir dir;
    auto reader = Reader(dir.File("orders_bad.csv"));
    reader.SetHasHeader(true);
    reader.Open();
    TBadFileCreator bad;
    bad.SetDataReader(reader);
    bad.StartCreate();
    bad.AddCurrentRecord();
    reader.Next();
    bad.AddCurrentRecord();
    bad.Finish();
    EXPECT_TRUE(bad.HasBadRows());
    EXPECT_EQ(bad.FileName(), dir.File("orders_bad.csv"));
    EXPECT_EQ(test::ReadFile(bad.FileName()),
              kBom + "\"id\",\"note\"\r\n\"1\",\"say \"\"hi\"\"\"\r\n\"2\",\"a b\"\r\n");
}

TEST_F(BadFileCreatorTest, NoHeaderLineWithoutSourceHeader) {
    test::TTempDir dir;
    auto reader = Reader(dir.File("orders_bad.csv"));
    reader.Open();
    TBadFileCreator bad;
    bad.SetDataReader(reader);
    bad.StartCreate();
    bad.AddCurrentRecord();
    bad.Finish();
    EXPECT_EQ(test::ReadFile(bad.FileName()), kBom + "\"1\",\"say \"\"hi\"\"\"\r\n");
}

// Finish with no added record deletes the file left by an earlier run.
TEST_F(BadFileCreatorTest, RunWithoutRejectsRemovesAnOlderFile) {
    test::TTempDir dir;
    test::WriteFile(dir.File("orders_bad.csv"), "from an earlier run");
    auto reader = Reader(dir.File("orders_bad.csv"));
    reader.Open();
    TBadFileCreator bad;
    bad.SetDataReader(reader);
    bad.StartCreate();
    bad.Finish();
    EXPECT_FALSE(bad.HasBadRows());
    EXPECT_FALSE(std::filesystem::exists(dir.File("orders_bad.csv")));
}

// AddText writes its text as given, unquoted, in call order among the records, so the UTF-8 bytes
// arrive unchanged after the header.
TEST_F(BadFileCreatorTest, RecordsAndFailedGroupsShareOneUtf8File) {
    test::TTempDir dir;
    auto reader = Reader(dir.File("orders_bad.csv"));
    reader.SetHasHeader(true);
    reader.Open();
    TBadFileCreator bad;
    bad.SetDataReader(reader);
    bad.StartCreate();
    bad.AddText("\r\n 7,'Zo\xC3\xAB' ");
    bad.AddCurrentRecord();
    bad.AddText("\r\n 8,'x' ");
    bad.Finish();
    EXPECT_EQ(test::ReadFile(bad.FileName()), kBom + "\"id\",\"note\"\r\n\r\n 7,'Zo\xC3\xAB' \r\n"
                                                     "\"1\",\"say \"\"hi\"\"\"\r\n\r\n 8,'x' \r\n");
}

// The folder named by BadFileName cannot be made, so the file goes to Documents/Kestrin under
// Home, keeping its base name.
TEST_F(BadFileCreatorTest, UnwritableSourceFolderFallsBackToDocumentsFolder) {
    test::TTempDir dir;
    // A plain file in the place of the source's folder: nothing can be created there.
    test::WriteFile(dir.File("data"), "");
    auto reader = Reader(dir.File("data/orders_bad.csv"));
    reader.Open();
    TBadFileCreator bad;
    bad.SetDataReader(reader);
    bad.StartCreate();
    bad.AddCurrentRecord();
    bad.Finish();
    EXPECT_EQ(bad.FileName(), Home.Path() + "/Documents/Kestrin/orders_bad.csv");
    EXPECT_EQ(test::ReadFile(bad.FileName()), kBom + "\"1\",\"say \"\"hi\"\"\"\r\n");
}

// With both places unusable, AddCurrentRecord swallows the failure and counts no bad row, AddText
// throws, and Finish still completes.
TEST_F(BadFileCreatorTest, FileThatCannotBeCreatedLosesTheRecordButNotTheRun) {
    test::TTempDir dir;
    test::WriteFile(dir.File("data"), "");
    // No documents folder either: HOME is a plain file.
    test::TScopedEnv home("HOME", dir.File("data"));
    auto reader = Reader(dir.File("data/orders_bad.csv"));
    reader.Open();
    TBadFileCreator bad;
    bad.SetDataReader(reader);
    bad.StartCreate();
    EXPECT_NO_THROW(bad.AddCurrentRecord());
    EXPECT_FALSE(bad.HasBadRows());
    EXPECT_THROW(bad.AddText("x"), std::exception);
    EXPECT_NO_THROW(bad.Finish());
}

// Without field types the writer asks for a sample. From 12, a date and x it treats id as a number
// and when as a date, so 13 goes out bare, the date goes inside to_timestamp, and it's is quoted
// with its quote doubled.
TEST(SqlWriterTest, WithoutFieldTypesTheSampleDecidesDatesAndNumbers) {
    RegisterPostgresDBClasses();
    RegisterPostgresConvertClasses();
    TDBTableStruct s;
    s.SetDBType("Postgres");
    s.SchemaName = "public";
    s.TableName = "t";
    s.ImportMode = "Append";
    s.FieldNames = {"id", "when", "note"};
    test::TTempDir dir;
    TSqlWriter writer;
    writer.SetEncodingName("UTF-8");
    writer.SetTableStruct(s);
    writer.SetFileName(dir.File("t.sql"));
    EXPECT_EQ(writer.GetFieldNames(), s.FieldNames);
    ASSERT_TRUE(writer.NeedReadSourceSample());
    writer.ReadSourceSample({{"12", "2019-01-02 10:30:00", "x"}});
    writer.BeforeWork();
    writer.NewRecord();
    writer.SetValue(0, "13");
    writer.SetValue(1, "2019-01-03 11:00:00");
    writer.SetValue(2, "it's");
    writer.Write();
    writer.AfterWork();
    const std::string script = test::ReadFile(dir.File("t.sql"));
    // rfind starting at position 0 can only match there, so this checks the script's beginning.
    EXPECT_EQ(script.rfind("insert into \"public\".\"t\" (\"id\",\"when\",\"note\") "
                           "\r\n  values (13,"
                           "(to_timestamp('+00 ' || '2019-01-03 11:00:00', 'TZH ",
                           0),
              0u)
        << script;
    // The last 13 characters are the note literal, the closing parenthesis, " ;" and CR LF.
    EXPECT_EQ(script.substr(script.size() - 13), ",'it''s') ;\r\n") << script;
}

} // namespace
} // namespace kestrin
