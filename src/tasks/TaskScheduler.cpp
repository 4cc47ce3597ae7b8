/*
 * Shared core of the task backends: calendar arithmetic on day counts since the epoch, on which
 * TriggerRunsOn decides single days and NextRunTime scans forward for the next start. It also
 * renders triggers as list text and checks task values and triggers, throwing ETaskScheduler
 * before a backend writes anything. Triggers are packed into a line of numbers and read back. The
 * runner script both backends start writes the run record that ReadRunRecord later reads.
 * CreateTaskScheduler picks the backend once, by whether a systemd user manager answers.
 */
#include "tasks/TaskScheduler.h"

#include "tasks/CronScheduler.h"
#include "tasks/SystemdScheduler.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {
namespace {

// Indexed by status code in StatusName; codes 9 to 12 repeat names already given to lower codes.
const std::array<const char*, 13> StatusNames = {
    "Ready",      "Running",           "Disabled", "Has not run", "No more runs", "Not scheduled",
    "Terminated", "No valid triggers", "Unknown",  "Disabled",    "Queued",       "Ready",
    "Running"};
const std::array<const char*, 7> DayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
const std::array<const char*, 7> DayShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::array<const char*, 12> MonthShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<const char*, 5> WeekNames = {"first", "second", "third", "fourth", "last"};

// Days since 1970-01-01 of a proleptic Gregorian date.
long DaysOf(const TTaskDate& d) {
    // Counts years from March, so the leap day falls at the end of the counted year. The epoch's
    // first day yields y 1969, era 4, yoe 369, mp 10, doy 306, doe 135080, and 584388 + 135080 -
    // 719468 = 0.
    const int y = d.Year - (d.Month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(d.Month + (d.Month > 2 ? -3 : 9));
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(d.Day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// Inverse of DaysOf: DateOfDays(DaysOf(d)) gives d back for every valid date.
TTaskDate DateOfDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe) + static_cast<int>(era) * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Sunday 0 ... Saturday 6.
int WeekDayOf(long days) {
    // Day 0 is a Thursday: (0 + 11) % 7 = 4. The + 11 keeps the result in 0..6 when days is
    // negative and days % 7 is negative too.
    return static_cast<int>(((days % 7) + 11) % 7);
}

int DaysInMonth(int year, int month) {
    // The day before the first of the next month; for December the next month is January of the
    // following year. In February of a leap year this yields 29.
    return DateOfDays(DaysOf({month == 12 ? year + 1 : year, month % 12 + 1, 1}) - 1).Day;
}

std::string TwoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string TimeText(const TTaskTrigger& t) {
    return TwoDigits(t.StartHour) + ":" + TwoDigits(t.StartMinute);
}

// Bit i selects names[i]; for example mask 0x22 with DayShort gives "Mon, Fri". An empty mask
// gives an empty string.
std::string JoinMask(unsigned mask, const char* const* names, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (mask & (1u << i)) {
            out += (out.empty() ? "" : ", ") + std::string(names[i]);
        }
    }
    return out;
}

bool IsTimeTrigger(TTriggerType type) {
    // Relies on the enum order: Once to MonthlyDow are 0 to 4, every later kind is an event
    // trigger.
    return static_cast<int>(type) <= static_cast<int>(TTriggerType::MonthlyDow);
}

} // namespace

std::string TTaskDate::Text() const {
    return std::to_string(Year) + "-" + TwoDigits(Month) + "-" + TwoDigits(Day);
}

TTaskDate TTaskDate::Of(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string StatusName(int code) {
    return code >= 0 && code < static_cast<int>(StatusNames.size())
               ? StatusNames[static_cast<std::size_t>(code)]
               : "";
}

std::string TTaskScheduler::LocalComputerName() {
    // One byte is held back so the name stays zero-terminated even when gethostname truncates it.
    char name[HOST_NAME_MAX + 1] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

std::optional<TTaskInfo> TTaskScheduler::Open(const std::string& name) const {
    // Linear search of the list from the last Refresh; the first task with that name wins and is
    // returned as a copy.
    for (const auto& task : FTasks) {
        if (task.Values.Name == name) {
            return task;
        }
    }
    return std::nullopt;
}

void TTaskScheduler::ReadRunRecord(const std::string& recordFile, TTaskInfo& info) const {
    std::ifstream in(recordFile);
    if (!in) {
        info.Status = tsHasNotRun;
        return;
    }
    std::string key;
    long long value = 0;
    std::optional<long long> start, end, exit;
    // Each line is "key value"; a key other than start or end is stored as exit. Reading stops at
    // the first line that does not parse.
    while (in >> key >> value) {
        (key == "start" ? start : key == "end" ? end : exit) = value;
    }
    if (!start) {
        info.Status = tsHasNotRun;
        return;
    }
    info.LastRunTime = static_cast<std::time_t>(*start);
    // The runner writes a record with start alone when a run begins and rewrites it with end and
    // exit when the run ends, so a record without end means the run is still going.
    info.Status = end ? tsReady : tsRunning;
    if (end && exit) {
        info.LastResult = static_cast<int>(*exit);
    }
}

TTaskTrigger NewTrigger(TTriggerType type, std::time_t now) {
    std::tm tm{};
    ::localtime_r(&now, &tm);
    TTaskTrigger t;
    t.Type = type;
    t.StartHour = tm.tm_hour;
    t.StartMinute = tm.tm_min;
    t.BeginDate = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    // tm_wday is 0 for Sunday, matching the Sunday-first bit order of the day masks; tm_mday 1
    // sets bit 0 of DaysOfMonth.
    t.DaysOfWeek = 1u << tm.tm_wday;
    t.DaysOfMonth = 1u << (tm.tm_mday - 1);
    t.Months = AllMonths;
    return t;
}

std::string TriggerText(const TTaskTrigger& t) {
    const std::string at = "At " + TimeText(t);
    const std::string starting = ", starting " + t.BeginDate.Text();
    switch (t.Type) {
    case TTriggerType::Once:
        return at + " on " + t.BeginDate.Text();
    case TTriggerType::Daily:
        return at + (t.Interval <= 1 ? " every day" : " every " + std::to_string(t.Interval) + " days") +
               starting;
    case TTriggerType::Weekly:
        return at + " every " + JoinMask(t.DaysOfWeek, DayShort.data(), 7) + " of " +
               (t.Interval <= 1 ? std::string("every week")
                                : "every " + std::to_string(t.Interval) + " weeks") +
               starting;
    case TTriggerType::MonthlyDate: {
        std::string days;
        for (int d = 1; d <= 31; ++d) {
            if (t.DaysOfMonth & (1u << (d - 1))) {
                days += (days.empty() ? "" : ", ") + std::to_string(d);
            }
        }
        return at + " on day " + days + " of " +
               ((t.Months & AllMonths) == AllMonths ? std::string("every month")
                                                    : JoinMask(t.Months, MonthShort.data(), 12)) +
               starting;
    }
    case TTriggerType::MonthlyDow:
        // WhichWeek is clamped to 1..5 so an out-of-range value cannot index past WeekNames.
        return at + " on the " + WeekNames[static_cast<std::size_t>(std::clamp(t.WhichWeek, 1, 5) - 1)] +
               " " + JoinMask(t.DaysOfWeek, DayNames.data(), 7) + " of " +
               ((t.Months & AllMonths) == AllMonths ? std::string("every month")
                                                    : JoinMask(t.Months, MonthShort.data(), 12)) +
               starting;
    case TTriggerType::OnIdle:
        return "When the computer is idle";
    case TTriggerType::AtSystemStart:
        return "At system startup";
    case TTriggerType::AtLogon:
        return "At logon of " + (t.UserName.empty() ? std::string("any user") : t.UserName);
    case TTriggerType::OnSessionConnect:
        return "On connection to a user session";
    case TTriggerType::OnSessionDisconnect:
        return "On disconnection from a user session";
    case TTriggerType::OnWorkstationLock:
        return "On workstation lock";
    case TTriggerType::OnWorkstationUnlock:
        return "On workstation unlock";
    }
    return {};
}

std::string TriggerText(const std::vector<TTaskTrigger>& triggers) {
    std::string out;
    for (const auto& t : triggers) {
        out += (out.empty() ? "" : "; ") + TriggerText(t);
    }
    return out;
}

bool TriggerRunsOn(const TTaskTrigger& t, const TTaskDate& day) {
    // Event triggers and days before the begin date never run.
    if (!IsTimeTrigger(t.Type) || day < t.BeginDate) {
        return false;
    }
    const long days = DaysOf(day);
    const long since = days - DaysOf(t.BeginDate);
    const int weekDay = WeekDayOf(days);
    const int interval = std::max(1, t.Interval);
    switch (t.Type) {
    case TTriggerType::Once:
        return day == t.BeginDate;
    case TTriggerType::Daily:
        return since % interval == 0;
    case TTriggerType::Weekly:
        // Weeks count from the week (Sunday to Saturday) that holds the begin date.
        return (t.DaysOfWeek & (1u << weekDay)) != 0 &&
               ((since + WeekDayOf(DaysOf(t.BeginDate))) / 7) % interval == 0;
    case TTriggerType::MonthlyDate:
        return (t.Months & (1u << (day.Month - 1))) != 0 && (t.DaysOfMonth & (1u << (day.Day - 1))) != 0;
    case TTriggerType::MonthlyDow:
        if ((t.Months & (1u << (day.Month - 1))) == 0 || (t.DaysOfWeek & (1u << weekDay)) == 0) {
            return false;
        }
        // Last week: no further day of this weekday fits in the month, e.g. day 25 of a 31-day
        // month since 32 > 31. Otherwise days 1 to 7 are week 1, days 8 to 14 week 2, and so on.
        return t.WhichWeek >= 5 ? day.Day + 7 > DaysInMonth(day.Year, day.Month)
                                : (day.Day - 1) / 7 + 1 == t.WhichWeek;
    default:
        return false;
    }
}

// Walks forward one day at a time from today; the first day on which some trigger starts after now
// wins, and among that day's triggers the earliest time.
std::time_t NextRunTime(const std::vector<TTaskTrigger>& triggers, std::time_t now) {
    const long today = DaysOf(TTaskDate::Of(now));
    // Eight years reach every pattern: 29 February, 255 days, 52 weeks.
    for (long d = today; d < today + 8 * 366; ++d) {
        const TTaskDate day = DateOfDays(d);
        std::time_t best = 0;
        for (const auto& t : triggers) {
            if (!TriggerRunsOn(t, day)) {
                continue;
            }
            std::tm tm{};
            tm.tm_year = day.Year - 1900;
            tm.tm_mon = day.Month - 1;
            tm.tm_mday = day.Day;
            tm.tm_hour = t.StartHour;
            tm.tm_min = t.StartMinute;
            // Lets mktime decide from the local zone rules whether daylight saving time applies on
            // that day.
            tm.tm_isdst = -1;
            const std::time_t at = std::mktime(&tm);
            // A start earlier today that has already passed is skipped, so the search goes on to
            // later days.
            if (at > now && (best == 0 || at < best)) {
                best = at;
            }
        }
        if (best != 0) {
            return best;
        }
    }
    return 0;
}

void CheckTaskName(const std::string& name) {
    if (name.empty()) {
        throw ETaskScheduler("The task name is empty.");
    }
    if (name.size() > 200) {
        throw ETaskScheduler("The task name is longer than 200 characters.");
    }
    for (const unsigned char c : name) {
        // Rejects C0 control bytes and DEL; bytes of 0x80 and above pass, so UTF-8 names are kept.
        if (c < 0x20 || c == 0x7F) {
            throw ETaskScheduler("A task name cannot hold a line break or another control character.");
        }
    }
}

void CheckTaskProgram(const std::string& program) {
    if (program.empty()) {
        throw ETaskScheduler("No program is given for the task.");
    }
    for (const unsigned char c : program) {
        if (c < 0x20 || c == 0x7F) {
            throw ETaskScheduler("A program name cannot hold a line break or another control character.");
        }
    }
    // The checks run in this order, so a relative path is refused before the file system is asked.
    if (program.front() != '/') {
        throw ETaskScheduler("The program \"" + program + "\" must be given with its full path.");
    }
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0) {
        throw ETaskScheduler("The program \"" + program + "\" does not exist.");
    }
    // stat follows symbolic links. Any execute bit (owner, group or other) is enough here; whether
    // this user may run the file is not checked.
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) {
        throw ETaskScheduler("The program \"" + program + "\" is not an executable file.");
    }
}

std::vector<std::string> SplitParameters(const std::string& parameters) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : parameters) {
        // A quote toggles quoting and marks a word, so "" yields an empty word; quotes inside a
        // word join parts, e.g. ab"c d" gives the one word abc d.
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) {
                words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

std::string ShellQuote(const std::string& value) {
    std::string out = "'";
    for (const char c : value) {
        // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::string CurrentUserName() {
    const passwd* pw = ::getpwuid(::geteuid());
    // Without a passwd entry for the effective uid the numeric uid is used as the name.
    return pw ? pw->pw_name : std::to_string(::geteuid());
}

bool IsAdministrator() {
    return ::geteuid() == 0;
}

// Each record is written to a .new file and renamed over the old one, so ReadRunRecord sees either
// the old or the new record whole. The days and weeks tests compute the same as TriggerRunsOn, and
// week with 5 means no day of the month remains a week later. A BEGIN of 0 skips the date tests.
const char* const TaskRunnerText = R"SH(#!/bin/sh
# Runs one scheduled task of Kestrin and records the run. For schedules the scheduler cannot say
# exactly it first decides whether today is a day to run.
# Arguments: RECORD KIND N BEGIN WORKDIR PROGRAM [ARGUMENT...]
#   KIND: any, once (only on BEGIN), days (every N days from BEGIN), weeks (every N weeks from
#   the week of BEGIN), week (the N-th weekday of the month, 5 the last); BEGIN YYYY-MM-DD or 0.
record=$1 kind=$2 n=$3 begin=$4 workdir=$5
shift 5
if [ "$begin" != 0 ]; then
    today=$(date +%Y%m%d)
    first=$(printf '%s' "$begin" | tr -d -)
    [ "$today" -lt "$first" ] && exit 0
    days=$(( ($(date -u -d "$(date +%Y-%m-%d)" +%s) - $(date -u -d "$begin" +%s)) / 86400 ))
fi
case $kind in
once) [ "$today" = "$first" ] || exit 0 ;;
days) [ $((days % n)) -eq 0 ] || exit 0 ;;
weeks) [ $(((days + $(date -d "$begin" +%w)) / 7 % n)) -eq 0 ] || exit 0 ;;
week)
    if [ "$n" -ge 5 ]; then
        [ "$(date -d "@$(($(date +%s) + 604800))" +%m)" != "$(date +%m)" ] || exit 0
    else
        dom=$(date +%d)
        [ $(((${dom#0} - 1) / 7 + 1)) -eq "$n" ] || exit 0
    fi ;;
esac
mkdir -p "$(dirname "$record")"
start=$(date +%s)
printf 'start %s\n' "$start" >"$record.new" && mv -f "$record.new" "$record"
if [ -z "$workdir" ] || cd "$workdir"; then
    "$@"
    rc=$?
else
    rc=1
fi
printf 'start %s\nend %s\nexit %s\n' "$start" "$(date +%s)" "$rc" >"$record.new" && mv -f "$record.new" "$record"
exit $rc
)SH";

std::string TaskId(const std::string& name) {
    // 64-bit FNV-1a: the usual offset basis and prime, one XOR and multiply per byte.
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : name) {
        h = (h ^ c) * 1099511628211ull;
    }
    // 16 hex digits plus the terminating zero; %016llx pads with zeros so every id has the same
    // length.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

std::string TaskTriggerLine(const TTaskTrigger& t) {
    std::ostringstream out;
    // The user name is last because it may hold blanks; ParseTaskTrigger reads the other fields in
    // this same order.
    out << static_cast<int>(t.Type) << ' ' << t.StartHour << ' ' << t.StartMinute << ' ' << t.BeginDate.Year
        << ' ' << t.BeginDate.Month << ' ' << t.BeginDate.Day << ' ' << t.Interval << ' ' << t.DaysOfWeek
        << ' ' << t.DaysOfMonth << ' ' << t.Months << ' ' << t.WhichWeek << ' ' << t.ConnectionKind << ' '
        << t.UserName;
    return out.str();
}

std::optional<TTaskTrigger> ParseTaskTrigger(const std::string& line) {
    std::istringstream in(line);
    TTaskTrigger t;
    int type = 0;
    if (!(in >> type >> t.StartHour >> t.StartMinute >> t.BeginDate.Year >> t.BeginDate.Month >>
          t.BeginDate.Day >> t.Interval >> t.DaysOfWeek >> t.DaysOfMonth >> t.Months >> t.WhichWeek >>
          t.ConnectionKind) ||
        type < 0 || type >= TriggerTypeCount) {
        return std::nullopt;
    }
    t.Type = static_cast<TTriggerType>(type);
    // The rest of the line after the leading blanks is the user name; an empty rest gives an empty
    // name, meaning any user.
    std::getline(in >> std::ws, t.UserName);
    return t;
}

void CheckTaskText(const std::string& what, const std::string& value) {
    for (const unsigned char c : value) {
        if (c < 0x20 || c == 0x7F) {
            throw ETaskScheduler("The " + what +
                                 " of a task cannot hold a line break or another control character.");
        }
    }
}

void CheckTaskValues(const TTaskValues& task) {
    CheckTaskName(task.Name);
    CheckTaskProgram(task.Program);
    CheckTaskText("parameters", task.Parameters);
    CheckTaskText("working folder", task.WorkingDirectory);
    CheckTaskText("creator", task.Creator);
}

void CheckTaskTrigger(const TTaskTrigger& t) {
    if (t.StartHour < 0 || t.StartHour > 23 || t.StartMinute < 0 || t.StartMinute > 59) {
        throw ETaskScheduler("The start time of a trigger is not a time of day.");
    }
    // Throws at once, so only the first problem found is reported.
    const auto bad = [](const char* text) { throw ETaskScheduler(text); };
    switch (t.Type) {
    case TTriggerType::Daily:
        if (t.Interval < 1 || t.Interval > 255) {
            bad("A daily trigger runs every 1 to 255 days.");
        }
        break;
    case TTriggerType::Weekly:
        if (t.Interval < 1 || t.Interval > 52) {
            bad("A weekly trigger runs every 1 to 52 weeks.");
        }
        if ((t.DaysOfWeek & AllWeekDays) == 0) {
            bad("A weekly trigger needs at least one day of the week.");
        }
        break;
    case TTriggerType::MonthlyDate:
        // Only the 31 low bits stand for days 1 to 31.
        if ((t.DaysOfMonth & 0x7FFFFFFFu) == 0) {
            bad("A monthly trigger needs at least one day of the month.");
        }
        // A monthly-by-date trigger also needs a month, checked in the shared branch below.
        [[fallthrough]];
    case TTriggerType::MonthlyDow:
        if ((t.Months & AllMonths) == 0) {
            bad("A monthly trigger needs at least one month.");
        }
        if (t.Type == TTriggerType::MonthlyDow &&
            ((t.DaysOfWeek & AllWeekDays) == 0 || t.WhichWeek < 1 || t.WhichWeek > 5)) {
            bad("A monthly trigger needs a week of the month and a day of the week.");
        }
        break;
    default:
        break;
    }
    // Only time triggers use the begin date. The day is checked against 1..31, not against the
    // length of its month.
    if (static_cast<int>(t.Type) <= static_cast<int>(TTriggerType::MonthlyDow) &&
        (t.BeginDate.Month < 1 || t.BeginDate.Month > 12 || t.BeginDate.Day < 1 || t.BeginDate.Day > 31 ||
         t.BeginDate.Year < 1970 || t.BeginDate.Year > 9999)) {
        throw ETaskScheduler("The begin date of a trigger is not a date.");
    }
}

std::unique_ptr<TTaskScheduler> CreateTaskScheduler() {
    // Chosen at creation: a user manager that starts answering later does not switch an existing
    // scheduler to systemd.
    if (SystemdUserManagerAnswers()) {
        return std::make_unique<TSystemdScheduler>();
    }
    return std::make_unique<TCronScheduler>();
}

} // namespace kestrin
