#include "pgaccess/PgConnection.h"
#include "writing/DBWriteExecutor.h"
#include "writing/SqlCreator.h"
#include "writing/WritingTestSupport.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

using test::MakeStruct;
using test::TTestColumn;
using test::TTestDatabase;

constexpr const char* kFormat = "YYYY-MM-DD HH24:MI:SS";

/// Clock times in the spring gaps and autumn overlaps of both zones.
const std::vector<std::string> kValues = {"2016-03-27 02:30:00", "2016-10-30 02:30:00", "2016-03-13 02:30:00",
                                          "2016-11-06 01:30:00", "2016-07-01 12:00:00"};

/// The executor the writer picks for the mode (groups of rows for Append, one by one otherwise),
/// prepared on the test database.
std::unique_ptr<TDBWriteExecutor> PreparedExecutor(const std::string& mode, TSqlCreator& creator,
                                                   TDBTableStruct& s, TTestDatabase& db) {
    std::unique_ptr<TDBWriteExecutor> executor;
    if (mode == "Append") {
        executor = std::make_unique<TValuesArrayExecutor>();
    } else {
        executor = std::make_unique<TOneByOneExecutor>();
    }
    executor->SetSqlCreator(creator);
    executor->SetFieldNames(s.FieldNames);
    executor->SetQuery(db.Connection());
    executor->Prepare();
    return executor;
}

struct TZoneCase {
    std::string Zone;
    std::string Mode;
};

void PrintTo(const TZoneCase& c, std::ostream* os) {
    *os << c.Zone << " " << c.Mode;
}

class WriteTimeZoneDbTest : public ::testing::TestWithParam<TZoneCase> {};

/// The instant (epoch seconds) the plain statements give for `value` in a session of `zone`.
std::string ExpectedEpoch(TPgConnection& pg, const std::string& zone, const std::string& value, bool format) {
    pg.ExecParams("select set_config('TimeZone', $1, false)", {zone});
    const std::string expr = format ? "to_timestamp($1, '" + std::string(kFormat) + "')" : "$1::timestamptz";
    const TPgResult result = pg.ExecParams("select extract(epoch from " + expr + ")::text", {value});
    return result.Value(0, 0);
}

