#pragma once
// The operating system's task scheduler as the task windows see it: tasks that run a program on
// a schedule, each with its triggers, its run record and its status. No widgets here: backends
// (cron, systemd user timers) implement TTaskScheduler.

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrin {

/// Trigger kinds in the scheduler's order.
enum class TTriggerType {
    Once = 0,
    Daily = 1,
    Weekly = 2,
    MonthlyDate = 3,
    MonthlyDow = 4,
    OnIdle = 5,
    AtSystemStart = 6,
    AtLogon = 7,
    OnSessionConnect = 8,
    OnSessionDisconnect = 9,
    OnWorkstationLock = 10,
    OnWorkstationUnlock = 11,
};
constexpr int TriggerTypeCount = 12;

/// Days of the week: Sunday 1, Monday 2, ... Saturday 64.
constexpr unsigned AllWeekDays = 0x7F;
/// Months: January 1 ... December 2048.
constexpr unsigned AllMonths = 0xFFF;

struct TTaskDate {
    int Year = 0;
    int Month = 0; // 1..12
    int Day = 0;   // 1..31
    auto operator<=>(const TTaskDate&) const = default;
    /// "YYYY-MM-DD".
    std::string Text() const;
    /// The local date of `t`.
    static TTaskDate Of(std::time_t t);
};

struct TTaskTrigger {
    TTriggerType Type = TTriggerType::Daily;
    int StartHour = 0;
    int StartMinute = 0;
    TTaskDate BeginDate;
    /// Days (daily) or weeks (weekly) between runs.
    int Interval = 1;
    /// Weekly, monthly by weekday: days-of-week mask.
    unsigned DaysOfWeek = 0;
    /// Monthly by date: bit n-1 for day n.
    std::uint32_t DaysOfMonth = 0;
    /// Monthly triggers: months mask.
    unsigned Months = 0;
    /// Monthly by weekday: 1 first ... 4 fourth, 5 last.
    int WhichWeek = 1;
    /// Event triggers: the user (empty for any user) and for connections 1 local, 2 remote.
    std::string UserName;
    int ConnectionKind = 1;
    bool operator==(const TTaskTrigger&) const = default;
};

/// Status codes of a task; StatusName gives their names.
enum TTaskStatusCode {
    tsReady = 0,
    tsRunning = 1,
    tsDisabled = 2,
    tsHasNotRun = 3,
    tsNoMoreRuns = 4,
    tsNotScheduled = 5,
    tsTerminated = 6,
    tsNoValidTriggers = 7,
    tsUnknown = 8,
};
/// "Ready", "Running", ... for the codes 0 to 12; "" outside.
std::string StatusName(int code);

/// What a window reads and writes of a task.
struct TTaskValues {
    std::string Name;
    std::string Program;
    /// Blank-separated words; a word in double quotes may hold blanks.
    std::string Parameters;
    std::string WorkingDirectory;
    std::string Comment;
    std::string Creator;
    std::string AccountName;
    /// Never stored: neither backend runs a task with a password.
    std::string Password;
    std::vector<TTaskTrigger> Triggers;
};

/// A task as the list shows it: its values and what the scheduler tells of it.
struct TTaskInfo {
    TTaskValues Values;
    int Status = tsUnknown;
    /// 0 when none.
    std::time_t NextRunTime = 0;
    std::time_t LastRunTime = 0;
    /// Exit status of the last finished run; none before a run ended.
    std::optional<int> LastResult;
    /// The triggers' texts joined.
    std::string TriggerText;
};

/// An error of the scheduler, carrying the message shown to the user.
class ETaskScheduler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTaskScheduler {
public:
    virtual ~TTaskScheduler() = default;

    /// "cron" or "systemd".
    virtual std::string BackendName() const = 0;
    /// The host name the tasks run on.
    std::string TargetComputer() const { return LocalComputerName(); }
    static std::string LocalComputerName();
    /// The user whose tasks this scheduler lists and places.
    virtual std::string UserName() const = 0;

    /// Reads the tasks again.
    virtual void Refresh() = 0;
    int Count() const { return static_cast<int>(FTasks.size()); }
    const TTaskInfo& Task(int index) const { return FTasks.at(static_cast<std::size_t>(index)); }
    /// The task of that name as last refreshed; none when absent.
    std::optional<TTaskInfo> Open(const std::string& name) const;

    /// The reason the backend cannot run a trigger of that type; empty when it can.
    virtual std::string TriggerUnsupportedReason(TTriggerType type) const = 0;

    /// Checks the values (name, program, triggers) and stores the task, replacing one of the same
    /// name. Throws ETaskScheduler with the reason when it refuses; the store is then untouched.
    virtual void Save(const TTaskValues& values) = 0;
    /// Removes the task; throws ETaskScheduler when there is none of that name.
    virtual void Delete(const std::string& name) = 0;
    /// Starts the task's command now, in the background, the way the scheduler starts it.
    virtual void RunNow(const std::string& name) = 0;

protected:
    std::vector<TTaskInfo> FTasks;
    /// Fills status, last run and last result of `info` from the run record of the task.
    void ReadRunRecord(const std::string& recordFile, TTaskInfo& info) const;
};

/// A trigger of `type` starting now (today, the current hour and minute), with the details a
/// window starts from (every day, every week on today's weekday, today's date of every month).
TTaskTrigger NewTrigger(TTriggerType type, std::time_t now);

/// The text a list shows for a trigger, e.g. "At 02:30 every day, starting 2026-12-13".
std::string TriggerText(const TTaskTrigger& trigger);
/// The texts of all triggers, joined with "; ".
std::string TriggerText(const std::vector<TTaskTrigger>& triggers);

/// Whether a time trigger runs on the local date `day` (begin date, interval and masks).
bool TriggerRunsOn(const TTaskTrigger& trigger, const TTaskDate& day);
/// The first start of a time trigger after `now`; 0 when it never starts again (or for event
/// triggers).
std::time_t NextRunTime(const std::vector<TTaskTrigger>& triggers, std::time_t now);

/// Refuses (ETaskScheduler) a task name that is empty, too long, or holds a line break or other
/// control character.
void CheckTaskName(const std::string& name);
/// Refuses a program that is not an executable file given by its absolute path.
void CheckTaskProgram(const std::string& program);
/// The words of a parameter string: split at blanks, a double-quoted part kept together (quotes
/// removed).
std::vector<std::string> SplitParameters(const std::string& parameters);
/// `value` in single quotes for /bin/sh.
std::string ShellQuote(const std::string& value);
/// The name of the user running this program.
std::string CurrentUserName();
/// Whether this program runs as root (may place tasks for other users).
bool IsAdministrator();

/// Refuses a value of a task that holds a line break or another control character; `what` names it
/// in the message.
void CheckTaskText(const std::string& what, const std::string& value);
/// Refuses a task whose name, program, parameters, working folder or creator would not survive
/// being written into a crontab line or a unit file (the checks above).
void CheckTaskValues(const TTaskValues& task);
/// Refuses a trigger whose time, date, interval or masks are out of range.
void CheckTaskTrigger(const TTaskTrigger& trigger);
/// A short name of a task fit for file names: a hash of its name as 16 hex digits.
std::string TaskId(const std::string& name);
/// A trigger as one line of numbers (and the user name at the end), and back; none when the line
/// is not one.
std::string TaskTriggerLine(const TTaskTrigger& trigger);
std::optional<TTaskTrigger> ParseTaskTrigger(const std::string& line);

/// The runner script both backends start a task through. It records each run (start, end, exit
/// status) and, for schedules the scheduler cannot say exactly, decides whether today is a day to
/// run. Arguments: RECORD KIND N BEGIN WORKDIR PROGRAM [ARGUMENT...].
extern const char* const TaskRunnerText;

/// The scheduler this system offers: systemd user timers when a user manager answers, cron
/// otherwise.
std::unique_ptr<TTaskScheduler> CreateTaskScheduler();

} // namespace kestrin
