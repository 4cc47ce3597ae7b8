// The bulk routes against the statements alone (config.ini's FastRoutes off): Append and Replace
// through COPY against the INSERT statements, Update and Upsert through the staging table against
// one statement per row. Over a file that uses every kind of column and value rendering, with rows
// the database refuses in the first, a middle and the last batch, values refused on the client and
// a key repeated inside a batch, both give the same table, the same bad-row file and the same log
// lines, whatever error limit.

#include "app/Log.h"
#include "app/Settings.h"
#include "session/ExecutorTestSupport.h"
#include "writing/CopyExecutor.h"
#include "writing/CopyUpdateExecutor.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

using namespace kestrin::test;

/// Restores the route setting and the batch size whatever a test does.
struct TRouteSettings {
    TRouteSettings() {
        TCopyExecutor::BatchRows = 1000;
        TCopyUpdateExecutor::BatchRows = 1000;
    }
    ~TRouteSettings() {
        TDBImportSettings::FastRoutes = true;
        TCopyExecutor::BatchRows = 10000;
        TCopyUpdateExecutor::BatchRows = 10000;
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

/// Rows of every column kind. Rows the database refuses: 7, 1002 and 2449 (check), 1234 (uuid),
/// 1500 (key of row 1499 again, in Append and Replace), 2100 (too long for varchar(12)), 2448 (too
/// large for numeric(12,2)), and with `emptyUuids` every odd row (an empty uuid); refused on the
/// client: 30 (boolean word), 1600 (no number). Without `refusals` only row 3400 is refused (check).
std::string Corpus(int rows, bool emptyUuids = true, bool refusals = true) {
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
    const std::vector<std::string> uuids = {"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11",
                                            emptyUuids ? "" : "b0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12"};
    const std::vector<std::string> bigs = {"9007199254740993", "-1", "", "(5)"};
    std::string text = "id,t,vc,n,f,i,b,ts,tz,d,p,r,u,big\n";
    for (int k = 1; k <= rows; ++k) {
        const auto pick = [k](const std::vector<std::string>& values) {
            return values[static_cast<std::size_t>(k) % values.size()];
        };
        const auto bad = [refusals, k](int row) { return refusals && k == row; };
        const std::string id = std::to_string(bad(1500) ? 1499 : k);
        const std::string i =
            bad(7) || bad(1002) || bad(2449) || (!refusals && k == 3400) ? "5000" : std::to_string(k % 997);
        const std::string vc = bad(2100) ? "far too long for it" : pick(shortTexts);
        const std::string n = bad(1600) ? "abc" : bad(2448) ? "12345678901234.5" : pick(numerics);
        const std::string b = bad(30) ? "maybe" : pick(booleans);
        const std::string u = bad(1234) ? "not-a-uuid" : pick(uuids);
        text += id + "," + Quoted(pick(texts)) + "," + Quoted(vc) + "," + n + "," + pick(floats) + "," + i +
                "," + b + "," + pick(stamps) + "," + pick(stamps) + "," + pick(dates) + "," + pick(plain) +
                "," + pick(perRecord) + "," + u + "," + Quoted(pick(bigs)) + "\n";
    }
    return text;
}

/// A run's destination: the table's columns and the query giving the rows it holds before the run.
struct TTarget {
    std::string Columns = kColumns;
    std::string Prefill = "SELECT -1, 'old'";
    std::string DestFields = kDestFields;
};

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
        /// The run went through a staging table.
        bool Batched = false;
        /// Batches the database refused that were sent again as INSERT statements.
        int InsertBatches = 0;
        /// The program's own log.
        std::string GlobalLog;
    };

