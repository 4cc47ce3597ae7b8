/*
 * Tests the text reader by writing small files into a temporary folder, configuring a TTxtReader
 * from a TReaderSetup, and comparing its field names and records with expected values. The
 * table-driven AssemblyTest covers how lines become records: headers, padding, blank lines,
 * quotes, multi-line values, delimiters, the UTF-8 byte-order mark and start rows. The fixture
 * tests cover record numbering, GotoIndex, column bounds, reopening, the file-name column, file
 * checks, the debug log, files larger than one read block, and wrapping the reader in column and
 * row window readers. Reading tests set the options and the file name before calling Open.
 */
#include "textsource/TxtReader.h"

#include "app/DebugHelper.h"
#include "support/TestSupport.h"
#include "textsource/PartColumnDataReader.h"
#include "textsource/PartRowDataReader.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrin {
namespace {

using test::TTempDir;
using test::WriteFile;
using TRecords = std::vector<std::vector<std::string>>;

// Defaults describe a comma-delimited file quoted by double quotes, with a header, one line per
// record, no fixed width (ColumnCount 0), read from row 1. Each case overrides only the fields it
// names through designated initializers.
struct TReaderSetup {
    char32_t Delimiter = U',';
    char32_t Quote = U'"';
    bool Header = true;
    bool MultiLine = false;
    int ColumnCount = 0;
    int StartRow = 1;
};

// Copies every setup field onto the reader and sets the file name last. SetFileName throws
// EDataReaderError for a missing or empty file (see FileChecks), so the file must already be
// written when this is called.
void Configure(TTxtReader& reader, const std::string& path, const TReaderSetup& setup) {
    reader.Delimiter = setup.Delimiter;
    reader.Quote = setup.Quote;
    reader.SetHasHeader(setup.Header);
    reader.MultiLine = setup.MultiLine;
    reader.SetColumnCount(setup.ColumnCount);
    reader.StartRow = setup.StartRow;
    reader.SetFileName(path);
}

/// The records as the record loop reads them: Open, GotoIndex(1) when RowCount is above 0, then
/// HasNext/Next, each record as its whole DataList.
TRecords ReadRecords(TTxtReader& reader) {
    TRecords records;
    reader.Open();
    // RowCount is taken once after Open and also bounds the loop, so at most RowCount records are
    // collected even if HasNext stays true.
    int rows = reader.RowCount();
    // With zero rows the jump is skipped, and the RecNo bound stops the loop at once, because
    // RecNo is 1 after Open; a header-only file therefore gives an empty list.
    if (rows > 0)
        reader.GotoIndex(1);
    while (reader.HasNext() && reader.RecNo() <= rows) {
        // DataList holds every value of the current record, so a record longer than the header
        // (long_record_kept_whole) keeps all its values.
        records.push_back(reader.DataList().ToVector());
        reader.Next();
    }
    return records;
}

// One table row. Name becomes the test suffix, Content is written byte for byte as the file, Names
// is the expected FieldNames, and Records lists the expected DataList of each record in order.
struct TAssemblyCase {
    const char* Name;
    std::string Content;
    TReaderSetup Setup;
    std::vector<std::string> Names;
    TRecords Records;
};

// Without a header, the first record's values, including an empty last one, become FieldNames, and
// that record is still data. With MultiLine, a record spans lines while a quote that opened a
// field is unclosed, or while it has fewer values than ColumnCount or the header's width. Lines
// joined to reach the count meet with CR LF; quoted line ends keep their own bytes. For example,
// "a,b\nc,d\n" with ColumnCount 3 reads a and b, then joins the next line into b, giving a,
// "b\r\nc", d. Short final records are padded with empty values.
const std::vector<TAssemblyCase> kAssemblyCases = {
    {"header_and_records",
     "a,b,c\r\n1,2,3\r\n4,5,6\r\n",
     {},
     {"a", "b", "c"},
     {{"1", "2", "3"}, {"4", "5", "6"}}},
    {"short_record_padded", "a,b,c\n1\n", {}, {"a", "b", "c"}, {{"1", "", ""}}},
    {"long_record_kept_whole", "a,b\n1,2,3\n", {}, {"a", "b"}, {{"1", "2", "3"}}},
    {"blank_lines_skipped", "a,b\n\n \t \n1,2\n\n3,4\n\n", {}, {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
    {"no_header_first_record_is_data", "x,y\n1,2\n", {.Header = false}, {"x", "y"}, {{"x", "y"}, {"1", "2"}}},
    // Without a header an empty last value of the first record is still a column.
    {"no_header_empty_last_value_is_a_column",
     "1,2,\n3,4,5\n6,7,8\n",
     {.Header = false},
     {"1", "2", ""},
     {{"1", "2", ""}, {"3", "4", "5"}, {"6", "7", "8"}}},
    {"no_header_empty_last_value_with_column_count",
     "1,2,\n3,4,5\n",
     {.Header = false, .ColumnCount = 3},
     {"1", "2", ""},
     {{"1", "2", ""}, {"3", "4", "5"}}},
    {"multiline_quoted_value_keeps_line_feed",
     "1,'two\nlines',3\n4,5,6\n",
     {.Quote = U'\'', .Header = false, .MultiLine = true},
     {"1", "two\nlines", "3"},
     {{"1", "two\nlines", "3"}, {"4", "5", "6"}}},
    {"multiline_quoted_value_keeps_crlf_and_cr",
     "a,b\r\n1,\"x\r\ny\rz\"\r\n2,w\r\n",
     {.MultiLine = true},
     {"a", "b"},
     {{"1", "x\r\ny\rz"}, {"2", "w"}}},
    // A quote that does not open its field is an ordinary character: the record ends with its line.
    {"multiline_stray_quote_inside_field",
     "item,size,n\nTV,55\" screen,1\nRadio,small,2\nLamp,\"40\"\" shade\",3\n",
     {.MultiLine = true},
     {"item", "size", "n"},
     {{"TV", "55\" screen", "1"}, {"Radio", "small", "2"}, {"Lamp", "40\" shade", "3"}}},
    {"multiline_quote_closed_then_reopened",
     "a,b,c\n\"x\",\"y\nz\",1\n2,3,4\n",
     {.MultiLine = true},
     {"a", "b", "c"},
     {{"x", "y\nz", "1"}, {"2", "3", "4"}}},
    {"multiline_doubled_quote_at_line_end_keeps_value_open",
     "a,b\n1,\"say \"\"\nhi\"\"\"\n2,x\n",
     {.MultiLine = true},
     {"a", "b"},
     {{"1", "say \"\nhi\""}, {"2", "x"}}},
    {"multiline_by_column_count",
     "a,b\nc,d\n",
     {.Header = false, .MultiLine = true, .ColumnCount = 3},
     {"a", "b\r\nc", "d"},
     {{"a", "b\r\nc", "d"}}},
    {"multiline_blank_lines_kept_in_value",
     "h1,h2,h3\n1,\"para1\n\n \npara2\",2\n\n3,4,5\n",
     {.MultiLine = true},
     {"h1", "h2", "h3"},
     {{"1", "para1\n\n \npara2", "2"}, {"3", "4", "5"}}},
    {"multiline_short_last_record_padded",
     "a,b,c\n1,2,3\n4,5\n",
     {.MultiLine = true},
     {"a", "b", "c"},
     {{"1", "2", "3"}, {"4", "5", ""}}},
    {"multiline_open_record_before_trailing_blank_line",
     "a,b,c\n1,2,3\n4,5\n\n",
     {.MultiLine = true},
     {"a", "b", "c"},
     {{"1", "2", "3"}, {"4", "5", ""}}},
    {"multiline_only_record_short",
     "a,b\n",
     {.Header = false, .MultiLine = true, .ColumnCount = 3},
     {"a", "b"},
     {{"a", "b", ""}}},
    {"multiline_unclosed_quote_at_end", "a,b\n1,\"x\ny\n", {.MultiLine = true}, {"a", "b"}, {{"1", "x\ny"}}},
    {"multiline_short_record_over_many_lines",
     "1,\n2\n3,4\n5\n",
     {.Header = false, .MultiLine = true, .ColumnCount = 4},
     {"1", "2\r\n3", "4\r\n5"},
     {{"1", "2\r\n3", "4\r\n5", ""}}},
    {"multiline_short_record_then_quoted_lines",
     "a,b,c\n1,x\n\"y\nz\",w\n",
     {.MultiLine = true},
     {"a", "b", "c"},
     {{"1", "x\r\n\"y\r\nz\"", "w"}}},
    {"multiline_short_record_after_quoted_value",
     "1,\"p\"\nq,r\ns\n",
     {.Header = false, .MultiLine = true, .ColumnCount = 4},
     {"1", "p", "q", "r"},
     {{"1", "p", "q", "r"}, {"s", "", "", ""}}},
    {"multiline_quoted_header", "\"a\nb\",c\n1,2\n", {.MultiLine = true}, {"a\nb", "c"}, {{"1", "2"}}},
    // Exporters write a vertical tab for a line break in a cell: it stays in the value.
    {"control_characters_stay_in_unquoted_values",
     "a,b,c\n1,x\x0By\x1F,3\n",
     {},
     {"a", "b", "c"},
     {{"1", "x\x0By\x1F", "3"}}},
    {"control_character_delimiter",
     "a\x01"
     "b\x01"
     "c\n1\x01\x01"
     "3\n\x01"
     "5\x01\n",
     {.Delimiter = U'\x01'},
     {"a", "b", "c"},
     {{"1", "", "3"}, {"", "5", ""}}},
    {"no_multiline_quote_does_not_join", "a,b\n1,\"x\ny\",2\n", {}, {"a", "b"}, {{"1", "x"}, {"y\"", "2"}}},
    {"trailing_empty_header_cells_not_columns", "a,b,,\n1,2,3,4\n", {}, {"a", "b"}, {{"1", "2", "3", "4"}}},
    {"all_header_cells_empty", " , ,\n1,2,3\n", {}, {}, {{"1", "2", "3"}}},
    {"cr_line_ends", "a,b\r1,2\r3,4", {}, {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
    {"utf8_bom_removed",
     "\xEF\xBB\xBF"
     "a,\xC3\xA9\n1,\xE2\x82\xAC\n",
     {},
     {"a", "\xC3\xA9"},
     {{"1", "\xE2\x82\xAC"}}},
    {"tab_delimited", "a\tb\n1\t\t3\n", {.Delimiter = U'\t'}, {"a", "b"}, {{"1", "", "3"}}},
    {"web_server_log",
     "127.0.0.1 - frank [10/Oct/2000:13:55:36 -0700] \"GET /a.gif HTTP/1.0\" 200 2326\n"
     "127.0.0.1 - - [10/Oct/2000:13:56:01 -0700] \"GET / HTTP/1.0\" 404 7\n",
     {.Delimiter = U' ', .Header = false},
     {"127.0.0.1", "-", "frank", "10/Oct/2000:13:55:36 -0700", "GET /a.gif HTTP/1.0", "200", "2326"},
     {{"127.0.0.1", "-", "frank", "10/Oct/2000:13:55:36 -0700", "GET /a.gif HTTP/1.0", "200", "2326"},
      {"127.0.0.1", "-", "-", "10/Oct/2000:13:56:01 -0700", "GET / HTTP/1.0", "404", "7"}}},
    {"brackets_without_log_time_stamp_kept",
     "[x] a\n[y] b\n",
     {.Delimiter = U' ', .Header = false},
     {"[x]", "a"},
     {{"[x]", "a"}, {"[y]", "b"}}},
    {"web_log_with_header_not_recognised",
     "ip time\n1.2.3.4 [10/Oct/2000:13:55:36 -0700]\n",
     {.Delimiter = U' '},
     {"ip", "time"},
     {{"1.2.3.4", "[10/Oct/2000:13:55:36", "-0700]"}}},
    {"start_row_skips_lines", "junk\n\nx,y\n1,2\n", {.StartRow = 3}, {"x", "y"}, {{"1", "2"}}},
};

// Parameterised fixture; each TAssemblyCase becomes one test instance.
class AssemblyTest : public ::testing::TestWithParam<TAssemblyCase> {};

// Each case gets its own temporary folder, removed when dir goes out of scope. FieldNames is
// compared only after the whole file has been read.
TEST_P(AssemblyTest, GivesNamesAndRecords) {
    const TAssemblyCase& c = GetParam();
    TTempDir dir;
    std::string path = dir.File("data.csv");
    WriteFile(path, c.Content);
    TTxtReader reader;
    Configure(reader, path, c.Setup);
    TRecords records = ReadRecords(reader);
    EXPECT_EQ(reader.FieldNames(), c.Names);
    EXPECT_EQ(records, c.Records);
}

// The case Name becomes the test name suffix, so names must be unique and use only the letters,
// digits and underscores that gtest accepts.
INSTANTIATE_TEST_SUITE_P(TxtReader, AssemblyTest, ::testing::ValuesIn(kAssemblyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Gives each test a fresh temporary folder. Write puts content into a named file there and returns
// its path for Configure.
class TxtReaderTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& content) {
        std::string path = Dir.File(name);
        WriteFile(path, content);
        return path;
    }
    TTempDir Dir;
};

TEST_F(TxtReaderTest, RecordNumbersAndRowCountWithHeader) {
    std::string content = "a,b\n";
    for (int i = 1; i <= 10; ++i)
        content += std::to_string(i) + ",x\n";
    TTxtReader reader;
    Configure(reader, Write("h.csv", content), {});
    reader.Open();
    EXPECT_EQ(reader.LineCount(), 11);
    EXPECT_EQ(reader.RowCount(), 10);
    EXPECT_EQ(reader.RecNo(), 1);
    EXPECT_EQ(reader.ColumnValue(0), "1");
    // PositionText reports the file line of the current record, with a leading space.
    EXPECT_EQ(reader.PositionText(), " Line 2");
    // GotoIndex returns the record number it moved to, and it moves backwards as well as forwards.
    EXPECT_EQ(reader.GotoIndex(4), 4);
    EXPECT_EQ(reader.ColumnValue(0), "4");
    EXPECT_EQ(reader.GotoIndex(1), 1);
    EXPECT_EQ(reader.ColumnValue(0), "1");
    // Beyond the end: the record number asked for, and no record.
    EXPECT_EQ(reader.GotoIndex(15), 15);
    EXPECT_FALSE(reader.HasNext());
}

// StartRow 3 makes the third line the header. RowCount is the six lines less the three up to and
// including the header, and GotoIndex(3) lands on the third data record, whose name is "c".
TEST_F(TxtReaderTest, StartRowWithHeader) {
    TTxtReader reader;
    Configure(reader, Write("s.csv", "skip me\nand me\nid,name\n1,a\n2,b\n3,c\n"), {.StartRow = 3});
    reader.Open();
    EXPECT_EQ(reader.FieldNames(), (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(reader.RowCount(), 6 - 3);
    EXPECT_EQ(reader.ColumnValue(1), "a");
    EXPECT_EQ(reader.GotoIndex(3), 3);
    EXPECT_EQ(reader.ColumnValue(1), "c");
}

// The file gets the FF FE byte-order mark, and each text byte is followed by a zero byte, which is
// little-endian UTF-16 for these units.
TEST_F(TxtReaderTest, StartRowInUtf16File) {
    std::string content = "\xFF\xFE";
    for (char c : std::string("skip\r\nid,n\r\n1,\xE4\r\n"))
        content += std::string{c, '\0'};
    TTxtReader reader;
    // EncodingName is set before Configure so that Open decodes with it.
    reader.EncodingName = "Unicode";
    Configure(reader, Write("u.csv", content), {.StartRow = 2});
    reader.Open();
    EXPECT_EQ(reader.FieldNames(), (std::vector<std::string>{"id", "n"}));
    // The one unit above the ASCII range must come back converted to the two-byte form expected
    // here, not as its raw single byte.
    EXPECT_EQ(reader.ColumnValue(1), "\xC3\xA4");
}

// Without a byte-order mark and with first characters whose units hold no zero byte, the start
// row is still found in the encoding the reader was given.
TEST_F(TxtReaderTest, StartRowInUtf16FileWithoutBom) {
    // For "Unicode" each unit is written low byte first; for "Unicode Big Endian" it is written
    // high byte first. The same text is used in both byte orders.
    for (std::string_view encoding : {"Unicode", "Unicode Big Endian"}) {
        std::string content;
        for (char16_t u : std::u16string(u"\u20AC\u20AC\r\nid,n\r\n1,x\r\n")) {
            const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
            content += encoding == "Unicode" ? std::string{low, high} : std::string{high, low};
        }
        TTxtReader reader;
        reader.EncodingName = std::string(encoding);
        // substr(0, 9) gives "Unicode" and "Unicode B", so the two encodings write to different
        // files in the same folder.
        Configure(reader, Write("w" + std::string(encoding.substr(0, 9)) + ".csv", content), {.StartRow = 2});
        reader.Open();
        EXPECT_EQ(reader.FieldNames(), (std::vector<std::string>{"id", "n"})) << encoding;
        EXPECT_EQ(reader.ColumnValue(1), "x") << encoding;
    }
}

// A header line alone gives names and a width of 3 but no record: right after Open, HasNext is
// false and RowCount is 0.
TEST_F(TxtReaderTest, HeaderOnlyFileHasNoRecords) {
    TTxtReader reader;
    Configure(reader, Write("h.csv", "a,b,c\r\n"), {});
    reader.Open();
    EXPECT_EQ(reader.FieldNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(reader.ColumnCount(), 3);
    EXPECT_FALSE(reader.HasNext());
    EXPECT_EQ(reader.RowCount(), 0);
}

// ColumnValue accepts indexes 0 to RecordWidth-1. Index 3 on a three-value record throws with the
// index in the message, and so does -1.
TEST_F(TxtReaderTest, ColumnsBeyondTheRecord) {
    TTxtReader reader;
    Configure(reader, Write("c.csv", "a,b,c\n1,2,3\n"), {});
    reader.Open();
    EXPECT_EQ(reader.ColumnValue(2), "3");
    try {
        reader.ColumnValue(3);
        FAIL() << "no error";
    } catch (const EDataReaderError& e) {
        EXPECT_STREQ(e.what(), "Read Data, Out of index: 3");
    }
    EXPECT_THROW(reader.ColumnValue(-1), EDataReaderError);

    // A width set above the header's pads the header and every record to it.
    reader.Close();
    reader.SetColumnCount(5);
    reader.Open();
    // RecordWidth follows the set count (5) while ColumnCount stays at the header's 3, so index 4
    // is an empty padded value and 5 is out of range.
    EXPECT_EQ(reader.RecordWidth(), 5);
    EXPECT_EQ(reader.ColumnCount(), 3);
    EXPECT_EQ(reader.ColumnValue(4), "");
    EXPECT_THROW(reader.ColumnValue(5), EDataReaderError);
}

// With MultiLine on, the one-value record "1" meets the end of the file before it reaches the
// header's three values.
TEST_F(TxtReaderTest, ShortRecordGivesEmptyValuesUpToColumnCount) {
    TTxtReader reader;
    Configure(reader, Write("c.csv", "a,b,c\n1\n"), {.MultiLine = true});
    reader.Open();
    // The header set the width; the record was padded to it.
    EXPECT_EQ(reader.RecordWidth(), 3);
    EXPECT_EQ(reader.ColumnValue(2), "");
    // After Close there is no current record, so RecordWidth reports 0.
    reader.Close();
    EXPECT_EQ(reader.RecordWidth(), 0);
}

// ReadRecords calls Open itself, so the second call reopens the closed reader and must start again
// from the first record.
TEST_F(TxtReaderTest, ReopensAfterClose) {
    TTxtReader reader;
    Configure(reader, Write("r.csv", "a\n1\n2\n"), {});
    EXPECT_EQ(ReadRecords(reader), (TRecords{{"1"}, {"2"}}));
    reader.Close();
    EXPECT_EQ(ReadRecords(reader), (TRecords{{"1"}, {"2"}}));
}

// AddFileNameColumn appends one column named FileName after the file's own columns. Its value is
// the file name without the folder. FileNameWithoutExt takes effect without reopening and drops
// only the last extension (a.b.csv gives a.b).
TEST_F(TxtReaderTest, FileNameColumn) {
    TTxtReader reader;
    Configure(reader, Write("a.b.csv", "x,y\n1,2\n"), {});
    reader.AddFileNameColumn = true;
    reader.Open();
    ASSERT_EQ(reader.ColumnCount(), 3);
    EXPECT_EQ(reader.ColumnName(2), "FileName");
    EXPECT_EQ(reader.ColumnValue(2), "a.b.csv");
    reader.FileNameWithoutExt = true;
    EXPECT_EQ(reader.ColumnValue(2), "a.b");
    EXPECT_EQ(reader.ColumnValue(1), "2");
}

// SetFileName checks the file at once, before any Open. A missing path and a zero-byte file each
// throw EDataReaderError with the full path in the message.
TEST_F(TxtReaderTest, FileChecks) {
    TTxtReader reader;
    std::string missing = Dir.File("missing.csv");
    try {
        reader.SetFileName(missing);
        FAIL() << "no error";
    } catch (const EDataReaderError& e) {
        EXPECT_EQ(std::string(e.what()), "Can not find file: " + missing);
    }
    std::string empty = Write("empty.csv", "");
    try {
        reader.SetFileName(empty);
        FAIL() << "no error";
    } catch (const EDataReaderError& e) {
        EXPECT_EQ(std::string(e.what()), "The file is empty: " + empty);
    }
}

TEST(FileReader, BadFileName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/d/orders.csv", "/d/orders_bad.txt"}, {"/d/orders.txt", "/d/orders_bad.csv"},
        {"/d/b.xls", "/d/b_bad.csv"},           {"/d/b.xlsx", "/d/b_bad.csv"},
        {"/d/b.TXT", "/d/b_bad.txt"},           {"/d/noext", "/d/noext_bad.txt"},
        {"/d.x/noext", "/d.x/noext_bad.txt"},   {"/d/a.b.txt", "/d/a.b_bad.csv"},
    };
    for (const auto& [source, bad] : cases) {
        TTempDir dir;
        // The name is checked for existence first; build the same name inside a temporary folder.
        std::string path = dir.Path() + source;
        // Sources sit in subfolders such as /d or /d.x, so those folders are created under the
        // temporary folder first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, "a\n");
        TTxtReader reader;
        reader.SetFileName(path);
        EXPECT_EQ(reader.BadFileName(), dir.Path() + bad) << source;
    }
}

// Below 1024 the size is whole bytes. At 1024 it becomes 1.000 KB. MB values have three decimals
// and are padded to eight characters: 1536000 gives "   1.465", and 5 GiB stays in MB as 5120.000.
TEST(FileReader, SizeText) {
    EXPECT_EQ(FileSizeText(0), "0 Bytes");
    EXPECT_EQ(FileSizeText(1023), "1023 Bytes");
    EXPECT_EQ(FileSizeText(1024), "1.000 KB");
    EXPECT_EQ(FileSizeText(1536000), "   1.465 MB");
    EXPECT_EQ(FileSizeText(5LL * 1024 * 1024 * 1024), "5120.000 MB");
}

// The log is cleared, then two readers open the same file. The size ("a,b\n1,2\n" is 8 bytes) and
// the line count must appear, and "8 Bytes" only once (first find equals last find). Describe
// still returns its text on every call.
TEST_F(TxtReaderTest, DescribesFileOnceInLog) {
    TDebugHelper::Initialize();
    TDebugHelper::ClearDebugLog();
    std::string path = Write("once.csv", "a,b\n1,2\n");
    for (int i = 0; i < 2; ++i) {
        TTxtReader reader;
        Configure(reader, path, {});
        reader.Open();
        EXPECT_EQ(reader.Describe(), "DataReader class TTxtReader\r\n Desc: From File: " + path);
    }
    std::string log = TDebugHelper::GetDebugLog();
    EXPECT_NE(log.find("8 Bytes"), std::string::npos);
    EXPECT_NE(log.find("2 lines"), std::string::npos);
    EXPECT_EQ(log.find("8 Bytes"), log.rfind("8 Bytes"));
}

TEST_F(TxtReaderTest, RecordsAcrossBlockBoundaries) {
    // More than one 4 MiB block, with multi-byte characters and quoted values throughout.
    std::string content = "id,text,amount\n";
    const int rows = 250000;
    for (int i = 1; i <= rows; ++i)
        content += std::to_string(i) + ",\"caf\xC3\xA9, \"\"" + std::to_string(i) + "\"\" \xE2\x82\xAC\"," +
                   std::to_string(i % 97) + ".25\r\n";
    // Guards the premise: if kBlockStep grew past half the content, the file would no longer cross
    // two block boundaries.
    ASSERT_GT(content.size(), 2u * TBlockTextReader::kBlockStep);
    TTxtReader reader;
    Configure(reader, Write("big.csv", content), {});
    reader.Open();
    ASSERT_EQ(reader.RowCount(), rows);
    reader.GotoIndex(1);
    int count = 0;
    while (reader.HasNext() && reader.RecNo() <= rows) {
        ++count;
        const std::string n = std::to_string(count);
        // The expected value has the doubled quotes undone to single quotes. The first mismatch
        // breaks the loop, so one failure is reported instead of thousands.
        if (reader.ColumnValue(0) != n ||
            reader.ColumnValue(1) != "caf\xC3\xA9, \"" + n + "\" \xE2\x82\xAC") {
            ADD_FAILURE() << "record " << count << ": " << reader.ColumnValue(0) << " "
                          << reader.ColumnValue(1);
            break;
        }
        reader.Next();
    }
    EXPECT_EQ(count, rows);
}

TEST_F(TxtReaderTest, MultiLineRecordsAcrossBlockBoundaries) {
    // Records of two lines each over several blocks, then a quoted value that the end of the file
    // closes, the blank line before it kept.
    std::string content = "id,text,tail\n";
    const int rows = 250000;
    for (int i = 1; i <= rows; ++i)
        content +=
            std::to_string(i) + ",\"first \xC3\xA9\r\nsecond \"\"" + std::to_string(i) + "\"\"\",t\r\n";
    // Of the two line feeds after "open", the first stays in the value and the second ends the
    // file. The record is then padded to the header's three values.
    content += "last,\"open\n\n";
    ASSERT_GT(content.size(), 2u * TBlockTextReader::kBlockStep);
    TTxtReader reader;
    Configure(reader, Write("multi.csv", content), {.MultiLine = true});
    reader.Open();
    int count = 0;
    // The loop is bounded by count instead of RowCount, leaving the unclosed final record to be
    // checked on its own afterwards.
    while (reader.HasNext() && count < rows) {
        ++count;
        const std::string n = std::to_string(count);
        // RecNo must equal count: a record spread over two lines advances the record number by
        // one.
        if (reader.RecNo() != count || reader.ColumnValue(0) != n ||
            reader.ColumnValue(1) != "first \xC3\xA9\r\nsecond \"" + n + "\"" ||
            reader.ColumnValue(2) != "t") {
            ADD_FAILURE() << "record " << count << ": " << reader.ColumnValue(0) << " "
                          << reader.ColumnValue(1);
            break;
        }
        reader.Next();
    }
    EXPECT_EQ(count, rows);
    ASSERT_TRUE(reader.HasNext());
    EXPECT_EQ(reader.DataList().ToVector(), (std::vector<std::string>{"last", "open\n", ""}));
    reader.Next();
    EXPECT_FALSE(reader.HasNext());
}

// A record that stays open to the end of the file costs time in proportion to its length: once
// inside a quoted value that is never closed (its lines joined as the file has them), once because
// it never reaches the column count (joined with CR LF).
TEST_F(TxtReaderTest, LongOpenMultiLineRecord) {
    const int lines = 200000;
    std::string rest;
    for (int i = 0; i < lines; ++i)
        rest += "yy\n";
    for (const auto& [first, join] :
         std::vector<std::pair<std::string, std::string>>{{"1,\"x\n", "\n"}, {"1,x\n", "\r\n"}}) {
        TTxtReader reader;
        // Both variants write to the same file name; each reader goes out of scope at the end of
        // the loop body.
        Configure(reader, Write("open.csv", "a,b,c\n" + first + rest), {.MultiLine = true});
        reader.Open();
        ASSERT_TRUE(reader.HasNext());
        ASSERT_EQ(reader.DataList().Count(), 3u) << first;
        EXPECT_EQ(reader.ColumnValue(0), "1");
        // The first line gives "x". Each of the 200000 lines then adds a join plus "yy", so the
        // length is 1 + 3*lines with LF and 1 + 4*lines with CR LF.
        EXPECT_EQ(reader.ColumnValue(1).size(), 1u + (join.size() + 2u) * lines);
        EXPECT_TRUE(reader.ColumnValue(1).ends_with(join + "yy"));
        // No later line has a comma, so the record never gets a third value from the file, and
        // that value is padding.
        EXPECT_EQ(reader.ColumnValue(2), "");
        reader.Next();
        EXPECT_FALSE(reader.HasNext());
    }
}

// TPartColumnDataReader wraps the reader and keeps columns 2 then 0, given as index strings.
// TPartRowDataReader wraps that and shows a window of three records beginning at the third. Only
// the outermost reader is opened, record numbers restart at 1 inside the window, and FilteredValue
// returns the chosen columns in the given order.
TEST_F(TxtReaderTest, WindowOfRowsAndColumns) {
    std::string content = "a,b,c\n";
    for (int i = 1; i <= 10; ++i)
        content += std::to_string(i) + ",b" + std::to_string(i) + ",c" + std::to_string(i) + "\n";
    TTxtReader reader;
    Configure(reader, Write("w.csv", content), {});
    std::vector<std::string> indexes{"2", "0"};
    TPartColumnDataReader columns(reader, indexes);
    TPartRowDataReader rows(columns, 3, 3);
    rows.Open();
    ASSERT_EQ(rows.RowCount(), 3);
    ASSERT_EQ(rows.ColumnCount(), 2);
    EXPECT_EQ(rows.ColumnName(0), "c");
    rows.GotoIndex(1);
    std::vector<std::string> seen;
    while (rows.HasNext() && rows.RecNo() <= rows.RowCount()) {
        seen.push_back(std::to_string(rows.RecNo()) + ":" + std::string(rows.FilteredValue(0)) + "," +
                       std::string(rows.FilteredValue(1)));
        rows.Next();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1:c3,3", "2:c4,4", "3:c5,5"}));
}

} // namespace
} // namespace kestrin
