// Imports whose table or source file changes under them: the table dropped or altered by another
// session, the source file cut short, grown or deleted while it is read. After each, every source
// record is in exactly one place and the log names the fault.

#include "session/ExecutorTestSupport.h"
#include "support/RunAccounting.h"
#include "textsource/BlockTextReader.h"
#include "writing/CopyExecutor.h"
#include "writing/CopyUpdateExecutor.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kestrin {
namespace {

using namespace kestrin::test;
namespace fs = std::filesystem;

class SourceAndTableFaultTest : public ExecutorTest {
protected:
    void SetUp() override {
        ExecutorTest::SetUp();
        Admin = std::make_unique<TDBConnection>();
        UsePgTestServer(*Admin);
        Admin->Connect();
        // A change the run would block must fail the test, not hang it.
        Admin->Pg().Exec("SET lock_timeout = '20s'");
        // Batches small enough that some are in the table before the fault.
        TCopyExecutor::BatchRows = 500;
        TCopyUpdateExecutor::BatchRows = 500;
    }
    void TearDown() override {
        TCopyExecutor::BatchRows = 10000;
        TCopyUpdateExecutor::BatchRows = 10000;
        ExecutorTest::TearDown();
    }

    /// A session over `source` into "t" with the given load type (0 Append, 1 Replace, 3 Upsert).
    std::string Session(const std::string& source, int loadType, const std::string& extra = "") {
        const std::string path = Dir.File("a.ldr");
        WriteFile(
            path,
            "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + source +
                "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
                "\r\nDestTable=t\r\nDestFields=id###|name###\r\nUpdateKey=id\r\nLoadType=" +
                std::to_string(loadType) + "\r\n" + extra);
        return path;
    }

    /// Runs the session; Log is the session log and the program log together.
    bool RunLogged(const std::string& sessionFile) {
        auto session = Load(sessionFile);
        TMemoryLogAppender programLog;
        bool result = false;
        {
            const TScopedAppender scoped(Global(), programLog);
            result = Run(*session);
        }
        Log = ReadFile(LogFile) + "\r\n" + programLog.GetText();
        return result;
    }

    /// Where the records 1..rows went; the table's rows are read from `table`.
    TRunAccount Account(int rows, const std::string& table, const std::string& badFile) {
        TRunAccount run;
        for (int i = 1; i <= rows; ++i) {
            run.Source.push_back(std::to_string(i));
        }
        const TPgResult result = Admin->Pg().Exec("SELECT id FROM " + Table(table));
        for (int r = 0; r < result.RowCount(); ++r) {
            run.Table.push_back(result.Value(r, 0));
        }
        run.BadFile = BadFileKeys(badFile);
        run.Log = Log;
        return run;
    }

