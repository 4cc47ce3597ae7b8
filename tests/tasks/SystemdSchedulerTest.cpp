// Scheduled tasks as systemd user units: the unit texts checked by systemd's own tools, the
// tasks kept in a temporary unit folder, and, where a user manager runs, started through it.

#include "tasks/SystemdScheduler.h"

#include "support/TestSupport.h"
#include "tasks/ProcessRun.h"

#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// `command -v` in sh tells whether the tool is on PATH; tests skip when it is not.
bool Installed(const std::string& tool) {
    return RunProcess({"sh", "-c", "command -v " + tool}).ExitCode == 0;
}

// The same trigger builder as the crontab tests, with a default begin date of 2027-01-04 (a
// Monday).
TTaskTrigger Trigger(TTriggerType type, TTaskDate begin = {2027, 1, 4}, int interval = 1, unsigned days = 0,
                     unsigned months = 0, std::uint32_t monthDays = 0, int week = 1) {
    TTaskTrigger t;
    t.Type = type;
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

// Slash, shell syntax, quotes, %, a backslash, a dot, a non-ASCII letter and a trailing blank.
// Each must survive unit-name escaping and unit file text.
const std::string Hostile = "night/load-1; $(touch x) `id` 'q' \"z\" %h \\ .ü ";

class SystemdSchedulerTest : public test::TPrivateHomeTest {
protected:
    void SetUp() override {
        // The trailing slash lets paths be built as Units + file.
        Units = Home.Path() + "/units/";
        Data = Home.Path() + "/data/";
        Scheduler = std::make_unique<TSystemdScheduler>(TSystemdOptions{Units, Data, false});
    }

    TTaskValues Task(const std::string& name, std::vector<TTaskTrigger> triggers) const {
        TTaskValues v;
        v.Name = name;
        v.Program = "/usr/bin/touch";
        v.Triggers = std::move(triggers);
        return v;
    }

    /// Every file and link under the unit folder with its text or link target.
    std::map<std::string, std::string> Folder() const {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(Units, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string rel = it->path().lexically_relative(Units).string();
            if (it->is_symlink()) {
                files[rel] = "-> " + fs::read_symlink(it->path()).string();
            } else if (it->is_regular_file()) {
                files[rel] = test::ReadFile(it->path().string());
            }
        }
        return files;
    }

    std::string Units, Data;
    std::unique_ptr<TSystemdScheduler> Scheduler;
};

TEST(SystemdNames, UnitNamesEscapeAsSystemdEscapeDoes) {
    if (!Installed("systemd-escape")) {
        GTEST_SKIP() << "systemd-escape is not installed";
    }
    for (const std::string& name : {std::string("Nightly import"), Hostile, std::string(".hidden/a//b"),
                                   std::string("a-b_c:d.e"), std::string("tab\there")}) {
        SCOPED_TRACE(name);
        // "--" keeps a name from being read as an option. systemd-escape ends its output with a
        // newline, hence the "\n" below.
        const TProcessResult r = RunProcess({"systemd-escape", "--", name});
        ASSERT_EQ(r.ExitCode, 0) << r.Errors;
        EXPECT_EQ(SystemdEscape(name) + "\n", r.Output);
    }
    // A name whose escaped form would pass systemd's limit of unit names falls back to a hash.
    const std::string longName(200, '#');
    EXPECT_LE(TSystemdScheduler::UnitBase(longName).size() + 12, 255u);
    EXPECT_NE(TSystemdScheduler::UnitBase(longName), TSystemdScheduler::UnitBase(longName + "#"));
}

// The calendar expression of every time trigger elapses at exactly the starts this program
// computes for the trigger, as systemd itself counts them.
TEST(SystemdCalendar, ElapsesAtTheTriggersStarts) {
    if (!Installed("systemd-analyze")) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    const TTaskDate begin{2027, 1, 4};
    const struct {
        const char* what;
        TTaskTrigger trigger;
    } cases[] = {
        {"once", Trigger(TTriggerType::Once, {2027, 3, 9})},
        {"daily", Trigger(TTriggerType::Daily, begin)},
        {"weekly Mon Fri", Trigger(TTriggerType::Weekly, begin, 1, 2 | 32)},
        {"monthly 1 31 Feb Apr Dec",
         Trigger(TTriggerType::MonthlyDate, begin, 1, 0, 2 | 8 | 2048, 1u | 1u << 30)},
        {"monthly 29th every month", Trigger(TTriggerType::MonthlyDate, begin, 1, 0, AllMonths, 1u << 28)},
        {"second Sun Wed", Trigger(TTriggerType::MonthlyDow, begin, 1, 1 | 8, AllMonths, 0, 2)},
        {"fourth Sat", Trigger(TTriggerType::MonthlyDow, begin, 1, 64, AllMonths, 0, 4)},
        {"last Mon Mar Jun", Trigger(TTriggerType::MonthlyDow, begin, 1, 2, 4 | 32, 0, 5)},
        {"last Fri", Trigger(TTriggerType::MonthlyDow, begin, 1, 32, AllMonths, 0, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expr = SystemdCalendar(c.trigger);
        // Eight elapses from midnight of the begin date, as systemd counts them.
        const TProcessResult r = RunProcess({"systemd-analyze", "calendar", "--iterations=8",
                                             "--base-time=" + begin.Text() + " 00:00:00", expr});
        ASSERT_EQ(r.ExitCode, 0) << expr << ": " << r.Errors;
        std::vector<std::string> systemd;
        std::istringstream out(r.Output);
        for (std::string line; std::getline(out, line);) {
            // Each "Next elapse:" or "Iter. #n:" line gives weekday, date and time after its first
            // colon. The weekday is read and dropped.
            if (line.find("Next elapse:") != std::string::npos || line.find("Iter. #") != std::string::npos) {
                std::istringstream words(line.substr(line.find(':') + 1));
                std::string day, date, time;
                words >> day >> date >> time;
                systemd.push_back(date + " " + time);
            }
        }
        std::vector<std::string> ours;
        std::tm tm{};
        tm.tm_year = begin.Year - 1900;
        tm.tm_mon = begin.Month - 1;
        tm.tm_mday = begin.Day;
        tm.tm_isdst = -1;
        // Each result is fed back as the new "now", so the list holds successive starts. It stops
        // at 0, as after a Once trigger's single start, or when it matches systemd's count.
        for (std::time_t t = std::mktime(&tm); ours.size() < systemd.size();) {
            t = NextRunTime({c.trigger}, t);
            if (t == 0) {
                break;
            }
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
            ours.push_back(text);
        }
        EXPECT_FALSE(systemd.empty()) << r.Output;
        // A differing count fails here too, since the lists must be equal.
        EXPECT_EQ(ours, systemd) << expr;
    }
}

// The units of a task with every trigger kind, a hostile name and hostile parameters pass
// systemd's own check without a single complaint.
TEST_F(SystemdSchedulerTest, GeneratedUnitsPassSystemdAnalyzeVerify) {
    if (!Installed("systemd-analyze")) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    TTaskValues v =
        Task(Hostile, {Trigger(TTriggerType::Once), Trigger(TTriggerType::Daily, {2027, 1, 4}, 3),
                       Trigger(TTriggerType::Weekly, {2027, 1, 4}, 2, 2 | 64),
                       Trigger(TTriggerType::MonthlyDate, {2027, 1, 4}, 1, 0, AllMonths, 1u << 30),
                       Trigger(TTriggerType::MonthlyDow, {2027, 1, 4}, 1, 4, 1 | 2048, 0, 5),
                       Trigger(TTriggerType::AtSystemStart), Trigger(TTriggerType::AtLogon)});
    // Dollar signs, braces, escaped and bare semicolons, %, quotes and backslashes: all of it is
    // special in unit files or shells.
    v.Parameters = "one \"two words\" 50% $HOME ${X} \\; ; 'q' \\\\";
    v.WorkingDirectory = Home.Path() + "/work dir%$";
    v.Comment = "line one\nline \\ two %";
    Scheduler->Save(v);

    std::vector<std::string> argv = {"systemd-analyze", "verify", "--user"};
    for (const auto& [file, text] : Scheduler->UnitFiles(v)) {
        argv.push_back(Units + file);
    }
    EXPECT_EQ(argv.size(), 3u + 1 + 2 * 6); // the task's service, a timer and service per trigger
    // `verify --user` gets a private runtime folder (mode 0700) instead of the caller's.
    test::TTempDir runtime;
    ::chmod(runtime.Path().c_str(), 0700);
    test::TScopedEnv runtimeVar("XDG_RUNTIME_DIR", runtime.Path());
    const TProcessResult r = RunProcess(argv);
    EXPECT_EQ(r.ExitCode, 0);
    // Empty error and output streams mean systemd had not even a warning.
    EXPECT_EQ(r.Errors, "");
    EXPECT_EQ(r.Output, "");
}

TEST_F(SystemdSchedulerTest, TasksOwnTheirUnitsAndNothingElse) {
    // A unit of the user's own and one that merely looks like ours.
    ASSERT_TRUE(fs::create_directories(Units + "timers.target.wants"));
    // One unit is the user's own and one only looks like a task's by name. Neither may be counted,
    // changed or removed.
    test::WriteFile(Units + "backup.timer", "[Timer]\nOnCalendar=daily\n");
    test::WriteFile(Units + "kestrin-task-mine.service", "[Service]\nExecStart=/bin/true\n");
    fs::create_symlink(Units + "backup.timer", Units + "timers.target.wants/backup.timer");
    const auto own = Folder();
    Scheduler->Refresh();
    EXPECT_EQ(Scheduler->Count(), 0);

    TTaskValues a = Task(Hostile, {Trigger(TTriggerType::Daily, {2027, 1, 4}, 3)});
    a.Parameters = "one \"two words\" 50%";
    a.WorkingDirectory = Home.Path();
    a.Comment = "first line\nsecond \\ line % ";
    // The leading blank in the creator must round-trip too.
    a.Creator = " Brook Hale";
    Scheduler->Save(a);
    Scheduler->Save(Task("logon", {Trigger(TTriggerType::AtLogon), Trigger(TTriggerType::AtSystemStart)}));

    ASSERT_EQ(Scheduler->Count(), 2);
    const auto read = Scheduler->Open(Hostile);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Values.Program, a.Program);
    EXPECT_EQ(read->Values.Parameters, a.Parameters);
    EXPECT_EQ(read->Values.WorkingDirectory, a.WorkingDirectory);
    EXPECT_EQ(read->Values.Comment, a.Comment);
    EXPECT_EQ(read->Values.Creator, a.Creator);
    EXPECT_EQ(read->Values.AccountName, CurrentUserName());
    EXPECT_EQ(read->Values.Triggers, a.Triggers);
    EXPECT_EQ(read->TriggerText, "At 02:30 every 3 days, starting 2027-01-04");
    EXPECT_EQ(read->Status, tsHasNotRun);
    // The stored next run agrees with the shared computation at the current time.
    EXPECT_EQ(read->NextRunTime, NextRunTime(a.Triggers, std::time(nullptr)));

    // Enabled as `systemctl --user enable` enables: timers by timers.target, logon by default.target.
    const std::string base = TSystemdScheduler::UnitBase(Hostile);
    EXPECT_EQ(base, "kestrin-task-" + SystemdEscape(Hostile));
    auto files = Folder();
    // Timers are numbered from 1 per trigger and linked by absolute path, as `enable` would do.
    EXPECT_EQ(files["timers.target.wants/" + base + "-1.timer"], "-> " + Units + base + "-1.timer");
    // A task with only time triggers gets no default.target link for its own service.
    EXPECT_EQ(files.count("default.target.wants/" + base + ".service"), 0u);
    EXPECT_EQ(files["default.target.wants/kestrin-task-logon.service"],
              "-> " + Units + "kestrin-task-logon.service");
    EXPECT_EQ(files["timers.target.wants/kestrin-task-logon-1.timer"],
              "-> " + Units + "kestrin-task-logon-1.timer");
    // The trigger's service carries the day guard's arguments: every 3 days from 2027-01-04.
    EXPECT_NE(files[base + "-1.service"].find(" days 3 2027-01-04 "), std::string::npos);
    // The startup trigger becomes timer 1 with OnBootSec; the logon trigger uses the task's
    // service through default.target.
    EXPECT_NE(files["kestrin-task-logon-1.timer"].find("OnBootSec="), std::string::npos);

    // Saving under the same name replaces the task's units, and only them.
    a.Triggers = {Trigger(TTriggerType::Weekly, {2027, 1, 4}, 1, 2 | 32), Trigger(TTriggerType::Once)};
    Scheduler->Save(a);
    EXPECT_EQ(Scheduler->Open(Hostile)->Values.Triggers, a.Triggers);
    files = Folder();
    EXPECT_EQ(files.count(base + "-2.timer"), 1u);
    EXPECT_NE(files[base + "-1.timer"].find("OnCalendar=Mon,Fri *-*-* 02:30:00"), std::string::npos);
    // Back to one trigger: trigger 2's timer, service and link must all be removed.
    a.Triggers = {Trigger(TTriggerType::Daily)};
    Scheduler->Save(a);
    files = Folder();
    EXPECT_EQ(files.count(base + "-2.timer"), 0u);
    EXPECT_EQ(files.count(base + "-2.service"), 0u);
    EXPECT_EQ(files.count("timers.target.wants/" + base + "-2.timer"), 0u);

    Scheduler->Delete("logon");
    Scheduler->Delete(Hostile);
    EXPECT_EQ(Scheduler->Count(), 0);
    // The folder matches the first snapshot exactly: the user's units are untouched and no task
    // file or link is left.
    EXPECT_EQ(Folder(), own);
    EXPECT_THROW(Scheduler->Delete(Hostile), ETaskScheduler);
}

TEST_F(SystemdSchedulerTest, RefusedTasksLeaveTheUnitFolderAsItWas) {
    // A saved task of the same name, so a refused save must also leave its existing units
    // untouched.
    Scheduler->Save(Task("kept", {Trigger(TTriggerType::Daily)}));
    const auto before = Folder();
    const struct {
        const char* what;
        std::function<void(TTaskValues&)> change;
        const char* message;
    } cases[] = {
        {"line break in the name", [](TTaskValues& v) { v.Name = "a\n[Service]\nExecStart=/bin/rm"; },
         "line break"},
        {"missing program", [](TTaskValues& v) { v.Program = "/no/such/program"; }, "does not exist"},
        {"line break in parameters", [](TTaskValues& v) { v.Parameters = "a\nExecStart=/bin/rm"; },
         "line break"},
        {"when idle", [](TTaskValues& v) { v.Triggers = {Trigger(TTriggerType::OnIdle)}; }, "idle"},
        {"on unlock", [](TTaskValues& v) { v.Triggers = {Trigger(TTriggerType::OnWorkstationUnlock)}; },
         "lock"},
        {"weekly without a day", [](TTaskValues& v) { v.Triggers = {Trigger(TTriggerType::Weekly)}; },
         "day of the week"},
        {"another account", [](TTaskValues& v) { v.AccountName = "nobody"; }, "own user"},
        {"logon of another user",
         [](TTaskValues& v) {
             v.Triggers = {Trigger(TTriggerType::AtLogon)};
             v.Triggers[0].UserName = "nobody";
         },
         "own user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid base: weekly on Monday (bit 1).
        TTaskValues v = Task("kept", {Trigger(TTriggerType::Weekly, {2027, 1, 4}, 1, 2)});
        c.change(v);
        try {
            Scheduler->Save(v);
            ADD_FAILURE() << "accepted";
        } catch (const ETaskScheduler& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(Folder(), before);
    }
    // Unlike the crontab backend, a logon trigger is supported here.
    EXPECT_EQ(Scheduler->TriggerUnsupportedReason(TTriggerType::AtLogon), "");
}

// Run now without a manager starts the runner as the service would, and the run is recorded.
TEST_F(SystemdSchedulerTest, RunNowRunsTheTaskAndRecordsIt) {
    // A blank, $x and an apostrophe in the path; quoted in the parameters, it must reach touch as
    // one argument.
    const std::string marker = Home.Path() + "/ran $x 'q'";
    TTaskValues v = Task("run me", {Trigger(TTriggerType::Daily)});
    v.Parameters = "\"" + marker + "\"";
    Scheduler->Save(v);
    Scheduler->RunNow("run me");
    // The detached run ends on its own; wait for its record.
    for (int i = 0; i < 600 && Scheduler->Open("run me")->Status != tsReady; ++i) {
        ::usleep(50000);
        Scheduler->Refresh();
    }
    const auto task = Scheduler->Open("run me");
    EXPECT_EQ(task->Status, tsReady);
    EXPECT_EQ(task->LastResult, 0);
    EXPECT_NE(task->LastRunTime, 0);
    EXPECT_TRUE(fs::exists(marker));
}

// With a running user manager: the units in the user's real unit folder, started by systemd, the
// next run time as the timer reports it. The task's name is unique to this run and removed after.
TEST(SystemdManager, TimerAndServiceRunUnderTheUserManager) {
    if (!SystemdUserManagerAnswers()) {
        GTEST_SKIP() << "no systemd user manager answers `systemctl --user`";
    }
    test::TTempDir dir;
    // A separate data folder, with the real user unit folder.
    TSystemdScheduler scheduler(TSystemdOptions{"", dir.Path() + "/data", true});
    ASSERT_TRUE(scheduler.ManagerAnswers());
    // The process id makes the name unique; the slash, $x and %h test escaping in real units.
    const std::string name = "kestrin test " + std::to_string(::getpid()) + " a/b $x %h";
    const std::string marker = dir.Path() + "/ran $x %h";
    TTaskValues v;
    v.Name = name;
    v.Program = "/usr/bin/touch";
    v.Parameters = "\"" + marker + "\"";
    v.Triggers = {Trigger(TTriggerType::Daily, TTaskDate::Of(std::time(nullptr)))};
    // Its destructor deletes the task even when an ASSERT returns early. An ETaskScheduler, for a
    // task never saved, is swallowed.
    struct TCleanup {
        TSystemdScheduler& S;
        std::string Name;
        ~TCleanup() {
            try {
                S.Delete(Name);
            } catch (const ETaskScheduler&) {
            }
        }
    } cleanup{scheduler, name};
    scheduler.Save(v);
    const auto task = scheduler.Open(name);
    ASSERT_TRUE(task);
    // The next run read back must match the shared computation at the current time.
    EXPECT_EQ(task->NextRunTime, NextRunTime(v.Triggers, std::time(nullptr)));

    scheduler.RunNow(name);
    for (int i = 0; i < 600 && scheduler.Open(name)->Status != tsReady; ++i) {
        ::usleep(50000);
        scheduler.Refresh();
    }
    EXPECT_EQ(scheduler.Open(name)->LastResult, 0);
    EXPECT_TRUE(fs::exists(marker));
}

} // namespace
} // namespace kestrin
