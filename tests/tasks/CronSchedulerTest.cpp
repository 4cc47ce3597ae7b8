// Scheduled tasks in a real crontab: the `crontab` command of the system, for a throwaway user
// when the tests run as root (the caller's own crontab otherwise, put back afterwards).

#include "tasks/CronScheduler.h"

#include "pgaccess/DBConnection.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "session/BatchOptions.h"
#include "support/TestSupport.h"
#include "tasks/ProcessRun.h"
#include "tasks/TestCrontab.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {
namespace {

// Builds a trigger that always starts at 02:30 on `begin`. The bit masks follow the expected texts
// below: in `days`, bit n is weekday n counted from Sunday, so 2 | 32 is Mon, Fri. In `months`,
// bit n is month n+1, so 1 | 64 is Jan, Jul. In `monthDays`, bit n is day n+1, so 1 | (1u << 14)
// is days 1 and 15.
TTaskTrigger Trigger(TTriggerType type, TTaskDate begin, int interval = 1, unsigned days = 0,
                     unsigned months = 0, std::uint32_t monthDays = 0, int week = 1) {
    TTaskTrigger t;
    t.Type = type;
    // Every expected schedule ("30 2 ...") and every "At 02:30" text in this file rests on this
    // fixed start.
    t.StartHour = 2;
    t.StartMinute = 30;
    t.BeginDate = begin;
    t.Interval = interval;
    t.DaysOfWeek = days;
    t.Months = months;
    t.DaysOfMonth = monthDays;
    t.WhichWeek = week;
    return t;
}

class CronSchedulerTest : public ::testing::Test {
protected:
    // The crontab helper comes first because the user and home come from it. HOME already points
    // at `Own` here, since `HomeVar` is set when the fixture is built. The scheduler is made last,
    // for the helper's scheduler user and a data folder inside that home.
    void SetUp() override {
        Cron = std::make_unique<test::TTestCrontab>("kcron", Own.Path());
        User = Cron->User;
        Home = Cron->Home;
        OwnHome();
        Data = Home + "/data";
        Scheduler = std::make_unique<TCronScheduler>(TCronOptions{Cron->SchedulerUser(), Data});
    }
    // Releases the scheduler before the crontab helper it was built from.
    void TearDown() override {
        Scheduler.reset();
        Cron.reset();
    }

    // Only as root: gives everything under the home to the throwaway user and that user's login
    // group, so commands run through `runuser` can read and write there. It must be called again
    // after the test writes new files into the home.
    void OwnHome() const {
        if (::geteuid() == 0) {
            ASSERT_EQ(RunProcess({"chown", "-R", User + ":", Home}).ExitCode, 0);
        }
    }
    // Builds the argv of a `crontab` call for the test's crontab. `SetCrontab` passes "-", so the
    // text on stdin replaces the whole crontab.
    std::vector<std::string> Crontab(std::vector<std::string> args) const {
        return Cron->Command(std::move(args));
    }
    void SetCrontab(const std::string& text) const {
        ASSERT_EQ(RunProcess(Crontab({"-"}), text).ExitCode, 0);
    }
    // Read through the scheduler itself, so the checks see the crontab exactly as the scheduler
    // sees it.
    std::string CrontabText() const { return Scheduler->ReadCrontab(); }

    /// A crontab line's command run the way cron runs it: `/bin/sh -c` as the crontab's user,
    /// with cron's environment and nothing else (no DISPLAY, minimal PATH).
    int RunAsCron(const std::string& line, const std::string& path = "/usr/bin:/bin",
                  const std::string& more = "") const {
        // As root the command is wrapped in `runuser` for the throwaway user; otherwise it runs as
        // the caller.
        std::vector<std::string> argv;
        if (::geteuid() == 0) {
            argv = {"runuser", "-u", User, "--"};
        }
        // `env -i` drops the caller's whole environment, so only these variables (and `more`)
        // reach the shell.
        argv.insert(argv.end(),
                    {"env", "-i", "HOME=" + Home, "LOGNAME=" + User, "SHELL=/bin/sh", "PATH=" + path});
        // `more` is one extra NAME=value word, for example FAKE_DAY=2027-01-05. Placed before
        // /bin/sh, `env` adds it to the environment.
        if (!more.empty()) {
            argv.push_back(more);
        }
        // First the five schedule fields or the @ keyword are cut off. Then cron's % rules are
        // applied: "\%" becomes "%", and the rest after a bare % is dropped, as tested at the end
        // of this file.
        argv.insert(argv.end(), {"/bin/sh", "-c", CronShellCommand(CronCommandField(line))});
        return RunProcess(argv).ExitCode;
    }