    std::unique_ptr<TDBConnection> Admin;
    std::string Log;
};

// Another session changes the table while the run is under way. The records sent before stay, the
// later ones are refused with the server's reason, and whatever the error limit leaves is told as
// not processed. A batch copied straight into the table holds it while it fills: the change waits
// for that batch (the run goes on meanwhile), as it would for any other writer.
TEST_F(SourceAndTableFaultTest, TableChangedMidRunKeepsEveryRecordInOnePlace) {
    struct TCase {
        const char* Name;
        const char* Change;
        const char* TableAfter;
        const char* Reason;
    };
    const TCase cases[] = {
        // The rows loaded before the drop are kept aside (in one transaction with it) to be counted.
        {"dropped",
         "LOCK TABLE %t IN ACCESS EXCLUSIVE MODE; CREATE TABLE %s.gone AS SELECT * FROM %t; DROP TABLE %t",
         "gone", "does not exist"},
        {"column dropped", "ALTER TABLE %t DROP COLUMN name", "t", "\"name\""},
        {"type changed", "ALTER TABLE %t ALTER COLUMN name TYPE integer USING length(name)", "t",
         "type integer"},
    };
    const int rows = 3000;
    WriteFile(Dir.File("a.csv"), Csv(1, rows));
    TDBConnection watch;
    UsePgTestServer(watch);
    watch.Connect();
    const std::string admin = std::to_string(PQbackendPID(Admin->Pg().Handle()));
    for (const TCase& change : cases) {
        for (const int loadType : {0, 3}) {
            SCOPED_TRACE(std::string(change.Name) + ", load type " + std::to_string(loadType));
            Exec("DROP TABLE IF EXISTS " + Table("t") + ", " + Table("gone"));
            Exec("CREATE TABLE " + Table("t") + " (id integer PRIMARY KEY, name text)");
            fs::remove(Dir.File("a_bad.txt"));
            fs::remove(LogFile);
            std::string sql = change.Change;
            for (std::size_t at = sql.find("%t"); at != std::string::npos; at = sql.find("%t")) {
                sql.replace(at, 2, Table("t"));
            }
            if (const std::size_t at = sql.find("%s"); at != std::string::npos) {
                sql.replace(at, 2, Q(Schema));
            }
            int records = 0;
            std::future<void> changed;
            {
                const TScopedHook hook([&] {
                    if (++records != 1050) {
                        return;
                    }
                    changed = std::async(std::launch::async, [&] { Admin->Pg().Exec(sql); });
                    // The run goes on once the change is made or waits for the run's batch.
                    while (changed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
                           watch.Pg()
                                   .Exec("SELECT wait_event_type FROM pg_stat_activity WHERE pid = " + admin)
                                   .Value(0, 0) != "Lock") {
                    }
                });
                RunLogged(Session(Dir.File("a.csv"), loadType));
            }
            changed.get();
            const TRunAccount run = Account(rows, change.TableAfter, Dir.File("a_bad.txt"));
            EXPECT_TRUE(EveryRecordOnce(run));
            EXPECT_GE(run.Table.size(), 1000u);
            EXPECT_GT(NotProcessedCount(Log), 1000);
            EXPECT_NE(Log.find(change.Reason), std::string::npos)
                << Log.substr(Log.size() - std::min<std::size_t>(Log.size(), 3000));
        }
    }
}

// A large source (read from the file block by block, not copied into memory) is cut short by
// another program during the run, in the middle of a line: the records before the cut are loaded,
// the record the cut went through is not loaded in part, and the rest is told as not processed.
TEST_F(SourceAndTableFaultTest, SourceCutShortMidRunStopsBeforeTheCut) {
    const int rows = 10500;
    const std::string pad(10000, 'x');
    std::string text = "id,name\n";
    for (int id = 1; id <= rows; ++id) {
        text += std::to_string(id) + "," + pad + "\n";
    }
    const std::string source = Dir.File("a.csv");
    WriteFile(source, text);
    ASSERT_GT(fs::file_size(source), static_cast<std::uintmax_t>(TBlockTextReader::kInMemoryLimit));
    int records = 0;
    {
        const TScopedHook hook([&] {
            if (++records == 50) {
                fs::resize_file(source, 3 * TBlockTextReader::kBlockStep + 5000);
            }
        });
        RunLogged(Session(source, 0));
    }
    const TRunAccount run = Account(rows, "t", Dir.File("a_bad.txt"));
    EXPECT_TRUE(EveryRecordOnce(run));
    EXPECT_GT(run.Table.size(), 1000u);
    EXPECT_LT(run.Table.size(), 1300u);
    EXPECT_EQ(Rows("SELECT min(length(name)) FROM " + Table("t")), std::vector<std::string>{"10000"});
    EXPECT_NE(Log.find("\" became shorter while it was read"), std::string::npos);
    EXPECT_EQ(NotProcessedCount(Log), rows - static_cast<long long>(run.Table.size()));
}

// A source grown or deleted during the run: the records it had when the run opened it are loaded,
// each once, and nothing else.
TEST_F(SourceAndTableFaultTest, SourceGrownOrDeletedMidRunLoadsWhatItHadAtTheStart) {
    const int rows = 3000;
    const std::string source = Dir.File("a.csv");
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"grown", [&] { std::ofstream(source, std::ios::app) << Csv(rows + 1, rows + 500).substr(8); }},
        {"deleted", [&] { fs::remove(source); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        Exec("TRUNCATE " + Table("t"));
        WriteFile(source, Csv(1, rows));
        int records = 0;
        {
            const TScopedHook hook([&] {
                if (++records == 1050) {
                    change();
                }
            });
            RunLogged(Session(source, 0));
        }
        const TRunAccount run = Account(rows, "t", Dir.File("a_bad.txt"));
        EXPECT_TRUE(EveryRecordOnce(run));
        EXPECT_EQ(run.Table.size(), static_cast<std::size_t>(rows));
        EXPECT_TRUE(run.BadFile.empty());
    }
}

/// A folder on a small file system of its own (a tmpfs, so only when running as root and mounting
/// works), which a test makes read-only or fills up after writing its files into it. Without that,
/// a folder without write permission stands for a read-only one.
class TFaultyFolder {
public:
    explicit TFaultyFolder(std::string path) : Path(std::move(path)) {
        fs::create_directories(Path);
        Mounted = ::geteuid() == 0 &&
                  std::system(("mount -t tmpfs -o size=256k tmpfs '" + Path + "' 2>/dev/null").c_str()) == 0;
    }
    ~TFaultyFolder() {
        if (Mounted) {
            std::system(("umount -l '" + Path + "'").c_str());
        } else {
            fs::permissions(Path, fs::perms::owner_all);
        }
    }
    TFaultyFolder(const TFaultyFolder&) = delete;
    TFaultyFolder& operator=(const TFaultyFolder&) = delete;