    TOutcome RunRoute(bool fast, const std::string& mode, int errorsToAllow, const std::string& csv,
                      const TTarget& target) {
        TDBImportSettings::FastRoutes = fast;
        const std::string name = fast ? "fast" : "slow";
        const std::string folder = Dir.File(name);
        std::filesystem::create_directories(folder);
        WriteFile(folder + "/data.csv", csv);
        Exec("CREATE TABLE " + Table(name) + " " + target.Columns);
        // Replace must empty what is there; Update and Upsert change it.
        Exec("INSERT INTO " + Table(name) + " (id, t) " + target.Prefill);
        const std::string session = folder + "/s.ldr";
        WriteFile(
            session,
            "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + folder +
                "/data.csv\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\n"
                "SourceEncodingName=UTF-8\r\nDestSchema=" +
                Schema + "\r\nDestTable=" + name + "\r\nLoadType=" +
                std::to_string(TDestTableOptions::LoadTypeOf(mode)) + "\r\nDestFields=" + target.DestFields +
                "\r\nErrorsToAllow=" + std::to_string(errorsToAllow) + "\r\nUpdateKey=id\r\n");
        LogFile = folder + "/run.log";
        auto loaded = Load(session);
        TMemoryLogAppender global;
        {
            const TScopedAppender scoped(Global(), global);
            Run(*loaded);
        }
        TOutcome outcome;
        outcome.Table = Rows("SELECT * FROM " + Table(name) + " x ORDER BY x.id, x::text");
        const std::string bad = folder + "/data_bad.csv";
        outcome.BadFile = std::filesystem::exists(bad) ? ReadFile(bad) : "";
        std::vector<std::string> lines = LogLines(LogFile);
        const std::string globalText = global.GetText();
        outcome.Batched = globalText.find("batches through a staging table") != std::string::npos ||
                          globalText.find("COPY through a staging table") != std::string::npos ||
                          globalText.find("COPY straight into the table") != std::string::npos;
        outcome.GlobalLog = globalText;
        for (auto at = globalText.find("rows is sent as INSERT statements"); at != std::string::npos;
             at = globalText.find("rows is sent as INSERT statements", at + 1)) {
            ++outcome.InsertBatches;
        }
        // The error lines of the program's own log (without their time stamps).
        for (std::size_t at = 0, end = 0; at < globalText.size(); at = end + 1) {
            end = globalText.find('\n', at);
            if (end == std::string::npos) {
                end = globalText.size();
            }
            const std::string line = globalText.substr(at, end - at);
            if (const auto tag = line.find("[error]"); tag != std::string::npos) {
                lines.push_back(line.substr(tag));
            }
        }
        for (std::string line : lines) {
            if (const auto at = line.find("Elapsed: "); at != std::string::npos) {
                const auto from = at + 9;
                const auto to = line.find_first_not_of("0123456789:.", from);
                line.replace(from, (to == std::string::npos ? line.size() : to) - from, "-");
            }
            for (const std::string& own : {folder, "\"" + name + "\"", "\"" + name + "_"}) {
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

    /// Runs both routes, expects the same outcome and returns the bulk route's.
    TOutcome ExpectSame(const std::string& mode, int errorsToAllow, const std::string& csv,
                        const TTarget& target = TTarget()) {
        SCOPED_TRACE(mode + ", errors to allow " + std::to_string(errorsToAllow) + ", " + target.Columns);
        const TOutcome fast = RunRoute(true, mode, errorsToAllow, csv, target);
        const TOutcome slow = RunRoute(false, mode, errorsToAllow, csv, target);
        EXPECT_TRUE(fast.Batched);
        EXPECT_FALSE(slow.Batched);
        EXPECT_EQ(fast.Table, slow.Table);
        EXPECT_EQ(fast.BadFile, slow.BadFile);
        EXPECT_EQ(fast.Log, slow.Log);
        EXPECT_EQ(fast.Converted, slow.Converted);
        EXPECT_EQ(fast.Errors, slow.Errors);
        EXPECT_GT(slow.Errors, 0);
        Exec("DROP TABLE " + Table("fast") + ", " + Table("slow"));
        std::filesystem::remove_all(Dir.File("fast"));
        std::filesystem::remove_all(Dir.File("slow"));
        return fast;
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
        const TOutcome fast = ExpectSame(c.Mode, c.ErrorsToAllow, csv);
        if (c.ErrorsToAllow == 0) {
            // The rows COPY refuses are found by the lines it names; only the batch with a row
            // refused after COPY (the check of row 1002) goes back to the INSERT statements.
            EXPECT_EQ(fast.InsertBatches, 1);
            // Every batch holds rows COPY refuses: each stream is given up, the batch staged anew
            // from the line the stream stopped at.
            EXPECT_NE(fast.GlobalLog.find(": 0 of 3 batches streamed while they filled"), std::string::npos);
        }
    }
}

TEST_F(BulkRouteTest, BatchesStreamWhileTheyFill) {
    Exec("SET TimeZone = 'Europe/Berlin'");
    // Once the first batch has opened the transaction of the next one, each batch is streamed to
    // the server while the file is read; the last, sent at the end, too. Its row refused after COPY
    // (a check) sends that batch back to the INSERT statements.
    const TOutcome fast = ExpectSame("Append", 0, Corpus(3500, false, false));
    EXPECT_NE(fast.GlobalLog.find(": 3 of 4 batches streamed while they filled"), std::string::npos);
    EXPECT_EQ(fast.InsertBatches, 1);
}

/// Rows whose every column the destination's input functions read as the INSERT statement does,
/// when written in the plain forms: ISO dates and times, whole numbers, numbers, words, texts. In
/// batches of 1000: the first has a value COPY refuses (row 30, uuid) and values certain to be
/// refused (row 40 too large for smallint, row 41 for numeric(12,2)); the second repeats a key
/// (row 1500); the third a date and time of a year before 1000 (row 2500) and a text too long (row
/// 2600); the last a value certain to be refused (row 3400). Without `repeatKey` row 1500 has its
/// own key.
std::string IsoCorpus(int rows, bool repeatKey = true) {
    const std::vector<std::string> texts = {"plain",
                                            "O'Brien \"q\"",
                                            "back\\slash",
                                            "tab\there",
                                            "null",
                                            "",
                                            "Gr\xC3\xBC\xC3\x9F"
                                            "e"};
    const std::vector<std::string> stamps = {
        "2021-03-28 02:30:00", "2021-10-31 02:30:00", "", "2020-02-29 23:59:59", "N/A",
        "1000-01-01 00:00:00"};
    const std::vector<std::string> dates = {"2021-03-28", "", "2000-02-29", "9999-12-31"};
    const std::vector<std::string> numbers = {"1234.5", "-0.005", "", "0099", "-7", "9999999999.99"};
    const std::vector<std::string> smalls = {"32767", "-32768", "", "007"};
    const std::vector<std::string> bigs = {"9223372036854775807", "-9223372036854775808", "", "-0"};
    const std::vector<std::string> booleans = {"yes", "0", "", "True", "f"};
    std::string text = "id,t,n,s,b,ts,d,u,big,vc\n";
    for (int k = 1; k <= rows; ++k) {
        const auto pick = [k](const std::vector<std::string>& values) {
            return values[static_cast<std::size_t>(k) % values.size()];
        };
        text += std::to_string(k == 1500 && repeatKey ? 1499 : k) + "," + Quoted(pick(texts)) + "," +
                (k == 41 ? "12345678901234.5" : pick(numbers)) + "," +
                (k == 40     ? "40000"
                 : k == 3400 ? "-40000"
                             : pick(smalls)) +
                "," + pick(booleans) + "," + (k == 2500 ? "0999-12-31 10:00:00" : pick(stamps)) + "," +
                pick(dates) + "," + (k == 30 ? "not-a-uuid" : "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11") + "," +
                pick(bigs) + "," + (k == 2600 ? "far too long for it" : "short") + "\n";
    }
    return text;
}

TEST_F(BulkRouteTest, BatchesOfPlainValuesGoStraightIntoTheTable) {
    Exec("SET TimeZone = 'Europe/Berlin'");
    const TTarget target{
        "(id integer PRIMARY KEY, t text, n numeric(12,2), s smallint, b boolean, ts timestamp, "
        "d date, u uuid, big bigint, vc varchar(12))",
        "SELECT -1, 'old'",
        "id###|t###|n###|s###|b###|ts##YYYY-MM-DD HH24:MI:SS#|d##YYYY-MM-DD#|u###|big###|vc###"};
    for (const auto& [mode, errorsToAllow] :
         std::vector<std::pair<std::string, int>>{{"Append", 0}, {"Replace", 0}, {"Append", 2}}) {
        const TOutcome fast = ExpectSame(mode, errorsToAllow, IsoCorpus(3500), target);
        if (errorsToAllow == 0) {
            // The first and the last batch go straight in (the last while it fills: its refused
            // row is left out of the stream); the repeated key sends the second back to the INSERT
            // statements; the date of another form sends the third through the staging table.
            EXPECT_NE(
                fast.GlobalLog.find(": 1 of 4 batches streamed while they filled, 2 copied straight into "
                                    "the table"),
                std::string::npos)
                << fast.GlobalLog;
            EXPECT_EQ(fast.InsertBatches, 1);
        }
    }
    // A column left to its default that draws from a sequence: a COPY refused in the middle would
    // have drawn numbers for the rows before the refusal, so the batches go through the staging
    // table and the numbers are those of the INSERT statements.
    TTarget drawing = target;
    drawing.Columns.insert(drawing.Columns.size() - 1, ", k serial");
    const TOutcome fast = ExpectSame("Append", 0, IsoCorpus(3500, false), drawing);
    EXPECT_NE(fast.GlobalLog.find(" batches streamed while they filled, 0 copied straight into the table"),
              std::string::npos);
}

TEST_F(BulkRouteTest, UpdateAndUpsertBatchesStreamWhileTheyFill) {
    Exec("SET TimeZone = 'Europe/Berlin'");
    // Every even id is there before the run. Once the first batch has opened the transaction of
    // the next one, each batch is streamed into the staging table while the file is read; the
    // last, sent at the end, too. Row 3400 meets its check when it updates its row: its run is
    // halved down to it within the streamed batch.
    const TTarget evens{kColumns, "SELECT g, 'old' FROM generate_series(0, 3500, 2) g"};
    for (const std::string mode : {"Upsert", "Update"}) {
        const TOutcome fast = ExpectSame(mode, 0, Corpus(3500, false, false), evens);
        EXPECT_NE(fast.GlobalLog.find(": 3 of 4 batches streamed while they filled"), std::string::npos)
            << mode;
    }
}

TEST_F(BulkRouteTest, UpdateAndUpsertInBatchesGiveTheResultOfOneStatementPerRow) {
    Exec("SET TimeZone = 'Europe/Berlin'");
    // An empty uuid is no null for the one-row statement: the rows keep their uuids.
    const std::string csv = Corpus(2450, false);
    // Every other row is there before the run (so rows 7 and 2449 meet their check only when they
    // find their row); row 1500 repeats the key of row 1499 in the same batch: the later row wins.
    const TTarget unique{kColumns, "SELECT g, 'old' FROM generate_series(-1, 2450, 2) g"};
    // Update with a key that is no unique key: some ids stand for two rows, some for none.
    std::string columns = kColumns;
    columns.replace(columns.find(" PRIMARY KEY"), 12, "");
    const TTarget repeated{columns, "SELECT g, 'old' FROM generate_series(1, 2450, 3) g "
                                    "UNION ALL SELECT g, 'twin' FROM generate_series(1, 2450, 6) g"};
    struct TCase {
        std::string Mode;
        int ErrorsToAllow;
        TTarget Target;
    };
    // The limits: passed in the first batch, in the second (by a row refused on the client), and
    // at the end, where the last batch is sent.
    for (const TCase& c : std::vector<TCase>{{"Upsert", 0, unique},
                                             {"Update", 0, unique},
                                             {"Update", 0, repeated},
                                             {"Upsert", 0, repeated},
                                             {"Upsert", 1, unique},
                                             {"Update", 3, repeated},
                                             {"Upsert", 5, unique}}) {
        ExpectSame(c.Mode, c.ErrorsToAllow, csv, c.Target);
    }
}

} // namespace
} // namespace kestrin