    /// The crontab lines of the task's block that are not comments.
    std::vector<std::string> TaskLines() const {
        // A task's block runs from a line starting "# >>> kestrin task " to one starting "# <<<
        // kestrin task ". Lines outside any block, such as the user's own, are never collected.
        std::vector<std::string> lines;
        std::istringstream in(CrontabText());
        bool inBlock = false;
        for (std::string line; std::getline(in, line);) {
            // `rfind(prefix, 0) == 0` is a prefix test: it only looks for a match at position 0.
            if (line.rfind("# >>> kestrin task ", 0) == 0) {
                inBlock = true;
            } else if (line.rfind("# <<< kestrin task ", 0) == 0) {
                inBlock = false;
            } else if (inBlock && !line.empty() && line[0] != '#') {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // With /usr/bin/touch as the program, a run whose parameters name a file creates that file,
    // which the tests use as proof the task ran.
    TTaskValues Task(const std::string& name, std::vector<TTaskTrigger> triggers) const {
        TTaskValues v;
        v.Name = name;
        v.Program = "/usr/bin/touch";
        v.Triggers = std::move(triggers);
        return v;
    }

    // `Own` is declared before `HomeVar`, so HOME points at this temporary folder from
    // construction until `HomeVar` is destroyed, before the folder itself goes.
    test::TTempDir Own;
    test::TScopedEnv HomeVar{"HOME", Own.Path()};
    std::unique_ptr<test::TTestCrontab> Cron;
    std::string User, Home, Data;
    std::unique_ptr<TCronScheduler> Scheduler;
};

TEST_F(CronSchedulerTest, TasksLiveInTheirOwnBlocksBesideTheUsersLines) {
    // The user's own crontab holds a variable, a comment, an escaped % and an @hourly line; none
    // of them may count as a task.
    const std::string own = "MAILTO=\"\"\n# my backup\n0 1 * * * tar czf /tmp/b.tgz /etc # 50\\% done\n"
                            "@hourly echo hi\n";
    SetCrontab(own);
    Scheduler->Refresh();
    EXPECT_EQ(Scheduler->Count(), 0);

    // A name with a slash, shell syntax, quotes, %, a backslash sequence and a non-ASCII letter;
    // it must be written and read back unchanged.
    const std::string hostile = "night/load; $(touch x) `id` 'q' \"z\" %h \\n ü";
    TTaskValues a = Task(hostile, {Trigger(TTriggerType::Daily, {2027, 1, 4})});
    a.Parameters = "one \"two words\" 50%";
    a.WorkingDirectory = Home;
    a.Comment = "first line\nsecond \\ line";
    a.Creator = "Brook Hale";
    Scheduler->Save(a);
    Scheduler->Save(Task("other", {Trigger(TTriggerType::AtSystemStart, {})}));

    ASSERT_EQ(Scheduler->Count(), 2);
    // The user's lines stay as they were, at the start of the crontab, with the task blocks after
    // them.
    EXPECT_EQ(CrontabText().substr(0, own.size()), own);
    const auto read = Scheduler->Open(hostile);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Values.Parameters, a.Parameters);
    EXPECT_EQ(read->Values.WorkingDirectory, a.WorkingDirectory);
    EXPECT_EQ(read->Values.Comment, a.Comment);
    EXPECT_EQ(read->Values.Creator, a.Creator);
    // The account read back is the crontab's user, though the saved values never set one.
    EXPECT_EQ(read->Values.AccountName, User);
    EXPECT_EQ(read->Values.Triggers, a.Triggers);
    EXPECT_EQ(read->TriggerText, "At 02:30 every day, starting 2027-01-04");
    EXPECT_EQ(read->Status, tsHasNotRun);
    EXPECT_EQ(read->LastRunTime, 0);
    EXPECT_EQ(StatusName(read->Status), "Has not run");
    EXPECT_EQ(Scheduler->Open("other")->TriggerText, "At system startup");

    // Saving under the same name replaces the task, and only it.
    a.Triggers = {Trigger(TTriggerType::Weekly, {2027, 1, 4}, 2, 2 | 32)};
    Scheduler->Save(a);
    ASSERT_EQ(Scheduler->Count(), 2);
    EXPECT_EQ(Scheduler->Open(hostile)->Values.Triggers, a.Triggers);
    // Two lines in all: the replaced task's weekly line and the other task's @reboot line. The
    // replaced daily line is gone, with no duplicate.
    EXPECT_EQ(TaskLines().size(), 2u);

    Scheduler->Delete("other");
    EXPECT_FALSE(Scheduler->Open("other"));
    EXPECT_TRUE(Scheduler->Open(hostile));
    Scheduler->Delete(hostile);
    // After both deletes the crontab is byte for byte the user's text, so no block markers are
    // left behind.
    EXPECT_EQ(CrontabText(), own);
    EXPECT_EQ(Scheduler->Count(), 0);
    // Deleting a name that no longer exists throws instead of passing silently.
    EXPECT_THROW(Scheduler->Delete(hostile), ETaskScheduler);
}

// Each case changes one field of a valid daily task. Save must throw an ETaskScheduler whose
// message contains the given words, and the crontab must stay exactly as it was.
TEST_F(CronSchedulerTest, RefusedTasksLeaveTheCrontabAsItWas) {
    const std::string own = "5 4 * * 1 echo mine\n";
    SetCrontab(own);
    struct Case {
        const char* what;
        std::function<void(TTaskValues&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"line break in the name", [](TTaskValues& v) { v.Name = "a\n* * * * * rm -rf ~"; }, "line break"},
        {"empty name", [](TTaskValues& v) { v.Name = ""; }, "empty"},
        {"missing program", [](TTaskValues& v) { v.Program = "/no/such/program"; }, "does not exist"},
        {"relative program", [](TTaskValues& v) { v.Program = "touch"; }, "full path"},
        {"not executable", [](TTaskValues& v) { v.Program = "/etc/passwd"; }, "not an executable"},
        {"line break in parameters", [](TTaskValues& v) { v.Parameters = "a\nb"; }, "line break"},
        {"no trigger", [](TTaskValues& v) { v.Triggers.clear(); }, "no trigger"},
        {"weekly without a day",
         [](TTaskValues& v) {
             v.Triggers = {Trigger(TTriggerType::Weekly, {2027, 1, 4})};
         },
         "day of the week"},
        {"monthly without a month",
         [](TTaskValues& v) {
             // Days of the month are set (day 1), but the month mask is 0.
             v.Triggers = {Trigger(TTriggerType::MonthlyDate, {2027, 1, 4}, 1, 0, 0, 1)};
         },
         "month"},
        {"at logon", [](TTaskValues& v) { v.Triggers = {Trigger(TTriggerType::AtLogon, {})}; }, "logs on"},
        {"when idle", [](TTaskValues& v) { v.Triggers = {Trigger(TTriggerType::OnIdle, {})}; }, "idle"},
        {"on lock", [](TTaskValues& v) { v.Triggers = {Trigger(TTriggerType::OnWorkstationLock, {})}; },
         "lock"},
        {"another account", [](TTaskValues& v) { v.AccountName = "nobody"; }, "place a task"},
        {"too long for cron", [](TTaskValues& v) { v.Parameters = std::string(1000, 'x'); }, "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTaskValues v = Task("t", {Trigger(TTriggerType::Daily, {2027, 1, 4})});
        c.change(v);
        try {
            Scheduler->Save(v);
            ADD_FAILURE() << "accepted";
        } catch (const ETaskScheduler& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(CrontabText(), own);
    }
    // Every kind a backend cannot run says why before anything is saved.
    for (const auto type : {TTriggerType::OnIdle, TTriggerType::AtLogon, TTriggerType::OnSessionConnect,
                            TTriggerType::OnSessionDisconnect, TTriggerType::OnWorkstationUnlock}) {
        EXPECT_FALSE(Scheduler->TriggerUnsupportedReason(type).empty());
    }
    // Every enumerator value from 0 through AtSystemStart, other than OnIdle, must give an empty
    // reason.
    for (int type = 0; type <= static_cast<int>(TTriggerType::AtSystemStart); ++type) {
        if (type != static_cast<int>(TTriggerType::OnIdle)) {
            EXPECT_EQ(Scheduler->TriggerUnsupportedReason(static_cast<TTriggerType>(type)), "");
        }
    }
}

// Each trigger kind: its crontab line, its text, and on which days its command really runs
// (the runner's guard, with a `date` that tells the given day) in agreement with the next-run
// computation.
TEST_F(CronSchedulerTest, EveryTriggerKindRunsOnTheDaysItNames) {
    const std::string shim = Home + "/bin";
    std::filesystem::create_directories(shim);
    test::WriteFile(shim + "/date", "#!/bin/sh\n# date as on FAKE_DAY noon\n"
                                    "case \" $* \" in *' -d '*) exec /bin/date \"$@\" ;; esac\n"
                                    "exec /bin/date -d \"$FAKE_DAY 12:00\" \"$@\"\n");
    ::chmod((shim + "/date").c_str(), 0755);
    // Gives the new bin folder and script to the test user when running as root.
    OwnHome();

    using T = TTriggerType;
    struct Case {
        TTaskTrigger trigger;
        std::string schedule;
        std::string text;
        std::vector<std::pair<TTaskDate, bool>> days;
    };
    const TTaskDate jan4{2027, 1, 4}; // a Monday
    // Once on 2027-03-08: cron would fire every March 8th, so the guard must refuse 2028-03-08.
    // Daily: 2027-01-03 is before the begin date. Every 3 days: 2027-03-05 is 31 + 28 + 1 = 60
    // days after Jan 4, a multiple of 3.
    const std::vector<Case> cases = {
        {Trigger(T::Once, {2027, 3, 8}),
         "30 2 8 3 *",
         "At 02:30 on 2027-03-08",
         {{{2027, 3, 8}, true}, {{2028, 3, 8}, false}}},
        {Trigger(T::Daily, jan4),
         "30 2 * * *",
         "At 02:30 every day, starting 2027-01-04",
         {{{2027, 1, 3}, false}, {{2027, 1, 5}, true}}},
        {Trigger(T::Daily, jan4, 3),
         "30 2 * * *",
         "At 02:30 every 3 days, starting 2027-01-04",
         {{{2027, 1, 4}, true}, {{2027, 1, 5}, false}, {{2027, 1, 7}, true}, {{2027, 3, 5}, true}}},
        {Trigger(T::Weekly, jan4, 2, 2 | 32),
         "30 2 * * 1,5",
         "At 02:30 every Mon, Fri of every 2 weeks, starting 2027-01-04",
         {{{2027, 1, 8}, true}, {{2027, 1, 11}, false}, {{2027, 1, 18}, true}}},
        {Trigger(T::MonthlyDate, jan4, 1, 0, 1 | 64, 1 | (1u << 14)),
         "30 2 1,15 1,7 *",
         "At 02:30 on day 1, 15 of Jan, Jul, starting 2027-01-04",
         {{{2027, 7, 15}, true}, {{2027, 1, 1}, false}}},
        {Trigger(T::MonthlyDow, jan4, 1, 32, AllMonths, 0, 5),
         "30 2 * 1,2,3,4,5,6,7,8,9,10,11,12 5",
         "At 02:30 on the last Friday of every month, starting 2027-01-04",
         {{{2027, 1, 29}, true}, {{2027, 1, 22}, false}}},
        {Trigger(T::MonthlyDow, jan4, 1, 4, 2, 0, 2),
         "30 2 * 2 2",
         "At 02:30 on the second Tuesday of Feb, starting 2027-01-04",
         {{{2027, 2, 9}, true}, {{2027, 2, 2}, false}}},
        {Trigger(T::AtSystemStart, {}), "@reboot", "At system startup", {{{2027, 5, 5}, true}}},
    };
    const std::string marker = Home + "/ran";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TTaskValues v = Task("kinds", {c.trigger});
        v.Parameters = marker;
        Scheduler->Save(v);
        EXPECT_EQ(Scheduler->Open("kinds")->TriggerText, c.text);
        const auto lines = TaskLines();
        ASSERT_EQ(lines.size(), 1u);
        // The trailing blank in the compared prefix keeps "30 2 * * *" from matching a line whose
        // fields only begin the same way.
        EXPECT_EQ(lines[0].substr(0, c.schedule.size() + 1), c.schedule + " ") << lines[0];
        for (const auto& [day, runs] : c.days) {
            SCOPED_TRACE(day.Text());
            // A startup trigger has no day to check, so only the real shell run is tried for it.
            if (c.trigger.Type != T::AtSystemStart) {
                EXPECT_EQ(TriggerRunsOn(c.trigger, day), runs);
            }
            std::filesystem::remove(marker);
            // The shim folder comes first in PATH, and FAKE_DAY reaches the shell through `env`.
            EXPECT_EQ(RunAsCron(lines[0], shim + ":/usr/bin:/bin", "FAKE_DAY=" + day.Text()), 0);
            EXPECT_EQ(std::filesystem::exists(marker), runs);
        }
    }
}

// A task made for a batch script, its command run as cron runs it: the script imports into the
// test server, and the run is recorded as the last run with its exit status.
class CronRunTest : public CronSchedulerTest {
protected:
    void SetUp() override {
        CronSchedulerTest::SetUp();
        // The process id in the schema name keeps test runs apart. The drop first removes any
        // schema a stopped run left behind.
        Schema = "cron_" + std::to_string(::getpid());
        Db->Pg().Exec("DROP SCHEMA IF EXISTS " + Schema + " CASCADE");
        Db->Pg().Exec("CREATE SCHEMA " + Schema);
        Db->Pg().Exec("CREATE TABLE " + Schema + ".orders (id integer PRIMARY KEY, name text)");
    }
    void TearDown() override {
        Db->Pg().Exec("DROP SCHEMA IF EXISTS " + Schema + " CASCADE");
        CronSchedulerTest::TearDown();
    }

    /// A batch script (in a folder with a blank and a quote in its name) for a session that
    /// loads a small file into `orders` through `logon`.
    std::string MakeBatch(const std::string& name, TPostgresDBLogonOption& logon) {
        // A blank and an apostrophe in the folder name test that the script and the crontab line
        // quote it.
        const std::string dir = Home + "/night's loads";
        std::filesystem::create_directories(dir);
        const std::string source = dir + "/orders.csv";
        // CRLF lines and a quoted field holding a comma; the import must keep "Brook, Hale" as one
        // value.
        test::WriteFile(source, "id,name\r\n1,\"Brook, Hale\"\r\n2,plain\r\n");
        const std::string session = dir + "/" + name + ".ldr";
        test::WriteFile(
            session,
            "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + source +
                "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
                "\r\nDestTable=orders\r\nLoadType=0\r\nDestFields=id###|name###\r\n");
        TLogonBatchOptions options;
        options.DestLogonOption = &logon;
        options.SessionFile = session;
        options.LogFile = dir + "/" + name + ".log";
        options.BatchFile = dir + "/" + name + ".sh";
        // Check must succeed before CreateBatchFile writes the script.
        EXPECT_TRUE(options.Check()) << options.ErrorMsg;
        options.CreateBatchFile();
        // The script names this test program; point it at the real one.
        std::string script = test::ReadFile(options.BatchFile);
        // The quoted path of the running test program as the script names it. Only its first match
        // is replaced.
        const std::string self = "\"" + TBatchOptions::GetExeName() + "\"";
        const auto at = script.find(self);
        EXPECT_NE(at, std::string::npos) << script;
        if (at != std::string::npos) {
            script.replace(at, self.size(), "\"" KESTRIN_EXE "\"");
        }
        test::WriteFile(options.BatchFile, script);
        // The cron user must be able to read the session and source files and write the log.
        OwnHome();
        return options.BatchFile;
    }

    std::string Schema;
    // Connects when the fixture is built, before SetUp uses it to make the schema.
    std::unique_ptr<TDBConnection> Db = test::ConnectTestDatabase();
};

TEST_F(CronRunTest, TheScheduledBatchScriptImportsAndItsRunIsRecorded) {
    TPostgresDBLogonOption logon;
    test::UsePgTestServer(logon);
    // If the name reached the shell unquoted, `touch pwned` would create a file in the home or the
    // script's folder. Both are checked below.
    const std::string name = "Nightly orders; $(touch pwned)";
    TTaskValues v = Task(name, {NewTrigger(TTriggerType::Daily, std::time(nullptr))});
    v.Program = MakeBatch("orders", logon);
    v.Parameters = " " + name; // what the wizard hands a batch script
    Scheduler->Save(v);
    const auto lines = TaskLines();
    ASSERT_EQ(lines.size(), 1u);

    // Runs with only /usr/bin and /bin on PATH, as cron does.
    EXPECT_EQ(RunAsCron(lines[0]), 0);
    EXPECT_EQ(Db->Pg()
                  .Exec("SELECT string_agg(id || ':' || name, ' ' ORDER BY id) FROM " + Schema + ".orders")
                  .Value(0, 0),
              "1:Brook, Hale 2:plain");
    EXPECT_FALSE(std::filesystem::exists(Home + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists(Home + "/night's loads/pwned"));
    // The run record is written by the run itself, so the scheduler must reread before Open shows
    // it.
    Scheduler->Refresh();
    const auto task = Scheduler->Open(name);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->Status, tsReady);
    EXPECT_NE(task->LastRunTime, 0);
    EXPECT_LE(task->LastRunTime, std::time(nullptr));
    EXPECT_EQ(task->LastResult, 0);
    EXPECT_GT(task->NextRunTime, std::time(nullptr));
}

TEST_F(CronRunTest, AScheduledRunThatCannotReachItsServerLeavesTheErrorInItsLog) {
    TPostgresDBLogonOption logon;
    test::UsePgTestServer(logon);
    // Port 1 makes the connection fail, so the run must fail and log an error.
    logon.Port = "1";
    TTaskValues v = Task("unreachable", {Trigger(TTriggerType::AtSystemStart, {})});
    v.Program = MakeBatch("unreachable", logon);
    Scheduler->Save(v);
    const auto lines = TaskLines();
    ASSERT_EQ(lines.size(), 1u);
    // The exit code is ignored; only the log and the run record count here.
    RunAsCron(lines[0]);
    const std::string log = test::ReadFile(Home + "/night's loads/unreachable.log");
    EXPECT_NE(log.find("[error]"), std::string::npos) << log;
    Scheduler->Refresh();
    // A failed run is still recorded as the last run.
    EXPECT_NE(Scheduler->Open("unreachable")->LastRunTime, 0);
}

TEST(TaskSchedulerTest, NextRunTimeIsTheFirstStartAfterNow) {
    std::tm tm{};
    tm.tm_year = 2027 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 4;
    tm.tm_hour = 12;
    // tm_isdst = -1 lets mktime decide whether daylight saving time applies, so these are local
    // wall-clock times.
    tm.tm_isdst = -1;
    const std::time_t noon = std::mktime(&tm);
    const auto at = [](int y, int m, int d, int h, int min) {
        std::tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = m - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = min;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    const TTaskDate jan4{2027, 1, 4};
    TTaskTrigger daily = Trigger(TTriggerType::Daily, jan4, 3);
    // Every 3 days from Jan 4 at 02:30: that start is already past at noon, so the next is Jan 7.
    EXPECT_EQ(NextRunTime({daily}, noon), at(2027, 1, 7, 2, 30));
    daily.StartHour = 13;
    // At 13:30 the Jan 4 start is still ahead of noon.
    EXPECT_EQ(NextRunTime({daily}, noon), at(2027, 1, 4, 13, 30));
    // The earliest of several triggers; a date long past never comes again.
    EXPECT_EQ(NextRunTime({Trigger(TTriggerType::Once, {2026, 1, 1}),
                           Trigger(TTriggerType::MonthlyDate, jan4, 1, 0, 2, 1u << 28)},
                          noon),
              at(2028, 2, 29, 2, 30));
    EXPECT_EQ(NextRunTime({Trigger(TTriggerType::Once, {2026, 1, 1})}, noon), 0);
    EXPECT_EQ(NextRunTime({Trigger(TTriggerType::AtSystemStart, {})}, noon), 0);
}

TEST(TaskSchedulerTest, ParametersSplitAtBlanksOutsideQuotes) {
    // Quotes keep blanks inside one argument and join adjacent text, so d"e f" gives "de f". ""
    // gives an empty argument. Runs of blanks and blanks at the ends give none.
    EXPECT_EQ(SplitParameters(" a  \"b c\" d\"e f\" \"\" "),
              (std::vector<std::string>{"a", "b c", "de f", ""}));
    EXPECT_EQ(CronShellCommand("echo 50\\% a\\b%input"), "echo 50% a\\b");
    // Skips the five schedule fields even when two blanks follow them. An @ keyword counts as one
    // field.
    EXPECT_EQ(CronCommandField("30 2 * * 1,5  /bin/sh x"), "/bin/sh x");
    EXPECT_EQ(CronCommandField("@reboot /bin/sh x"), "/bin/sh x");
}

} // namespace
} // namespace kestrin
