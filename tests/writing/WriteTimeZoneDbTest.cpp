/*
 * Checks that date and time values written through the PostgreSQL write executors and writer keep
 * their meaning whatever the session's time zone is, and that every example of the date-format
 * detector is stored as it means. Each test follows the same path. MakeStruct describes the table,
 * and a TSqlCreator or a factory-made writer is built on that description. Values are set per row
 * and column, then Execute runs per row and Finish or AfterWork ends the run. What the table holds
 * is read back and compared with what PostgreSQL computes itself for the same text. The session
 * zone is set with set_config before anything is prepared or written, because the comparisons
 * assume that zone was in force while writing.
 */
#include "pgaccess/DBConvertObjectFactory.h"
#include "pgaccess/PgConnection.h"
#include "support/TestSupport.h"
#include "values/DateFormatParser.h"
#include "writing/DBWriteExecutor.h"
#include "writing/PostgresWriter.h"
#include "writing/SqlCreator.h"
#include "writing/WritingTestSupport.h"

#include <gtest/gtest.h>
#include <set>

namespace kestrin {
namespace {

using test::MakeStruct;
using test::TTestColumn;
using test::TTestDatabase;

// Date format given to the "_f" columns and also used by ExpectedEpoch's to_timestamp, so the
// written value and the expected value are parsed with the same pattern.
constexpr const char* kFormat = "YYYY-MM-DD HH24:MI:SS";

/// Clock times in the spring gaps and autumn overlaps of both zones.
const std::vector<std::string> kValues = {"2016-03-27 02:30:00", "2016-10-30 02:30:00", "2016-03-13 02:30:00",
                                          "2016-11-06 01:30:00", "2016-07-01 12:00:00"};

/// The executor the writer picks for the mode (groups of rows for Append, one by one otherwise),
/// prepared on the test database.
std::unique_ptr<TDBWriteExecutor> PreparedExecutor(const std::string& mode, TSqlCreator& creator,
                                                   TDBTableStruct& s, TTestDatabase& db) {
    // The caller owns the executor and must still call SetValue, Execute and Finish on it.
    std::unique_ptr<TDBWriteExecutor> executor;
    // Only the exact string "Append" picks the group executor, so "Upsert" and any other mode get
    // the one-by-one executor.
    if (mode == "Append") {
        executor = std::make_unique<TValuesArrayExecutor>();
    } else {
        executor = std::make_unique<TOneByOneExecutor>();
    }
    // The creator, the field names and the connection are all set before Prepare, which comes
    // last.
    executor->SetSqlCreator(creator);
    executor->SetFieldNames(s.FieldNames);
    executor->SetQuery(db.Connection());
    executor->Prepare();
    return executor;
}

// One parameter of the zone suite: Zone goes to set_config, and Mode goes to MakeStruct and
// PreparedExecutor.
struct TZoneCase {
    std::string Zone;
    std::string Mode;
};

// gtest calls this to print the parameter in failure messages, giving "Europe/Berlin Append"
// rather than raw bytes.
void PrintTo(const TZoneCase& c, std::ostream* os) {
    *os << c.Zone << " " << c.Mode;
}

// Holds no state, so each parameterised run builds its own database and table.
class WriteTimeZoneDbTest : public ::testing::TestWithParam<TZoneCase> {};

/// The instant (epoch seconds) the plain statements give for `value` in a session of `zone`.
std::string ExpectedEpoch(TPgConnection& pg, const std::string& zone, const std::string& value, bool format) {
    // With is_local false the zone lasts for the whole session, not just the transaction, so
    // calling this also changes the zone of the caller's connection.
    pg.ExecParams("select set_config('TimeZone', $1, false)", {zone});
    // Passing true mirrors the "_f" columns, which have kFormat; passing false mirrors the "_p"
    // columns, whose format is empty and which take a plain cast.
    const std::string expr = format ? "to_timestamp($1, '" + std::string(kFormat) + "')" : "$1::timestamptz";
    // The epoch is turned into text so that it compares as a string with the test's own
    // `extract(epoch ...)::text` columns, and that comparison does not depend on the session zone.
    const TPgResult result = pg.ExecParams("select extract(epoch from " + expr + ")::text", {value});
    // The query yields one row with one column.
    return result.Value(0, 0);
}

// The table is written in each zone and mode, then read back in a third zone. Columns without a
// zone must keep the source's clock text, and columns with a zone must match the plain statements.
TEST_P(WriteTimeZoneDbTest, ClockTimesStoredWhateverTheZone) {
    const TZoneCase& c = GetParam();
    // Each run gets its own test database object, so tables do not carry over between parameters.
    TTestDatabase db;
    const std::string table = db.Table("z");
    // The "_f" and "_p" columns form pairs with and without a format. The columns zone_seen,
    // local_now and today are not in the import's column list, so their defaults record the
    // session's zone and clock at the moment of the insert.
    db.Pg().Exec(
        "create table " + table +
        " (id integer primary key, ts_f timestamp, ts_p timestamp, tz_f timestamptz, tz_p timestamptz, "
        "d_f date, d_p date, t_f time, t_p time, zone_seen text default current_setting('TimeZone'), "
        "local_now timestamp default now(), today date default current_date)");
    // The order of the list follows the table: id, then ts, tz, d and t, each as "_f" then "_p",
    // which gives the column indices 1 to 8 used when setting values.
    std::vector<TTestColumn> columns = {{"id", "integer", TFieldType::ftInteger}};
    for (const char* type :
         {"timestamp without time zone", "timestamp with time zone", "date", "time without time zone"}) {
        // "timestamp with time zone" is tested first because it also starts with "timestamp". For
        // example, "timestamp without time zone" falls to "ts" and "time without time zone" falls
        // to "t".
        const std::string stem = std::string(type) == "timestamp with time zone" ? "tz"
                                 : std::string(type).starts_with("timestamp")    ? "ts"
                                 : std::string(type) == "date"                   ? "d"
                                                                                 : "t";
        // The "_f" column parses with kFormat, while the "_p" column has an empty format and so
        // gets the plain route.
        columns.emplace_back(stem + "_f", type, TFieldType::ftDateTime, kFormat);
        columns.emplace_back(stem + "_p", type, TFieldType::ftDateTime, "");
    }
    auto s = MakeStruct(db.Schema(), "z", columns, c.Mode);
    // The key is needed for the Upsert mode and is harmless for Append.
    s->UpdateKey = "id";

    // The zone is set before the executor is prepared, so everything written in this run happens
    // in this zone.
    db.Pg().ExecParams("select set_config('TimeZone', $1, false)", {c.Zone});
    // The plain statement in the session's own zone moves the gap's clock time: what this run avoids.
    const std::string gap = c.Zone == "Europe/Berlin" ? kValues[0] : kValues[2];
    // This check proves the premise of the test: in this session, to_timestamp followed by a cast
    // back to timestamp does not give back the gap's clock time.
    EXPECT_NE(
        db.Pg()
            .ExecParams("select to_timestamp($1, '" + std::string(kFormat) + "')::timestamp::text", {gap})
            .Value(0, 0),
        gap);
    const std::string before = db.Rows("select localtimestamp::text").at(0);
    TSqlCreator creator;
    creator.SetTableStruct(*s);
    auto executor = PreparedExecutor(c.Mode, creator, *s, db);
    // The row index r is also the id written to column 0.
    for (std::size_t r = 0; r < kValues.size(); ++r) {
        executor->SetValue(static_cast<int>(r), 0, std::to_string(r));
        // All eight date and time columns get the same source text, so each pair differs only in
        // its format.
        for (int col = 1; col <= 8; ++col) {
            executor->SetValue(static_cast<int>(r), col, kValues[r]);
        }
        // Execute takes the row index; in Append mode the rows can be held in groups until Finish.
        executor->Execute(static_cast<int>(r));
    }
    // Finish writes whatever is still pending; without it, rows held by the group executor would
    // not reach the table.
    executor->Finish();
    const std::string after = db.Rows("select localtimestamp::text").at(0);
    // Writing must not leave the session in a different zone from the one the test set.
    EXPECT_EQ(db.Rows("show timezone"), std::vector<std::string>{c.Zone});
    // Columns the import leaves to their defaults get the clock of the session's own zone.
    const auto defaults = db.Rows("select distinct zone_seen, local_now between '" + before + "' and '" +
                                  after + "', today between cast('" + before + "' as date) and cast('" +
                                  after + "' as date) from " + table);
    // A single distinct row means every row saw the same zone and fell inside the before/after
    // window. Booleans print as "t".
    EXPECT_EQ(defaults, std::vector<std::string>{c.Zone + "|t|t"});

    // Columns without a zone hold the source's clock time, read back in any session zone.
    db.Pg().Exec("set timezone = 'Asia/Kathmandu'");
    // Kathmandu's offset differs from both zones under test, so clock text that survives here does
    // not depend on the reading session's zone.
    const auto rows = db.Rows("select ts_f, ts_p, d_f, d_p, t_f, t_p, extract(epoch from tz_f)::text, "
                              "extract(epoch from tz_p)::text from " +
                              table + " order by id");
    // Stops the test if rows are missing, so the indexing below stays in range.
    ASSERT_EQ(rows.size(), kValues.size());
    TPgConnection& pg = db.Pg();
    for (std::size_t r = 0; r < kValues.size(); ++r) {
        const std::string& v = kValues[r];
        // For "2016-03-27 02:30:00", day is "2016-03-27" and time is "02:30:00", which is how date
        // and time columns print.
        const std::string day = v.substr(0, 10);
        const std::string time = v.substr(11);
        // Columns with a zone: exactly what the plain statements give in the session's zone.
        const std::string tzF = ExpectedEpoch(pg, c.Zone, v, true);
        const std::string tzP = ExpectedEpoch(pg, c.Zone, v, false);
        EXPECT_EQ(rows[r],
                  v + "|" + v + "|" + day + "|" + day + "|" + time + "|" + time + "|" + tzF + "|" + tzP)
            << c.Zone << " " << c.Mode;
    }
}

// Values that carry their own offset ("Z", "+02", "-05:30", "+0130") must land on that instant in
// both executors. The values without an offset, the bare date and the last value, which is in
// Berlin's spring gap, must match a plain cast in the Berlin session.
TEST(WriteTimeZoneOffsetDbTest, ExplicitOffsetsAreKeptBothExecutors) {
    const std::vector<std::string> values = {"2019-03-01T10:00:00Z",      "2019-03-01 10:00:00+02",
                                             "2019-03-01 10:00:00-05:30", "2019-03-01T10:00:00.250+0130",
                                             "2019-03-01 10:00:00",       "2019-07-01",
                                             "2019-03-31 02:30:00"};
    const std::string zoneName = "Europe/Berlin";
    TTestDatabase db;
    // Each mode gets its own table ("oAppend" or "oUpsert") on the same database, so the rows of
    // the two modes do not mix.
    for (const std::string mode : {"Append", "Upsert"}) {
        const std::string table = "o" + mode;
        db.Pg().Exec("create table " + db.Table(table) + " (id integer primary key, at timestamptz)");
        auto s = MakeStruct(db.Schema(), table,
                            {{"id", "integer", TFieldType::ftInteger},
                             {"at", "timestamp with time zone", TFieldType::ftDateTime, ""}},
                            mode);
        // The key is needed for the Upsert mode.
        s->UpdateKey = "id";
        // The zone is set before writing so that values without an offset are read as Berlin clock
        // times.
        db.Pg().ExecParams("select set_config('TimeZone', $1, false)", {zoneName});
        TSqlCreator creator;
        creator.SetTableStruct(*s);
        auto executor = PreparedExecutor(mode, creator, *s, db);
        for (std::size_t r = 0; r < values.size(); ++r) {
            executor->SetValue(static_cast<int>(r), 0, std::to_string(r));
            executor->SetValue(static_cast<int>(r), 1, values[r]);
            executor->Execute(static_cast<int>(r));
        }
        // Finish writes the rows still held back before the read-back.
        executor->Finish();
        const auto rows =
            db.Rows("select extract(epoch from at)::text from " + db.Table(table) + " order by id");
        ASSERT_EQ(rows.size(), values.size());
        // The column has an empty format, so the plain cast is the expected reading (format
        // false).
        for (std::size_t r = 0; r < values.size(); ++r) {
            // What the plain cast gives in a session of the source's zone.
            EXPECT_EQ(rows[r], ExpectedEpoch(db.Pg(), zoneName, values[r], false))
                << mode << " " << values[r];
        }
        // 10:00Z is 11:00 in Berlin.
        db.Pg().ExecParams("select set_config('TimeZone', $1, false)", {zoneName});
        // Row 0 is "2019-03-01T10:00:00Z", and Berlin is at +01 in March.
        EXPECT_EQ(db.Rows("select at::text from " + db.Table(table) + " where id = 0"),
                  std::vector<std::string>{"2019-03-01 11:00:00+01"});
    }
}

/// One example of every format of the detector's table and what it means, as
/// to_char(value, 'YYYY-MM-DD HH24:MI:SS.US') (time-only formats on 0001-01-01).
struct TFormatExample {
    // The format name that Detect must return for Value; it is also passed to ToDBFormat.
    const char* Name;
    // Source text as it would appear in the input.
    const char* Value;
    // Expected to_char text with microseconds. It keeps the written clock time and does not apply
    // any offset in Value, so "13/Feb/2019:13:45:56 -0700" means 13:45:56.
    const char* Meaning;
};

const std::vector<TFormatExample> kFormatExamples = {
    {"dd/mon/yyyy:hh24:mi:ss TZR", "13/Feb/2019:13:45:56 -0700", "2019-02-13 13:45:56.000000"},
    {"mon dd yyyy hh:miAM", "Feb 13 2019 1:45PM", "2019-02-13 13:45:00.000000"},
    {"mm/dd/yyyy", "02/13/2019", "2019-02-13 00:00:00.000000"},
    {"yyyy.mm.dd", "2019.02.13", "2019-02-13 00:00:00.000000"},
    {"dd/mm/yyyy", "13/02/2019", "2019-02-13 00:00:00.000000"},
    {"dd.mm.yyyy", "13.02.2019", "2019-02-13 00:00:00.000000"},
    {"dd-mm-yyyy", "13-02-2019", "2019-02-13 00:00:00.000000"},
    {"dd mon yyyy", "13 Feb 2019", "2019-02-13 00:00:00.000000"},
    {"mon dd, yyyy", "Feb 13, 2019", "2019-02-13 00:00:00.000000"},
    {"mon dd, yyyy", "December 5, 2019", "2019-12-05 00:00:00.000000"},
    {"mon dd, yyyy", "March 5, 2019", "2019-03-05 00:00:00.000000"},
    {"hh24:mi:ss", "13:45:56", "0001-01-01 13:45:56.000000"},
    {"mon dd yyyy hh:mi:ss:fffAM", "Feb 13 2019 1:45:56:789PM", "2019-02-13 13:45:56.789000"},
    {"mm-dd-yyyy", "12-31-2019", "2019-12-31 00:00:00.000000"},
    {"yyyy/mm/dd", "2019/02/13", "2019-02-13 00:00:00.000000"},
    {"yyyymmdd", "20190213", "2019-02-13 00:00:00.000000"},
    {"yyyymmdd", "19991231", "1999-12-31 00:00:00.000000"},
    {"yyyymmddhh24miss", "20190213134556", "2019-02-13 13:45:56.000000"},
    {"dd mon yyyy hh24:mi:ss:fff", "13 Feb 2019 13:45:56:789", "2019-02-13 13:45:56.789000"},
    {"hh24:mi:ss:fff", "13:45:56:789", "0001-01-01 13:45:56.789000"},
    {"hh24:mi:ss AM", "1:45:56 PM", "0001-01-01 13:45:56.000000"},
    {"yyyy-mm-dd hh24:mi:ss", "2019-02-13 13:45:56", "2019-02-13 13:45:56.000000"},
    {"yyyy-mm-dd hh24:mi", "2019-02-13 13:45", "2019-02-13 13:45:00.000000"},
    {"yyyymmdd hh24:mi:ss", "20190213 13:45:56", "2019-02-13 13:45:56.000000"},
    {"yyyy-mm-dd hh24:mi:ss.f", "2019-02-13 13:45:56.7", "2019-02-13 13:45:56.700000"},
    {"yyyy-mm-dd hh24:mi:ss.ff", "2019-02-13 13:45:56.78", "2019-02-13 13:45:56.780000"},
    {"yyyy-mm-dd hh24:mi:ss.fff", "2019-02-13 13:45:56.789", "2019-02-13 13:45:56.789000"},
    {"yyyy-mm-ddThh24:mi:ss.fff", "2019-02-13T13:45:56.789", "2019-02-13 13:45:56.789000"},
    {"yyyy.mm.dd hh24:mi:ss.fff", "2019.02.13 13:45:56.789", "2019-02-13 13:45:56.789000"},
    {"yyyy.mm.dd hh24:mi:ss.fff", "2019/02/13 13:45:56.789", "2019-02-13 13:45:56.789000"},
    {"yyyy mm dd hh24:mi:ss", "2019 02 13 13:45:56", "2019-02-13 13:45:56.000000"},
    {"mm/dd/yy", "12/31/99", "1999-12-31 00:00:00.000000"},
    {"yy.mm.dd", "19.02.13", "2019-02-13 00:00:00.000000"},
    {"dd/mm/yy", "13/02/19", "2019-02-13 00:00:00.000000"},
    {"dd.mm.yy", "13.02.32", "2032-02-13 00:00:00.000000"},
    {"dd-mm-yy", "13-02-19", "2019-02-13 00:00:00.000000"},
    {"dd mon yy", "13 Feb 19", "2019-02-13 00:00:00.000000"},
    {"mon dd, yy", "Feb 13, 19", "2019-02-13 00:00:00.000000"},
    {"mm-dd-yy", "12-31-19", "2019-12-31 00:00:00.000000"},
    {"yy/mm/dd", "32/02/13", "2032-02-13 00:00:00.000000"},
    {"yymmdd", "190213", "2019-02-13 00:00:00.000000"},
    {"yyyymm", "201902", "2019-02-01 00:00:00.000000"},
    {"yyyy-mm", "2019-02", "2019-02-01 00:00:00.000000"},
    {"mm/dd/yy hh:mi:ss AM", "12/31/99 11:59:59 PM", "1999-12-31 23:59:59.000000"},
    {"yyyy-mm-dd", "2019-02-13", "2019-02-13 00:00:00.000000"},
    {"dd/mm/yyyy hh24:mi:ss", "13/02/2019 13:45:56", "2019-02-13 13:45:56.000000"},
    {"mm.dd.yyyy hh24.mi.ss", "02.13.2019 13.45.56", "2019-02-13 13:45:56.000000"},
    {"yyyy/mm/dd hh24:mi", "2019/02/13 13:45", "2019-02-13 13:45:00.000000"},
    {"dd/mm/yyyy hh24:mi", "13/02/2019 13:45", "2019-02-13 13:45:00.000000"},
    {"dd-mon-yy", "13-Feb-19", "2019-02-13 00:00:00.000000"},
    {"yyyy/mm/dd AM hh:mi:ss", "2019/02/13 PM 1:45:56", "2019-02-13 13:45:56.000000"},
    {"yyyy-mm-dd AM hh:mi:ss", "2019-02-13 PM 1:45:56", "2019-02-13 13:45:56.000000"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", "2019-02-13-13.45.56.123456", "2019-02-13 13:45:56.123456"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", "2019-02-13 13:45:56.123456", "2019-02-13 13:45:56.123456"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", "2019-02-13 13:45:56.1234567", "2019-02-13 13:45:56.123457"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", "2019-02-13 13:45:56.123456789", "2019-02-13 13:45:56.123457"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", "2019-12-31 23:59:59.999999999", "2020-01-01 00:00:00.000000"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2019-02-13 13:45:56.1234567 +01:00", "2019-02-13 13:45:56.123457"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2019-02-13 13:45:56.123456+01", "2019-02-13 13:45:56.123456"},
    {"dy, dd mon yyyy", "Wed, 13 Feb 2019", "2019-02-13 00:00:00.000000"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", "Wed, 13 Feb 2019 13:45:56 +0100", "2019-02-13 13:45:56.000000"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", "Wed Feb 13 2019 13:45:56 GMT+0100", "2019-02-13 13:45:56.000000"},
    {"dy mon dd hh24:mi:ss TZR yyyy", "Wed Feb 13 13:45:56 +0100 2019", "2019-02-13 13:45:56.000000"},
    {"ISODate", R"(ISODate("2019-02-13T13:45:56.789Z"))", "2019-02-13 13:45:56.789000"},
    {"yyyy-mm-dd hh24:mi:ssTZR", "2019-02-13 13:45:56+01", "2019-02-13 13:45:56.000000"},
    {"yyyy-mm-dd hh24:mi:ssZ", "2019-02-13 13:45:56Z", "2019-02-13 13:45:56.000000"},
    {"yyyy-mm-ddThh24:mi:ssZ", "2019-02-13T13:45:56Z", "2019-02-13 13:45:56.000000"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", "2019-02-13T13:45:56.789Z", "2019-02-13 13:45:56.789000"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", "2019-02-13T13:45:56.123456Z", "2019-02-13 13:45:56.123456"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", "2019-02-13T13:45:56.123456", "2019-02-13 13:45:56.123456"},
    {"yyyy-mm-ddThh24:mi:ss", "2019-02-13T13:45:56", "2019-02-13 13:45:56.000000"},
    {"yyyy-mm-ddThh24:mi:ssTZR", "2019-02-13T13:45:56+01:00", "2019-02-13 13:45:56.000000"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", "2019-02-13T13:45:56.789+01:00", "2019-02-13 13:45:56.789000"},
    {"dd.mm.yyyy.", "13.02.2019.", "2019-02-13 00:00:00.000000"},
    {"dd.mm.yyyy. hh24:mi:ss", "13.02.2019. 13:45:56", "2019-02-13 13:45:56.000000"},
    {"dd.mm.yyyy hh24:mi:ss", "13.02.2019 13:45:56", "2019-02-13 13:45:56.000000"},
    {"yyyy/mm/dd hh24:mi:ss", "2019/02/13 13:45:56", "2019-02-13 13:45:56.000000"},
    {"mm/dd/yy hh24:mi:ss", "12/31/99 13:45:56", "1999-12-31 13:45:56.000000"},
    {"dd-mm-yy hh24:mi", "13-02-19 13:45", "2019-02-13 13:45:00.000000"},
    {"mm/dd/yyyy hh:mi:ss AM", "12/31/2019 1:45:56 PM", "2019-12-31 13:45:56.000000"},
    {"dd/mm/yyyy hh:mi:ss AM", "13/02/2019 1:45:56 PM", "2019-02-13 13:45:56.000000"},
    {"mm/dd/yy hh:mi AM", "12/31/99 1:45 PM", "1999-12-31 13:45:00.000000"},
    {"dd/mm/yyyy hh24.mi", "13/02/2019 13.45", "2019-02-13 13:45:00.000000"},
    {"yyyy_mm_dd_hh24:mi:ss", "2019_02_13_13:45:56", "2019-02-13 13:45:56.000000"},
    {"yyyy_mm_dd hh24:mi:ss", "2019_02_13 13:45:56", "2019-02-13 13:45:56.000000"},
    {"yyyy_mm_dd hh24_mi_ss", "2019_02_13 13_45_56", "2019-02-13 13:45:56.000000"},
    {"yyyy:mm:dd", "2019:02:13", "2019-02-13 00:00:00.000000"},
    {"yyyy:mm:dd hh24:mi:ss", "2019:02:13 13:45:56", "2019-02-13 13:45:56.000000"},
    {"yyyy:mm:dd hh24:mi:ssTZR", "2019:02:13 13:45:56+01", "2019-02-13 13:45:56.000000"},
    {"yyyy-mm-dd hh24:mi:ss UTC", "2019-02-13 13:45:56 UTC", "2019-02-13 13:45:56.000000"},
    {"Excel Time", "0.5", "0001-01-01 12:00:00.000000"},
    {"Excel Date", "43509", "2019-02-13 00:00:00.000000"},
    {"Excel DateTime", "43509.5", "2019-02-13 12:00:00.000000"},
    // A clock time in New York's spring gap and one in its autumn overlap.
    {"yyyy-mm-dd hh24:mi:ss", "2016-03-13 02:30:00", "2016-03-13 02:30:00.000000"},
    {"yyyy-mm-dd hh24:mi:ss", "2016-11-06 01:30:00", "2016-11-06 01:30:00.000000"},
};

// Includes its own single quotes so it can be pasted straight into to_char calls. "US" gives six
// microsecond digits, matching the Meaning strings.
const std::string kShownFormat = "'YYYY-MM-DD HH24:MI:SS.US'";

TEST(DateFormatRoundTripDbTest, EveryFormatsExampleStoredAsItMeansInBothModes) {
    // LC_ALL is en_US.UTF-8 while `locale` lives; several examples use English month and day
    // names.
    const test::TScopedEnv locale("LC_ALL", std::string("en_US.UTF-8"));
    TTestDatabase db;
    // The last two examples fall in New York's spring gap and autumn overlap, so this zone tests
    // them.
    db.Pg().Exec("set timezone = 'America/New_York'");
    std::set<std::string> names;
    for (const std::string mode : {"Append", "Upsert"}) {
        SCOPED_TRACE(mode);
        const std::string table = "r" + mode;
        // The three date columns are by_column, which gets an explicit format per example,
        // per_record with per-record detection, and zoned, a timestamptz column that is also
        // detected per record.
        db.Pg().Exec("create table " + db.Table(table) + " (id integer primary key, by_column timestamp, " +
                     "per_record timestamp, zoned timestamptz)");
        std::vector<std::string> expected;
        std::vector<std::string> errors;
        // Each example becomes one row with id r in the mode's table.
        for (std::size_t r = 0; r < kFormatExamples.size(); ++r) {
            const TFormatExample& example = kFormatExamples[r];
            // A structure per example: the first column has the format of the example's name.
            auto s = MakeStruct(
                db.Schema(), table,
                {{"id", "integer", TFieldType::ftInteger},
                 {"by_column", "timestamp without time zone", TFieldType::ftDateTime, "x"},
                 {"per_record", "timestamp without time zone", TFieldType::ftDateTime, "detect per record"},
                 {"zoned", "timestamp with time zone", TFieldType::ftDateTime, "Detect Per Record"}},
                mode);
            // The key is needed for the Upsert mode.
            s->UpdateKey = "id";
            TDateFormatParser& parser = s->DateParser();
            // The detector must name exactly this example's format; any mismatch is reported with
            // the value.
            EXPECT_EQ(parser.Detect(example.Value), example.Name) << example.Value;
            names.insert(example.Name);
            // The placeholder format "x" of by_column is replaced by the database form of the
            // detected name, so by_column tests every named format directly.
            s->DateFormats.SetValue("by_column", parser.ToDBFormat(example.Name));
            TSqlCreator creator;
            creator.SetTableStruct(*s);
            auto executor = PreparedExecutor(mode, creator, *s, db);
            try {
                executor->SetValue(0, 0, std::to_string(r));
                // Columns 1 to 3 all get the example's raw text.
                for (int col = 1; col <= 3; ++col) {
                    executor->SetValue(0, col, example.Value);
                }
                executor->Execute(0);
                executor->Finish();
            } catch (const std::exception& e) {
                errors.push_back(std::string(example.Value) + ": " + e.what());
            }
            // The zoned column holds that clock time in the session's zone, as PostgreSQL reads it.
            const std::string zoned = db.Rows("select to_char(cast('" + std::string(example.Meaning) +
                                              "' as timestamp)::timestamptz, " + kShownFormat + ")")
                                          .at(0);
            // The expected row is id|Meaning|Meaning|zoned. zoned comes from the server's own cast
            // in the New York session, so for the gap example it need not equal Meaning's clock
            // time.
            expected.push_back(std::to_string(r) + "|" + example.Meaning + "|" + example.Meaning + "|" +
                               zoned);
        }
        // Comparing with an empty vector prints every collected message if any example failed.
        EXPECT_EQ(errors, std::vector<std::string>{});
        const auto rows = db.Rows("select id, to_char(by_column, " + kShownFormat +
                                  "), to_char(per_record, " + kShownFormat + "), to_char(zoned, " +
                                  kShownFormat + ") from " + db.Table(table) + " order by id");
        EXPECT_EQ(rows, expected);
    }
    // 88 distinct names means every format of the detector's table has an example; adding or
    // renaming a format requires changing both the table and this count.
    EXPECT_EQ(names.size(), 88u);
}

// A sample that mixes formats must switch the timestamp column to per-record detection, so that no
// value loses its time or fraction. The date column must settle on day-first because one value can
// only read that way.
TEST(DateFormatRoundTripDbTest, AutoDetectKeepsEveryValuesTimeWhenTheSampleMixesFormats) {
    TTestDatabase db;
    db.Pg().Exec("set timezone = 'America/New_York'");
    // The factory creates writers on the test connection.
    TDBConvertObjectFactory factory;
    factory.SetConnection(&db.Connection());
    // The last sample value has no time; the day-first column has a first value that reads
    // month first on its own.
    const std::vector<std::vector<std::string>> rows = {{"1", "2016-03-13 02:30:00", "01/02/2019"},
                                                        {"2", "2019-02-13 13:45:56.5", "13/02/2019"},
                                                        {"3", "2019-02-14", "02/03/2019"}};
    for (const std::string mode : {"Append", "Upsert"}) {
        SCOPED_TRACE(mode);
        const std::string table = "a" + mode;
        db.Pg().Exec("create table " + db.Table(table) + " (id integer primary key, at timestamp, day date)");
        auto s = MakeStruct(db.Schema(), table,
                            {{"id", "integer", TFieldType::ftInteger},
                             {"at", "timestamp without time zone", TFieldType::ftDateTime, "auto detect"},
                             {"day", "date", TFieldType::ftDate, "auto detect"}},
                            mode);
        // The key is needed for the Upsert mode.
        s->UpdateKey = "id";
        auto writer = factory.CreateWriter<TPostgresWriter, TUniDBWriter>();
        writer->SetTableStruct(*s);
        // The sample is requested only because a column is set to "auto detect".
        ASSERT_TRUE(writer->NeedReadSourceSample());
        // Reading the sample rewrites the formats in s->DateFormats, which the checks below read.
        writer->ReadSourceSample(rows);
        // The "at" values use three layouts: a plain time, a time with a fraction, and a bare
        // date. No single format fits all three, so the column is detected per record.
        EXPECT_EQ(s->DateFormats.Value("at"), "detect per record");
        EXPECT_EQ(s->DateFormats.Value("day"), "DD/MM/YYYY");
        test::WriteRows(*writer, rows);
        // The bare date in row 3 gets midnight, and row 2 keeps its ".5" fraction.
        EXPECT_EQ(db.Rows("select id, at, day from " + db.Table(table) + " order by id"),
                  (std::vector<std::string>{"1|2016-03-13 02:30:00|2019-02-01",
                                            "2|2019-02-13 13:45:56.5|2019-02-13",
                                            "3|2019-02-14 00:00:00|2019-03-02"}));
    }
}

// Values that do not fit a fixed Excel or ISODate format fail their whole row, even when the other
// column is valid. Null markers are stored as null without error.
TEST(DateFormatRoundTripDbTest, ValuesTheirFormatCannotHoldAreRejectedInBothModes) {
    TTestDatabase db;
    db.Pg().Exec("set timezone = 'America/New_York'");
    TDBConvertObjectFactory factory;
    factory.SetConnection(&db.Connection());
    const std::string iso = R"(ISODate("2019-02-13T13:45:56.789Z"))";
    // Row 2's "#N/A" is not a spreadsheet number, and row 3's ISO text lacks the ISODate("...")
    // wrapper, so only rows 1 and 4 may reach the table.
    const std::vector<std::vector<std::string>> rows = {{"1", "43509", iso},
                                                        {"2", "#N/A", iso},
                                                        {"3", "43509", "2019-02-13T13:45:56Z"},
                                                        {"4", "N/A", "NULL"}};
    for (const std::string mode : {"Append", "Upsert"}) {
        SCOPED_TRACE(mode);
        const std::string table = "x" + mode;
        db.Pg().Exec("create table " + db.Table(table) +
                     " (id integer primary key, serial date, iso timestamp)");
        // The formats are given in capitals ("EXCEL DATE", "ISODATE") while the detector's table
        // names are "Excel Date" and "ISODate", so the expected results depend on these matching
        // regardless of case.
        auto s = MakeStruct(db.Schema(), table,
                            {{"id", "integer", TFieldType::ftInteger},
                             {"serial", "date", TFieldType::ftDate, "EXCEL DATE"},
                             {"iso", "timestamp without time zone", TFieldType::ftDateTime, "ISODATE"}},
                            mode);
        s->UpdateKey = "id";
        auto writer = factory.CreateWriter<TPostgresWriter, TUniDBWriter>();
        writer->SetTableStruct(*s);
        // Returns the messages of the rows that failed, in row order, which lets the checks below
        // index them.
        const std::vector<std::string> errors = test::WriteRowsKeepingErrors(*writer, rows);
        // AfterWork is called before the table is read.
        writer->AfterWork();
        ASSERT_EQ(errors.size(), 2u);
        // Row 2's message names the offending serial text.
        EXPECT_NE(errors[0].find("'#N/A' is not a spreadsheet date number"), std::string::npos) << errors[0];
        // Row 3's message names the offending ISO text.
        EXPECT_NE(errors[1].find("'2019-02-13T13:45:56Z' is not an ISODate(\"...\") value"),
                  std::string::npos)
            << errors[1];
        // 43509 gives 2019-02-13, as in the format table. The "Z" ISO value keeps its clock time
        // 13:45:56.789 in the column without a zone. "N/A" and "NULL" give nulls.
        EXPECT_EQ(db.Rows("select id, serial, iso from " + db.Table(table) + " order by id"),
                  (std::vector<std::string>{"1|2019-02-13|2019-02-13 13:45:56.789", "4|<null>|<null>"}));
    }
}

// Two zones times two modes make four runs of WriteTimeZoneDbTest.
INSTANTIATE_TEST_SUITE_P(Zones, WriteTimeZoneDbTest,
                         ::testing::Values(TZoneCase{"Europe/Berlin", "Append"},
                                           TZoneCase{"Europe/Berlin", "Upsert"},
                                           TZoneCase{"America/New_York", "Append"},
                                           TZoneCase{"America/New_York", "Upsert"}),
                         [](const auto& info) {
                             // For example, "Europe/Berlin" with "Append" gives
                             // "Europe/Berlin_Append".
                             std::string name = info.param.Zone + "_" + info.param.Mode;
                             for (char& ch : name) {
                                 // gtest names may hold only letters, digits and underscores, so
                                 // "/" becomes "_", giving "Europe_Berlin_Append". The cast to
                                 // unsigned char keeps std::isalnum defined for bytes above 127.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace kestrin