    /// False when the fault cannot be made here (a full disk needs the tmpfs).
    bool MakeReadOnly() {
        if (Mounted) {
            return std::system(("mount -o remount,ro '" + Path + "'").c_str()) == 0;
        }
        fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_exec);
        return ::geteuid() != 0;
    }
    bool MakeFull() {
        if (!Mounted) {
            return false;
        }
        std::ofstream filler(Path + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
        return true;
    }

    const std::string Path;
    bool Mounted = false;
};

// The folder of the bad-row file (the source's folder) or of the session's log file is read-only
// or full. The run goes on: every refused record is in a bad-row file (elsewhere when its own
// folder takes none) or, when no bad-row file can be written, in the log; the log names the fault.
TEST_F(SourceAndTableFaultTest, BadRowAndLogFoldersReadOnlyOrFull) {
    Exec("ALTER TABLE " + Table("t") + " ADD CHECK (name <> 'bad')");
    const int rows = 1000;
    std::string csv = "id,name\n";
    for (int id = 1; id <= rows; ++id) {
        csv += std::to_string(id) + (id % 100 == 7 ? ",bad\n" : ",n\n");
    }
    struct TCase {
        const char* Name;
        bool LogFolder;
        bool Full;
    };
    const TCase cases[] = {{"bad-row folder read-only", false, false},
                           {"bad-row folder full", false, true},
                           {"log folder read-only", true, false},
                           {"log folder full", true, true}};
    int made = 0;
    int round = 0;
    for (const TCase& c : cases) {
        for (const int loadType : {0, 3}) {
            SCOPED_TRACE(std::string(c.Name) + ", load type " + std::to_string(loadType));
            Exec("TRUNCATE " + Table("t"));
            fs::remove_all(Home.Path() + "/Documents");
            TFaultyFolder folder(Dir.File("faulty"));
            const std::string source = c.LogFolder ? Dir.File("a.csv") : folder.Path + "/a.csv";
            WriteFile(source, csv);
            // A log file of its own for each round: the outputer tells of each unwritable file once.
            LogFile = (c.LogFolder ? folder.Path : Dir.Path()) + "/run" + std::to_string(round++) + ".log";
            fs::remove(LogFile);
            if (!(c.Full ? folder.MakeFull() : folder.MakeReadOnly())) {
                continue;
            }
            ++made;
            RunLogged(Session(source, loadType, "ErrorsToAllow=0\r\n"));

            TRunAccount run = Account(rows, "t", "");
            const std::string seeBad = "Please see the Bad File: ";
            if (const std::size_t at = Log.find(seeBad); at != std::string::npos) {
                const std::size_t from = at + seeBad.size();
                run.BadFile = BadFileKeys(Log.substr(from, Log.find(".\r\n", from) - from));
            }
            // Refused records no bad-row file took are logged as "Line n: " and their fields.
            const std::string rejected = "Rejected rows:";
            for (std::size_t at = Log.find(rejected); at != std::string::npos;
                 at = Log.find(rejected, at + 1)) {
                for (std::size_t line = at + rejected.size(); Log.compare(line, 7, "\r\nLine ") == 0;
                     line = Log.find("\r\n", line + 2)) {
                    const std::size_t key = Log.find(": \"", line) + 3;
                    run.BadFile.push_back(Log.substr(key, Log.find('"', key) - key));
                }
            }
            EXPECT_TRUE(EveryRecordOnce(run));
            EXPECT_EQ(run.Table.size(), static_cast<std::size_t>(rows - 10)) << Log.substr(0, 4000);
            const char* fault = c.Full           ? "No space left on device"
                                : folder.Mounted ? "Read-only file system"
                                                 : "Permission denied";
            if (c.LogFolder) {
                EXPECT_NE(Log.find("The log file cannot be written"), std::string::npos);
                EXPECT_NE(Log.find(fault), std::string::npos);
            }
        }
    }
    if (made == 0) {
        GTEST_SKIP() << "Neither a read-only folder nor a full one can be made here (running as root without "
                        "mount, or as a user without a small file system).";
    }
}

// The files of a folder session change while the first one loads: one removed, one rewritten,
// one added. Each file is read as it is when its turn comes; the removed one is told as failed by
// name; every record of the files read is in one place.
TEST_F(SourceAndTableFaultTest, FolderFilesChangingDuringTheRun) {
    auto session = Load(
        FolderSession({{"a.csv", Csv(1, 1000)}, {"b.csv", Csv(2001, 3000)}, {"c.csv", Csv(3001, 4000)}}));
    int records = 0;
    {
        const TScopedHook hook([&] {
            if (++records == 500) {
                fs::remove(Dir.File("in/c.csv"));
                WriteFile(Dir.File("in/b.csv"), Csv(1001, 1500));
                WriteFile(Dir.File("in/d.csv"), Csv(5001, 5100));
            }
        });
        TMemoryLogAppender programLog;
        const TScopedAppender scoped(Global(), programLog);
        Run(*session);
        Log = ReadFile(LogFile) + "\r\n" + programLog.GetText();
    }
    TRunAccount run = Account(1500, "t", "");
    EXPECT_TRUE(EveryRecordOnce(run)) << Log.substr(Log.size() - std::min<std::size_t>(Log.size(), 3000));
    EXPECT_NE(Log.find("Can not find file: " + Dir.File("in/c.csv")), std::string::npos);
    EXPECT_NE(Log.find("Failed (partly) 1 files"), std::string::npos);
}

} // namespace
} // namespace kestrin