TEST_P(WriteTimeZoneDbTest, ClockTimesStoredWhateverTheZone) {
    const TZoneCase& c = GetParam();
    TTestDatabase db;
    const std::string table = db.Table("z");
    db.Pg().Exec(
        "create table " + table +
        " (id integer primary key, ts_f timestamp, ts_p timestamp, tz_f timestamptz, tz_p timestamptz, "
        "d_f date, d_p date, t_f time, t_p time, zone_seen text default current_setting('TimeZone'), "
        "local_now timestamp default now(), today date default current_date)");
    std::vector<TTestColumn> columns = {{"id", "integer", TFieldType::ftInteger}};
    for (const char* type :
         {"timestamp without time zone", "timestamp with time zone", "date", "time without time zone"}) {
        const std::string stem = std::string(type) == "timestamp with time zone" ? "tz"
                                 : std::string(type).starts_with("timestamp")    ? "ts"
                                 : std::string(type) == "date"                   ? "d"
                                                                                 : "t";
        columns.emplace_back(stem + "_f", type, TFieldType::ftDateTime, kFormat);
        columns.emplace_back(stem + "_p", type, TFieldType::ftDateTime, "");
    }
    auto s = MakeStruct(db.Schema(), "z", columns, c.Mode);
    s->UpdateKey = "id";

    db.Pg().ExecParams("select set_config('TimeZone', $1, false)", {c.Zone});
    // The plain statement in the session's own zone moves the gap's clock time: what this run avoids.
    const std::string gap = c.Zone == "Europe/Berlin" ? kValues[0] : kValues[2];
    EXPECT_NE(
        db.Pg()
            .ExecParams("select to_timestamp($1, '" + std::string(kFormat) + "')::timestamp::text", {gap})
            .Value(0, 0),
        gap);
    const std::string before = db.Rows("select localtimestamp::text").at(0);
    TSqlCreator creator;
    creator.SetTableStruct(*s);
    auto executor = PreparedExecutor(c.Mode, creator, *s, db);
    for (std::size_t r = 0; r < kValues.size(); ++r) {
        executor->SetValue(static_cast<int>(r), 0, std::to_string(r));
        for (int col = 1; col <= 8; ++col) {
            executor->SetValue(static_cast<int>(r), col, kValues[r]);
        }
        executor->Execute(static_cast<int>(r));
    }
    executor->Finish();
    const std::string after = db.Rows("select localtimestamp::text").at(0);
    EXPECT_EQ(db.Rows("show timezone"), std::vector<std::string>{c.Zone});
    // Columns the import leaves to their defaults get the clock of the session's own zone.
    const auto defaults = db.Rows("select distinct zone_seen, local_now between '" + before + "' and '" +
                                  after + "', today between cast('" + before + "' as date) and cast('" +
                                  after + "' as date) from " + table);
    EXPECT_EQ(defaults, std::vector<std::string>{c.Zone + "|t|t"});

    // Columns without a zone hold the source's clock time, read back in any session zone.
    db.Pg().Exec("set timezone = 'Asia/Kathmandu'");
    const auto rows = db.Rows("select ts_f, ts_p, d_f, d_p, t_f, t_p, extract(epoch from tz_f)::text, "
                              "extract(epoch from tz_p)::text from " +
                              table + " order by id");
    ASSERT_EQ(rows.size(), kValues.size());
    TPgConnection& pg = db.Pg();
    for (std::size_t r = 0; r < kValues.size(); ++r) {
        const std::string& v = kValues[r];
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

TEST(WriteTimeZoneOffsetDbTest, ExplicitOffsetsAreKeptBothExecutors) {
    const std::vector<std::string> values = {"2019-03-01T10:00:00Z",      "2019-03-01 10:00:00+02",
                                             "2019-03-01 10:00:00-05:30", "2019-03-01T10:00:00.250+0130",
                                             "2019-03-01 10:00:00",       "2019-07-01",
                                             "2019-03-31 02:30:00"};
    const std::string zoneName = "Europe/Berlin";
    TTestDatabase db;
    for (const std::string mode : {"Append", "Upsert"}) {
        const std::string table = "o" + mode;
        db.Pg().Exec("create table " + db.Table(table) + " (id integer primary key, at timestamptz)");
        auto s = MakeStruct(db.Schema(), table,
                            {{"id", "integer", TFieldType::ftInteger},
                             {"at", "timestamp with time zone", TFieldType::ftDateTime, ""}},
                            mode);
        s->UpdateKey = "id";
        db.Pg().ExecParams("select set_config('TimeZone', $1, false)", {zoneName});
        TSqlCreator creator;
        creator.SetTableStruct(*s);
        auto executor = PreparedExecutor(mode, creator, *s, db);
        for (std::size_t r = 0; r < values.size(); ++r) {
            executor->SetValue(static_cast<int>(r), 0, std::to_string(r));
            executor->SetValue(static_cast<int>(r), 1, values[r]);
            executor->Execute(static_cast<int>(r));
        }
        executor->Finish();
        const auto rows =
            db.Rows("select extract(epoch from at)::text from " + db.Table(table) + " order by id");
        ASSERT_EQ(rows.size(), values.size());
        for (std::size_t r = 0; r < values.size(); ++r) {
            // What the plain cast gives in a session of the source's zone.
            EXPECT_EQ(rows[r], ExpectedEpoch(db.Pg(), zoneName, values[r], false))
                << mode << " " << values[r];
        }
        // 10:00Z is 11:00 in Berlin.
        db.Pg().ExecParams("select set_config('TimeZone', $1, false)", {zoneName});
        EXPECT_EQ(db.Rows("select at::text from " + db.Table(table) + " where id = 0"),
                  std::vector<std::string>{"2019-03-01 11:00:00+01"});
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, WriteTimeZoneDbTest,
                         ::testing::Values(TZoneCase{"Europe/Berlin", "Append"},
                                           TZoneCase{"Europe/Berlin", "Upsert"},
                                           TZoneCase{"America/New_York", "Append"},
                                           TZoneCase{"America/New_York", "Upsert"}),
                         [](const auto& info) {
                             std::string name = info.param.Zone + "_" + info.param.Mode;
                             for (char& ch : name) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace kestrin
