/*
 * Tests two readers that wrap another TDataReader. TPartColumnDataReader shows the inner columns
 * picked by a list of index strings, and TPartRowDataReader shows a window of the inner records,
 * numbered from 1. A numbered source makes each value name its record and column, so an expected
 * string such as "r3c0" tells which inner record a wrapper row came from. RunLoop drives a reader
 * the way a record loop does, and the window cases are checked through it.
 */
#include "textsource/PartColumnDataReader.h"
#include "textsource/PartRowDataReader.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrin {
namespace {

/// A source of `rows` records of three columns; the value of column c in record r is "r<r>c<c>".
class TNumberedSource : public TDataReader {
public:
    explicit TNumberedSource(std::int64_t rows) : FRows(rows) {}
    std::string ClassName() const override { return "TNumberedSource"; }
    // Open puts the source on record 1 and Close on 0, which HasNext treats as having no record.
    void Open() override { FRecNo = 1; }
    void Close() override { FRecNo = 0; }
    std::int64_t GotoIndex(std::int64_t index) override {
        FRecNo = index;
        return FRecNo;
    }
    bool HasNext() override { return FRecNo >= 1 && FRecNo <= FRows; }
    void Next() override { ++FRecNo; }
    std::string ColumnName(int index) const override { return "col" + std::to_string(index); }
    std::string_view ColumnValue(int index) override {
        // The value is built into FValue and the view points into it, so a returned view holds
        // only until the next ColumnValue call.
        FValue = "r" + std::to_string(FRecNo) + "c" + std::to_string(index);
        return FValue;
    }
    std::int64_t RowCount() override { return FRows; }
    int ColumnCount() const override { return 3; }
    std::string SourceDescription() const override { return "Numbers"; }
    std::string BadFileName() const override { return "/tmp/numbers_bad.txt"; }

private:
    std::int64_t FRows;
    std::string FValue;
};

/// The record numbers and first values a record loop sees: GotoIndex(1) when there are rows, then
/// HasNext/Next until RecNo passes RowCount.
std::vector<std::string> RunLoop(TDataReader& reader) {
    std::vector<std::string> seen;
    reader.Open();
    int rows = reader.RowCount();
    if (rows > 0)
        reader.GotoIndex(1);
    // The loop is bounded by RowCount as well as by HasNext, as the record loop does.
    while (reader.HasNext() && reader.RecNo() <= rows) {
        seen.push_back(std::to_string(reader.RecNo()) + ":" + std::string(reader.FilteredValue(0)));
        reader.Next();
    }
    reader.Close();
    return seen;
}

TEST(PartColumnDataReader, ShowsSelectedColumnsInOrder) {
    TNumberedSource source(2);
    // Each entry picks the inner column for the wrapper column at its position: "2" and "0" show
    // col2 and col0, and "-1" gives an empty name and value. ColumnCount is the number of entries,
    // 3.
    std::vector<std::string> indexes{"2", "0", "-1"};
    TPartColumnDataReader reader(source, indexes);
    reader.Open();
    EXPECT_EQ(reader.ColumnCount(), 3);
    EXPECT_EQ(reader.ColumnName(0), "col2");
    EXPECT_EQ(reader.ColumnName(1), "col0");
    EXPECT_EQ(reader.ColumnValue(0), "r1c2");
    EXPECT_EQ(reader.FilteredValue(1), "r1c0");
    EXPECT_EQ(reader.ColumnName(2), "");
    EXPECT_EQ(reader.ColumnValue(2), "");
    EXPECT_EQ(reader.FilteredValue(2), "");
    EXPECT_EQ(reader.RowCount(), 2);
    EXPECT_EQ(reader.BadFileName(), "/tmp/numbers_bad.txt");
    // Describe lists the wrapper's class, then the inner reader's class and description, each part
    // separated by CRLF.
    EXPECT_EQ(reader.Describe(), "FilterDataReader class TPartColumnDataReader\r\n DataReader class "
                                 "TNumberedSource\r\n Desc: Numbers");
}

TEST(PartColumnDataReader, BadIndexEntryRaisesConversionError) {
    TNumberedSource source(1);
    // The entry is converted when a column is read, not when the reader is built or opened, so the
    // error comes from ColumnValue.
    std::vector<std::string> indexes{"x1"};
    TPartColumnDataReader reader(source, indexes);
    reader.Open();
    try {
        reader.ColumnValue(0);
        FAIL() << "no error";
    } catch (const EDataReaderError& e) {
        EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
    }
}

TEST(PartColumnDataReader, FollowsChangesOfTheIndexList) {
    TNumberedSource source(1);
    std::vector<std::string> indexes{"1"};
    TPartColumnDataReaderAdapter adapter;
    TPartColumnDataReader& reader = adapter.Wrap(source, indexes);
    reader.Open();
    EXPECT_EQ(reader.ColumnValue(0), "r1c1");
    // The wrapper follows the caller's index list, so changing an entry after wrapping moves
    // column 0 from col1 to col2 without wrapping again.
    indexes[0] = "2";
    EXPECT_EQ(reader.ColumnValue(0), "r1c2");
    // Wrapping again gives a new reader, and Current then points at the latest one.
    TPartColumnDataReader& second = adapter.Wrap(source, indexes);
    EXPECT_EQ(adapter.Current(), &second);
}

// Rows is the inner record count and Skip the number of inner records passed over. Load is the
// most records shown, RowCount the expected window size, and Seen the expected "RecNo:first value"
// lines.
struct TWindowCase {
    const char* Name;
    int Rows;
    int Skip;
    int Load;
    int RowCount;
    std::vector<std::string> Seen;
};

class PartRowTest : public ::testing::TestWithParam<TWindowCase> {};

TEST_P(PartRowTest, ShowsWindow) {
    const TWindowCase& c = GetParam();
    TNumberedSource source(c.Rows);
    // The constructor takes the first inner record to show, counted from 1, so skipping 2 records
    // starts at record 3.
    TPartRowDataReader reader(source, c.Load, c.Skip + 1);
    EXPECT_EQ(reader.RowCount(), c.RowCount);
    EXPECT_EQ(RunLoop(reader), c.Seen);
}

// The window holds min(Load, Rows - Skip) records and never fewer than 0. Skipping 8 of 10 with
// Load 5 leaves 2, whose wrapper records 1 and 2 read inner 9 and 10; skipping 12 of 10 gives 0.
INSTANTIATE_TEST_SUITE_P(
    PartRowDataReader, PartRowTest,
    ::testing::Values(TWindowCase{"skip2_load3", 10, 2, 3, 3, {"1:r3c0", "2:r4c0", "3:r5c0"}},
                      TWindowCase{"skip8_load5", 10, 8, 5, 2, {"1:r9c0", "2:r10c0"}},
                      TWindowCase{"load0", 10, 0, 0, 0, {}}, TWindowCase{"skip_all", 10, 10, 5, 0, {}},
                      TWindowCase{"skip_more_than_all", 10, 12, 5, 0, {}},
                      TWindowCase{"no_skip", 2, 0, 5, 2, {"1:r1c0", "2:r2c0"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PartRowDataReader, HasNoRecordWhenWindowEmptyEvenWithoutPositioning) {
    TNumberedSource source(10);
    TPartRowDataReader reader(source, 0, 1);
    reader.Open();
    // With a Load of 0, HasNext is false right after Open, though no GotoIndex has placed the
    // reader.
    EXPECT_FALSE(reader.HasNext());
}

TEST(PartRowDataReader, GotoIndexReturnsInnerRecordNumber) {
    TNumberedSource source(10);
    TPartRowDataReader reader(source, 3, 3);
    reader.Open();
    // Wrapper record 2 of a window starting at inner record 3 is inner record 3 + 2 - 1 = 4.
    // GotoIndex returns that inner number, while RecNo stays on the wrapper's 2 and PositionText
    // shows the inner row.
    EXPECT_EQ(reader.GotoIndex(2), 4);
    EXPECT_EQ(reader.RecNo(), 2);
    EXPECT_EQ(reader.PositionText(), " Row 4");
}

// Record numbers and counts beyond 2^31 pass through the wrappers unchanged.
TEST(PartRowDataReader, RecordNumbersBeyond32Bits) {
    const std::int64_t rows = 5000000000;
    TNumberedSource source(rows);
    TPartRowDataReader reader(source, 4000000000, 3000000000);
    // A plain filter over the window reader must report the same numbers, so none of them may
    // narrow to 32 bits on the way through.
    TFilterDataReader outer(static_cast<TDataReader&>(reader));
    outer.Open();
    // The window starts at inner record 3000000000, which leaves 5000000000 - 3000000000 + 1 =
    // 2000000001 records, fewer than the Load of 4000000000.
    EXPECT_EQ(outer.RowCount(), rows - 3000000000 + 1);
    EXPECT_EQ(outer.GotoIndex(2000000000), 4999999999);
    EXPECT_EQ(outer.RecNo(), 2000000000);
    EXPECT_EQ(outer.PositionText(), " Row 4999999999");
    EXPECT_TRUE(outer.HasNext());
    // Window record 2000000001 is the last one: 3000000000 + 2000000001 - 1 = 5000000000, so one
    // Next leaves the window.
    EXPECT_EQ(reader.GotoIndex(2000000001), rows);
    EXPECT_TRUE(reader.HasNext());
    reader.Next();
    EXPECT_FALSE(reader.HasNext());
}

} // namespace
} // namespace kestrin
