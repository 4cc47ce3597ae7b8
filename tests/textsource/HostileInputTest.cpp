// Files nobody meant to be read as records: lines and records longer than the record size
// limit, very wide records, NUL bytes. Each is read correctly or ends with a message that says
// where; small versions of the files that bench/hostile.sh builds at full size.

#include "support/TestSupport.h"
#include "textsource/BlockTextReader.h"
#include "textsource/TxtReader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrin {
namespace {

using namespace std::string_literals;
using test::TTempDir;
using test::WriteFile;
using TRecords = std::vector<std::vector<std::string>>;

/// Sets the record size limit for the object's lifetime.
class TScopedRecordLimit {
public:
    explicit TScopedRecordLimit(std::int64_t size) { TTextSourceLimits::MaxRecordSize = size; }
    ~TScopedRecordLimit() { TTextSourceLimits::MaxRecordSize = TTextSourceLimits::kDefaultMaxRecordSize; }
    TScopedRecordLimit(const TScopedRecordLimit&) = delete;
    TScopedRecordLimit& operator=(const TScopedRecordLimit&) = delete;
};

struct TOutcome {
    TRecords Records;
    /// The message of the ERecordTooLong that ended reading; empty when the file was read.
    std::string Error;
    bool HasNextAfter = false;
};

/// Reads the file as the record loop does (Open, GotoIndex(1), HasNext/Next), keeping the
/// records read before an over-long one ends the data.
TOutcome ReadAll(const std::string& path, bool multiLine, int startRow = 1) {
    TTxtReader reader;
    reader.Delimiter = U',';
    reader.Quote = U'"';
    reader.MultiLine = multiLine;
    reader.StartRow = startRow;
    reader.SetHasHeader(true);
    reader.SetFileName(path);
    TOutcome outcome;
    try {
        reader.Open();
        if (reader.RowCount() > 0)
            reader.GotoIndex(1);
        while (reader.HasNext()) {
            outcome.Records.push_back(reader.DataList().ToVector());
            reader.Next();
        }
    } catch (const ERecordTooLong& e) {
        outcome.Error = e.what();
    }
    outcome.HasNextAfter = reader.HasNext();
    return outcome;
}

TEST(HostileInputTest, RecordsLongerThanTheLimitEndReadingWithTheirLineNumber) {
    constexpr std::int64_t kLimit = 1000;
    const TScopedRecordLimit limit(kLimit);
    const std::string exact(kLimit, 'x');
    const std::string over(kLimit + 1, 'y');
    // Many short lines that one quote left open joins into one record.
    std::string joined;
    for (int i = 0; i < 400; ++i)
        joined += "3,4\n";
    // Longer than a 4 MiB block: the limit holds before the line has been read to its end.
    const std::string huge(5 << 20, 'z');

    struct Case {
        const char* Name;
        std::string Content;
        bool MultiLine;
        int StartRow;
        TRecords Records;
        /// Part of the message; empty when the file reads without one.
        std::string Error;
    } cases[] = {
        {"no_line_break_at_all", over, false, 1, {}, "Line 1 of "},
        {"header_then_no_line_break", "a,b\n" + huge, false, 1, {}, "Line 2 of "},
        {"long_line_in_the_middle",
         "a,b\n1,2\n3,4\n" + over + "\n5,6\n",
         false,
         1,
         {{"1", "2"}, {"3", "4"}},
         "Line 4 of "},
        {"crlf_lines_counted_once", "a,b\r\n1,2\r\n" + over + "\r\n", false, 1, {{"1", "2"}}, "Line 3 of "},
        {"line_numbers_count_skipped_rows",
         "skip\nskip\na,b\n1,2\n" + over + "\n",
         false,
         3,
         {{"1", "2"}},
         "Line 5 of "},
        {"line_at_the_limit_is_read", "a,b\n" + exact + "\r\n1,2", false, 1, {{exact, ""}, {"1", "2"}}, ""},
        {"stray_quote_in_multi_line",
         "a,b\n1,2\n\"3," + joined,
         true,
         1,
         {{"1", "2"}},
         "The record that begins at line 3 of "},
        {"stray_quote_without_multi_line_stays_on_its_line",
         "a,b\n\"3,4\n5,6\n",
         false,
         1,
         {{"3,4", ""}, {"5", "6"}},
         ""},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.File(std::string(c.Name) + ".csv");
        WriteFile(path, c.Content);
        const TOutcome outcome = ReadAll(path, c.MultiLine, c.StartRow);
        EXPECT_EQ(outcome.Records, c.Records);
        if (c.Error.empty()) {
            EXPECT_EQ(outcome.Error, "");
            continue;
        }
        EXPECT_EQ(outcome.Error.rfind(c.Error + "\"" + path + "\" is longer than 1000 bytes", 0), 0u)
            << outcome.Error;
        EXPECT_NE(outcome.Error.find("config.ini [TextSource] MaxRecordSize"), std::string::npos);
        EXPECT_FALSE(outcome.HasNextAfter);
    }
}

// The line reader on its own, in blocks far smaller than the line: the limit is checked as the
// line grows, and the reader stays on the line rather than returning a piece of it.
TEST(HostileInputTest, LineReaderRefusesALongLineAcrossManyBlocks) {
    TTempDir dir;
    const std::string path = dir.File("long.txt");
    WriteFile(path, "first\r\n" + std::string(100000, 'q') + "\nlast\n");
    for (const std::int64_t inMemory : {std::int64_t{0}, TBlockTextReader::kInMemoryLimit}) {
        SCOPED_TRACE(inMemory);
        TBlockTextReader reader(64, inMemory);
        reader.SetMaxLineSize(5000);
        reader.Open(path);
        reader.SetEncodingName("UTF-8");
        reader.ReadLine();
        EXPECT_EQ(reader.Line(), "first");
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                reader.ReadLine();
                ADD_FAILURE() << "no error";
            } catch (const ERecordTooLong& e) {
                EXPECT_EQ(
                    std::string(e.what()).rfind("Line 2 of \"" + path + "\" is longer than 5000 bytes", 0),
                    0u)
                    << e.what();
            }
        }
        EXPECT_EQ(reader.LineNo(), 1);
    }
    EXPECT_EQ(TTextSourceLimits::SizeText(256 << 20), "256 MiB");
}

