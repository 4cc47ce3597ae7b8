// Append and Replace through the COPY route against the INSERT statements alone (config.ini's
// FastRoutes off): over a file that uses every kind of column and value rendering, with rows the
// database refuses in the first, a middle and the last batch and values refused on the client,
// both give the same table, the same bad-row file and the same log lines, whatever error limit.

#include "app/Settings.h"
#include "session/ExecutorTestSupport.h"
#include "writing/CopyExecutor.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

using namespace kestrin::test;

/// Restores the route setting and the batch size whatever a test does.
struct TRouteSettings {
    TRouteSettings() { TCopyExecutor::BatchRows = 1000; }
    ~TRouteSettings() {
        TDBImportSettings::FastRoutes = true;
        TCopyExecutor::BatchRows = 10000;
    }
};

const char* const kColumns = "(id integer PRIMARY KEY, t text, vc varchar(12), n numeric(12,2), "
                             "f double precision, i integer CHECK (i < 1000), b boolean, ts timestamp, "
                             "tz timestamptz, d date, p timestamp, r timestamp, u uuid, big bigint)";

const char* const kDestFields = "id###|t###NA|vc###|n###|f###|i###|b###|ts##YYYY-MM-DD HH24:MI:SS#|"
                                "tz##YYYY-MM-DD HH24:MI:SS#|d##DD/MM/YYYY#|p###|r##detect per record#|u###|"
                                "big###";