// Very wide records, NUL bytes and header names that look like SQL come through as text.
TEST(HostileInputTest, WideRecordsNulBytesAndOddHeaderNamesAreReadAsText) {
    constexpr int kColumns = 100000;
    std::string header, row;
    for (int i = 0; i < kColumns; ++i) {
        header += (i ? "," : "") + std::string("c") + std::to_string(i);
        row += (i ? "," : "") + std::to_string(i);
    }
    TTempDir dir;
    const std::string wide = dir.File("wide.csv");
    WriteFile(wide, header + "\n" + row + "\n" + row + "\n");
    const TOutcome wideOutcome = ReadAll(wide, false);
    ASSERT_EQ(wideOutcome.Records.size(), 2u);
    EXPECT_EQ(wideOutcome.Records[1].size(), static_cast<std::size_t>(kColumns));
    EXPECT_EQ(wideOutcome.Records[1].back(), std::to_string(kColumns - 1));

    const std::string odd = dir.File("odd.csv");
    WriteFile(odd, "\"a\"\"; DROP TABLE x; --\",b\0c,'--'\n1,x\0y,3\n"s);
    TTxtReader reader;
    reader.Quote = U'"';
    reader.SetHasHeader(true);
    reader.SetFileName(odd);
    reader.Open();
    EXPECT_EQ(reader.ColumnName(0), "a\"; DROP TABLE x; --");
    EXPECT_EQ(reader.ColumnName(1), "b\0c"s);
    EXPECT_EQ(reader.ColumnName(2), "'--'");
    EXPECT_EQ(reader.ColumnValue(1), "x\0y"s);
}

} // namespace
} // namespace kestrin