std::string Quoted(const std::string& value) {
    std::string text = "\"";
    for (const char c : value) {
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return text + "\"";
}

/// Rows of every column kind. Rows the database refuses: 7 (check), 1234 (uuid), 1500 (key of
/// row 1499 again), 2100 (too long for varchar(12)), 2449 (check); refused on the client: 30
/// (boolean word), 1600 (no number).
std::string Corpus(int rows) {
    const std::vector<std::string> texts = {"plain",
                                            "O'Brien \"q\"",
                                            "back\\slash",
                                            "tab\there",
                                            "Gr\xC3\xBC\xC3\x9F"
                                            "e \xE6\x9D\xB1\xE4\xBA\xAC",
                                            "null",
                                            "NULL",
                                            "",
                                            "NA",
                                            "  spaced  ",
                                            "semi;colon,comma"};
    const std::vector<std::string> shortTexts = {"short", "exactly12chr", "trail   ", ""};
    const std::vector<std::string> numerics = {"1234.5", "(12)", "n/a", "", "-7.125", "0.005", "NaN", "99"};
    const std::vector<std::string> floats = {"0.1", "-2.5", "", "123456789.123", "3"};
    const std::vector<std::string> booleans = {"yes", "0", "N/A", "", "True", "f", "1"};
    const std::vector<std::string> stamps = {
        "2021-03-28 02:30:00", "2021-10-31 02:30:00", "1900-01-01", "", "2019-01-01 10:00:00", "N/A",
        "2021-03-28 01:59:59"};
    const std::vector<std::string> dates = {"28/03/2021", "31/12/1999", "", "00-00-0000"};
    const std::vector<std::string> plain = {"2020-02-29 12:00:00", "", "2020-01-01 05:06:07"};
    const std::vector<std::string> perRecord = {"2021-03-28 02:30:00", "2020/01/02", "", "31/10/2021"};
    const std::vector<std::string> uuids = {"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", ""};
    const std::vector<std::string> bigs = {"9007199254740993", "-1", "", "(5)"};
    std::string text = "id,t,vc,n,f,i,b,ts,tz,d,p,r,u,big\n";
    for (int k = 1; k <= rows; ++k) {
        const auto pick = [k](const std::vector<std::string>& values) {
            return values[static_cast<std::size_t>(k) % values.size()];
        };
        const std::string id = std::to_string(k == 1500 ? 1499 : k);
        const std::string i = k == 7 || k == 2449 ? "5000" : std::to_string(k % 997);
        const std::string vc = k == 2100 ? "far too long for it" : pick(shortTexts);
        const std::string n = k == 1600 ? "abc" : pick(numerics);
        const std::string b = k == 30 ? "maybe" : pick(booleans);
        const std::string u = k == 1234 ? "not-a-uuid" : pick(uuids);
        text += id + "," + Quoted(pick(texts)) + "," + Quoted(vc) + "," + n + "," + pick(floats) + "," + i +
                "," + b + "," + pick(stamps) + "," + pick(stamps) + "," + pick(dates) + "," + pick(plain) +
                "," + pick(perRecord) + "," + u + "," + Quoted(pick(bigs)) + "\n";
    }
    return text;
}

class BulkRouteTest : public ExecutorTest {
protected:
    /// What one run leaves: the table, the bad-row file and the log lines (elapsed times, the
    /// run's folder and table name taken out).
    struct TOutcome {
        std::vector<std::string> Table;
        std::string BadFile;
        std::vector<std::string> Log;
        long long Converted = 0;
        long long Errors = 0;
    };

    TOutcome RunRoute(bool fast, const std::string& mode, int errorsToAllow, const std::string& csv) {
        TDBImportSettings::FastRoutes = fast;
        const std::string name = fast ? "fast" : "slow";
        const std::string folder = Dir.File(name);
        std::filesystem::create_directories(folder);
        WriteFile(folder + "/data.csv", csv);
        Exec("CREATE TABLE " + Table(name) + " " + kColumns);
        // Replace must empty what is there.
        Exec("INSERT INTO " + Table(name) + " (id, t) VALUES (-1, 'old')");
        const std::string session = folder + "/s.ldr";
        WriteFile(
            session,
            "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + folder +
                "/data.csv\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\n"
                "SourceEncodingName=UTF-8\r\nDestSchema=" +
                Schema + "\r\nDestTable=" + name + "\r\nLoadType=" +
                std::to_string(TDestTableOptions::LoadTypeOf(mode)) + "\r\nDestFields=" + kDestFields +
                "\r\nErrorsToAllow=" + std::to_string(errorsToAllow) + "\r\n");
        LogFile = folder + "/run.log";
        auto loaded = Load(session);
        Run(*loaded);
        TOutcome outcome;
        outcome.Table = Rows("SELECT * FROM " + Table(name) + " ORDER BY id");
        const std::string bad = folder + "/data_bad.csv";
        outcome.BadFile = std::filesystem::exists(bad) ? ReadFile(bad) : "";
        for (std::string line : LogLines(LogFile)) {
            if (const auto at = line.find("Elapsed: "); at != std::string::npos) {
                const auto from = at + 9;
                const auto to = line.find_first_not_of("0123456789:.", from);
                line.replace(from, (to == std::string::npos ? line.size() : to) - from, "-");
            }
            for (const std::string& own : {folder, "\"" + name + "\""}) {
                for (auto at = line.find(own); at != std::string::npos; at = line.find(own)) {
                    line.replace(at, own.size(), "<run>");
                }
            }
            outcome.Log.push_back(line);
        }
        outcome.Converted = Executor.TotalRecords;
        outcome.Errors = Executor.Converter().Status.ErrorRows;
        return outcome;
    }

    void ExpectSame(const std::string& mode, int errorsToAllow, const std::string& csv) {
        SCOPED_TRACE(mode + ", errors to allow " + std::to_string(errorsToAllow));
        const TOutcome fast = RunRoute(true, mode, errorsToAllow, csv);
        const TOutcome slow = RunRoute(false, mode, errorsToAllow, csv);
        EXPECT_EQ(fast.Table, slow.Table);
        EXPECT_EQ(fast.BadFile, slow.BadFile);
        EXPECT_EQ(fast.Log, slow.Log);
        EXPECT_EQ(fast.Converted, slow.Converted);
        EXPECT_EQ(fast.Errors, slow.Errors);
        EXPECT_GT(slow.Errors, 0);
        Exec("DROP TABLE " + Table("fast") + ", " + Table("slow"));
        std::filesystem::remove_all(Dir.File("fast"));
        std::filesystem::remove_all(Dir.File("slow"));
    }

    TRouteSettings Settings;
};

TEST_F(BulkRouteTest, EveryColumnKindAndRejectGivesTheSameResultOnBothRoutes) {
    // Clock times in daylight-saving gaps and overlaps must stay as written.
    Exec("SET TimeZone = 'Europe/Berlin'");
    const std::string csv = Corpus(2450);
    struct TCase {
        std::string Mode;
        int ErrorsToAllow;
    };
    // 0: no limit. The limit passed by a row the database refuses: 1 in the first batch; 3 in the
    // second, found when the client refuses row 1600; 5 in the last batch, sent at the end. The
    // rows after the group that passes it are never sent.
    for (const TCase& c :
         std::vector<TCase>{{"Append", 0}, {"Replace", 0}, {"Append", 1}, {"Append", 3}, {"Replace", 5}}) {
        ExpectSame(c.Mode, c.ErrorsToAllow, csv);
    }
}

} // namespace
} // namespace kestrin
