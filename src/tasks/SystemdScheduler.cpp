/*
 * Keeps each scheduled task as systemd user units in one folder. One main service carries every
 * task value as an escaped X-Kestrin- key, and each timed trigger adds its own service and timer
 * pair. Refresh reads tasks back only from main services. Save and Delete find a task's files by
 * their X-Kestrin-Task mark, rewrite or remove them, link them into the wants folders themselves,
 * and call systemctl only when a user manager answered at construction. Every unit runs the task
 * through the runner script with a record file and the values for its day check.
 */
#include "tasks/SystemdScheduler.h"

#include "app/UserFolders.h"
#include "platform/Folders.h"
#include "tasks/ProcessRun.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Only files whose names start with this are read by UnitsOf and Refresh.
const std::string UnitPrefix = "kestrin-task-";
// systemd refuses unit names longer than this (suffix included).
constexpr std::size_t MaxUnitName = 255;
// The longest suffix we add: "-" and a trigger number up to three digits, ".service".
constexpr std::size_t MaxSuffix = 12;

// Written at the top of every unit file.
const char* const HeaderComment =
    "# Written by Kestrin for one of its scheduled tasks; Kestrin rewrites or removes this file.\n";

// Formats a byte as four characters plus the terminator, e.g. '%' gives "\x25".
std::string Hex(unsigned char c) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    return buf;
}

// A value of an X-Kestrin- key: control characters, "\" and "%" as \xNN, and blanks at either
// end too, so that the line holds the value exactly whatever reads it.
std::string KeyEscape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        // Only a blank at the first or last position is escaped, so " a b " is written as "\x20a
        // b\x20".
        const bool edgeBlank = (c == ' ' || c == '\t') && (i == 0 || i + 1 == value.size());
        out +=
            c < 0x20 || c == 0x7F || c == '\\' || c == '%' || edgeBlank ? Hex(c) : std::string(1, value[i]);
    }
    return out;
}

// Reverses KeyEscape: any "\x" followed by two hex digits becomes that byte, and other text is
// kept. Because KeyEscape always encodes "\" itself, a value that literally contains "\x41" is
// written as "\x5cx41" and reads back unchanged.
std::string KeyUnescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Text for a setting that expands specifiers but takes no quotes (Description=).
std::string Specifiers(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Doubling "%" keeps systemd from reading it as a specifier.
        out += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return out;
}

// Pads only values below ten, e.g. 7 gives "07".
std::string TwoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Bit i of the mask stands for the value i + first, e.g. mask 0b101 with first 1 gives "01,03". An
// empty mask gives "".
std::string List(unsigned mask, int count, int first) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (mask & (1u << i)) {
            out += (out.empty() ? "" : ",") + TwoDigits(i + first);
        }
    }
    return out;
}

std::string Months(unsigned mask) {
    // A mask holding every AllMonths bit becomes "*" instead of the twelve numbers.
    return (mask & AllMonths) == AllMonths ? std::string("*") : List(mask, 12, 1);
}

std::string WeekDays(unsigned mask) {
    // Bit 0 is Sunday, e.g. mask 0b100010 gives "Mon,Fri".
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string out;
    for (int i = 0; i < 7; ++i) {
        if (mask & (1u << i)) {
            out += (out.empty() ? "" : ",") + std::string(names[i]);
        }
    }
    return out;
}

bool IsTimed(TTriggerType type) {
    // Relies on the enum order: every type up to MonthlyDow is a calendar type, and together with
    // AtSystemStart these are the types that get a timer.
    return static_cast<int>(type) <= static_cast<int>(TTriggerType::MonthlyDow) ||
           type == TTriggerType::AtSystemStart;
}

// Whether the calendar expression of a trigger says exactly when it runs (no guard needed).
bool CalendarIsExact(const TTaskTrigger& t) {
    // Only Daily or Weekly with an interval above 1 need the runner to pick the day, since the
    // calendar expression fires every day or every matching week.
    return (t.Type != TTriggerType::Daily && t.Type != TTriggerType::Weekly) || t.Interval <= 1;
}

std::string ReadFile(const std::string& path) {
    // A missing or unreadable file gives "".
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unescaped value of the first line "key=..." of a unit text; none when absent.
std::optional<std::string> KeyValue(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The key must begin the line, and the first match wins.
        if (line.rfind(key + "=", 0) == 0) {
            return KeyUnescape(line.substr(key.size() + 1));
        }
    }
    return std::nullopt;
}

// Keeps every match in file order, as the repeated X-Kestrin-Trigger lines need.
std::vector<std::string> KeyValues(const std::string& text, const std::string& key) {
    std::vector<std::string> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + "=", 0) == 0) {
            values.push_back(KeyUnescape(line.substr(key.size() + 1)));
        }
    }
    return values;
}

std::string HomeFolder() {
    // An unset or empty HOME falls back to the password entry of the effective user, then to "/".
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_dir : "/";
}

// Timers are linked into the first folder; a main service with an AtLogon trigger goes into the
// second.
const char* const WantsFolders[] = {"timers.target.wants", "default.target.wants"};

} // namespace

// "/" becomes "-", and a leading "." or any byte that is not an ASCII letter, digit, ":", "_" or
// "." becomes \xNN. For example, "a b/c" gives "a\x20b-c".
std::string SystemdEscape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '/') {
            out += '-';
        } else if ((c == '.' && i == 0) ||
                   (!(std::isalnum(c) && c < 0x80) && c != ':' && c != '_' && c != '.')) {
            out += Hex(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Wraps the value in double quotes for ExecStart. "\" and '"' get a backslash, "%" is doubled
// against specifier expansion and "$" against variable expansion, so 50% $HOME is written as "50%%
// $$HOME".
std::string SystemdQuote(const std::string& value) {
    std::string out = "\"";
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '%':
            out += "%%";
            break;
        case '$':
            out += "$$";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

std::string SystemdCalendar(const TTaskTrigger& t) {
    // Seconds are always zero, e.g. 9:05 gives " 09:05:00".
    const std::string time = " " + TwoDigits(t.StartHour) + ":" + TwoDigits(t.StartMinute) + ":00";
    switch (t.Type) {
    case TTriggerType::Once:
        return t.BeginDate.Text() + time;
    case TTriggerType::Daily:
        return "*-*-*" + time;
    case TTriggerType::Weekly:
        // Mondays and Fridays at 9:05 give "Mon,Fri *-*-* 09:05:00".
        return WeekDays(t.DaysOfWeek) + " *-*-*" + time;
    case TTriggerType::MonthlyDate:
        return "*-" + Months(t.Months) + "-" + List(t.DaysOfMonth, 31, 1) + time;
    case TTriggerType::MonthlyDow: {
        // The n-th weekday lies in the days 7n-6 to 7n; the last one in the last seven days.
        const int week = std::clamp(t.WhichWeek, 1, 5);
        // Week 2 gives "-08..14", so "Mon *-*-08..14 09:00:00". Week 5 (and anything above) gives
        // "~07/1", the last seven days of the month counted from its end.
        const std::string days =
            week == 5 ? "~07/1" : "-" + TwoDigits(7 * week - 6) + ".." + TwoDigits(7 * week);
        return WeekDays(t.DaysOfWeek) + " *-" + Months(t.Months) + days + time;
    }
    default:
        // Types without a calendar give "". UnitFiles asks only for calendar types.
        return {};
    }
}

bool SystemdUserManagerAnswers() {
    try {
        // A manager counts as present only if show-environment exits with 0; a systemctl that
        // cannot be started counts as none.
        return RunProcess({"systemctl", "--user", "show-environment"}).ExitCode == 0;
    } catch (const std::exception&) {
        return false;
    }
}

TSystemdScheduler::TSystemdScheduler(TSystemdOptions options)
    : FUser(CurrentUserName()), FUnitFolder(std::move(options.UnitFolder)),
      FDataFolder(std::move(options.DataFolder)) {
    // XDG_CONFIG_HOME is used only when it is an absolute path. Both folders end in "/" because
    // every path below is built by plain concatenation.
    if (FUnitFolder.empty()) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        FUnitFolder =
            (config && *config == '/' ? std::string(config) : HomeFolder() + "/.config") + "/systemd/user/";
    } else if (FUnitFolder.back() != '/') {
        FUnitFolder += '/';
    }
    if (FDataFolder.empty()) {
        FDataFolder = GetUserDataFolder("Kestrin") + "tasks/";
    } else if (FDataFolder.back() != '/') {
        FDataFolder += '/';
    }
    // Without a manager, Systemctl does nothing and next run times come only from the triggers.
    FManager = options.UseManager && SystemdUserManagerAnswers();
    Refresh();
}

std::string TSystemdScheduler::RecordFile(const std::string& taskName) const {
    // One record per task under runs/, named by TaskId so that any task name gives a valid file
    // name.
    return FDataFolder + "runs/" + TaskId(taskName) + ".run";
}

std::string TSystemdScheduler::UnitBase(const std::string& taskName) {
    const std::string escaped = UnitPrefix + SystemdEscape(taskName);
    // The longest suffix must still fit. With the 13-character prefix, an escaped name of 237
    // characters makes 250, and 250 + 12 > 255, so the TaskId form is used.
    return escaped.size() + MaxSuffix <= MaxUnitName ? escaped : UnitPrefix + TaskId(taskName);
}

// An empty reason means the type is supported; Save refuses any trigger that has a reason.
std::string TSystemdScheduler::TriggerUnsupportedReason(TTriggerType type) const {
    switch (type) {
    case TTriggerType::OnIdle:
        return "No scheduler of this system can start a task when the computer is idle.";
    case TTriggerType::OnSessionConnect:
    case TTriggerType::OnSessionDisconnect:
    case TTriggerType::OnWorkstationLock:
    case TTriggerType::OnWorkstationUnlock:
        return "No scheduler of this system can start a task on session or lock events.";
    default:
        return {};
    }
}

std::string TSystemdScheduler::ExecStart(const TTaskValues& v, const std::string& kind, int n,
                                         const std::string& begin) const {
    // The runner gets the record file, then kind, n and begin for its day check, then the working
    // directory, the program and each parameter as its own quoted word.
    std::string line = "ExecStart=/bin/sh " + SystemdQuote(RunnerScript()) + " " +
                       SystemdQuote(RecordFile(v.Name)) + " " + kind + " " + std::to_string(n) + " " + begin +
                       " " + SystemdQuote(v.WorkingDirectory) + " " + SystemdQuote(v.Program);
    for (const auto& word : SplitParameters(v.Parameters)) {
        line += " " + SystemdQuote(word);
    }
    return line + "\n";
}

// Returns file names with their texts. Only the main service holds X-Kestrin-Name and the
// triggers; each trigger's service and timer carry only the X-Kestrin-Task mark, so UnitsOf finds
// them but Refresh skips them.
std::vector<std::pair<std::string, std::string>> TSystemdScheduler::UnitFiles(const TTaskValues& v) const {
    const std::string base = UnitBase(v.Name);
    const std::string description = "Description=Kestrin task \"" + Specifiers(v.Name) + "\"";
    const std::string mark = "X-Kestrin-Task=" + KeyEscape(v.Name) + "\n";
    std::vector<std::pair<std::string, std::string>> files;

    std::string main = HeaderComment + std::string("[Unit]\n") + description + "\n" + mark;
    main += "X-Kestrin-Name=" + KeyEscape(v.Name) + "\n";
    main += "X-Kestrin-Program=" + KeyEscape(v.Program) + "\n";
    main += "X-Kestrin-Parameters=" + KeyEscape(v.Parameters) + "\n";
    main += "X-Kestrin-WorkDir=" + KeyEscape(v.WorkingDirectory) + "\n";
    main += "X-Kestrin-Creator=" + KeyEscape(v.Creator) + "\n";
    main += "X-Kestrin-Account=" + KeyEscape(v.AccountName.empty() ? FUser : v.AccountName) + "\n";
    main += "X-Kestrin-Comment=" + KeyEscape(v.Comment) + "\n";
    bool atLogon = false;
    for (const auto& t : v.Triggers) {
        main += "X-Kestrin-Trigger=" + KeyEscape(TaskTriggerLine(t)) + "\n";
        atLogon = atLogon || t.Type == TTriggerType::AtLogon;
    }
    // The main service runs with no guard ("any 1 0"). It serves RunNow and, when installed into
    // default.target, logon.
    main += "\n[Service]\nType=oneshot\n" + ExecStart(v, "any", 1, "0");
    if (atLogon) {
        main += "\n[Install]\nWantedBy=default.target\n";
    }
    files.emplace_back(base + ".service", main);

    // The numbering counts only timed triggers in their given order, which is how Refresh rebuilds
    // the same timer names.
    int number = 0;
    for (const auto& t : v.Triggers) {
        if (!IsTimed(t.Type)) {
            continue;
        }
        const std::string unit = base + "-" + std::to_string(++number);
        const std::string head = HeaderComment + std::string("[Unit]\n") + description + " (trigger " +
                                 std::to_string(number) + ")\n" + mark;
        std::string kind = "any", begin = "0";
        int n = 1;
        std::string timer;
        if (t.Type == TTriggerType::AtSystemStart) {
            // Starts one minute after boot; kind and begin stay "any" and "0".
            timer = "OnBootSec=1min\n";
        } else {
            timer = "OnCalendar=" + SystemdCalendar(t) + "\n";
            begin = t.BeginDate.Text();
            if (t.Type == TTriggerType::Once) {
                kind = "once";
            } else if (!CalendarIsExact(t)) {
                kind = t.Type == TTriggerType::Daily ? "days" : "weeks";
                n = t.Interval;
            }
        }
        files.emplace_back(unit + ".service",
                           head + "\n[Service]\nType=oneshot\n" + ExecStart(v, kind, n, begin));
        // AccuracySec=1s narrows the systemd default of one minute, so each run starts near its
        // set time.
        files.emplace_back(unit + ".timer", head + "\n[Timer]\n" + timer + "AccuracySec=1s\nUnit=" + unit +
                                                ".service\n\n[Install]\nWantedBy=timers.target\n");
    }
    return files;
}

std::vector<std::string> TSystemdScheduler::UnitsOf(const std::string& taskName) const {
    std::vector<std::string> units;
    std::error_code ec;
    // Collects every regular, non-symlink prefixed file whose mark equals the name: the main
    // service, trigger services and timers. A folder error ends the scan with what was found.
    for (fs::directory_iterator it(FUnitFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.rfind(UnitPrefix, 0) != 0 || !it->is_regular_file(ec) || it->is_symlink(ec)) {
            continue;
        }
        if (KeyValue(ReadFile(it->path().string()), "X-Kestrin-Task") == taskName) {
            units.push_back(file);
        }
    }
    return units;
}

void TSystemdScheduler::Systemctl(std::vector<std::string> args, bool mustWork) const {
    // Without a manager this returns without running anything, even when mustWork is set.
    if (!FManager) {
        return;
    }
    args.insert(args.begin(), {"systemctl", "--user"});
    const TProcessResult r = RunProcess(args);
    if (r.ExitCode != 0 && mustWork) {
        // args[2] is the subcommand, since the two words in front were just added.
        throw ETaskScheduler("systemctl --user " + args[2] + " failed: " + r.Errors);
    }
}

void TSystemdScheduler::RemoveUnits(const std::vector<std::string>& units) const {
    std::vector<std::string> timers;
    for (const auto& unit : units) {
        if (unit.size() > 6 && unit.compare(unit.size() - 6, 6, ".timer") == 0) {
            timers.push_back(unit);
        }
    }
    // Timers are stopped first, and a failure to stop is ignored.
    if (!timers.empty()) {
        timers.insert(timers.begin(), "stop");
        Systemctl(timers, false);
    }
    for (const auto& unit : units) {
        std::error_code ignored;
        for (const char* wants : WantsFolders) {
            const fs::path link = fs::path(FUnitFolder) / wants / unit;
            if (fs::is_symlink(link, ignored)) {
                fs::remove(link, ignored);
            }
        }
        // remove returns false without an error for a file that is already gone; only a real error
        // throws.
        if (!fs::remove(FUnitFolder + unit, ignored) && ignored) {
            throw ETaskScheduler("Cannot remove \"" + FUnitFolder + unit + "\": " + ignored.message());
        }
    }
}

void TSystemdScheduler::Refresh() {
    const std::time_t now = std::time(nullptr);
    FTasks.clear();
    std::error_code ec;
    std::vector<std::pair<std::string, std::string>> services; // file name, text
    for (fs::directory_iterator it(FUnitFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.rfind(UnitPrefix, 0) == 0 && file.size() > 8 &&
            file.compare(file.size() - 8, 8, ".service") == 0 && it->is_regular_file(ec) &&
            !it->is_symlink(ec)) {
            services.emplace_back(file, ReadFile(it->path().string()));
        }
    }
    // Sorting by file name fixes the order of FTasks.
    std::sort(services.begin(), services.end());
    for (const auto& [file, text] : services) {
        const auto name = KeyValue(text, "X-Kestrin-Name");
        // A main service has X-Kestrin-Name equal to its X-Kestrin-Task mark.
        if (!name || KeyValue(text, "X-Kestrin-Task") != name) {
            continue; // a trigger's service, or not ours
        }
        TTaskInfo info;
        TTaskValues& v = info.Values;
        v.Name = *name;
        v.Program = KeyValue(text, "X-Kestrin-Program").value_or("");
        v.Parameters = KeyValue(text, "X-Kestrin-Parameters").value_or("");
        v.WorkingDirectory = KeyValue(text, "X-Kestrin-WorkDir").value_or("");
        v.Creator = KeyValue(text, "X-Kestrin-Creator").value_or("");
        v.AccountName = KeyValue(text, "X-Kestrin-Account").value_or("");
        v.Comment = KeyValue(text, "X-Kestrin-Comment").value_or("");
        for (const auto& line : KeyValues(text, "X-Kestrin-Trigger")) {
            if (auto t = ParseTaskTrigger(line)) {
                v.Triggers.push_back(*t);
            }
        }
        info.TriggerText = TriggerText(v.Triggers);

        // The manager knows when an exact timer elapses next; for the guarded ones (and without
        // a manager) the triggers tell.
        std::vector<TTaskTrigger> computed;
        std::vector<std::string> exactTimers;
        // Drops ".service", its last 8 characters.
        const std::string base = file.substr(0, file.size() - 8);
        int number = 0;
        for (const auto& t : v.Triggers) {
            if (!IsTimed(t.Type)) {
                continue;
            }
            ++number;
            if (FManager && CalendarIsExact(t)) {
                exactTimers.push_back(base + "-" + std::to_string(number) + ".timer");
            } else {
                computed.push_back(t);
            }
        }
        info.NextRunTime = NextRunTime(computed, now);
        if (!exactTimers.empty()) {
            // With --timestamp=unix each timer prints "@seconds". Lines such as "n/a" are skipped,
            // and the earliest positive time beats the computed one.
            std::vector<std::string> args = {
                "systemctl", "--user", "show", "--timestamp=unix", "--value", "-p", "NextElapseUSecRealtime"};
            args.insert(args.end(), exactTimers.begin(), exactTimers.end());
            std::istringstream out(RunProcess(args).Output);
            for (std::string line; std::getline(out, line);) {
                if (line.size() > 1 && line[0] == '@') {
                    const std::time_t at = static_cast<std::time_t>(std::atoll(line.c_str() + 1));
                    if (at > 0 && (info.NextRunTime == 0 || at < info.NextRunTime)) {
                        info.NextRunTime = at;
                    }
                }
            }
        }

        ReadRunRecord(RecordFile(v.Name), info);
        // Only calendar triggers can run out; AtSystemStart and AtLogon recur, so a task that has
        // them never shows as having no more runs.
        bool calendarOnly = true;
        for (const auto& t : v.Triggers) {
            calendarOnly =
                calendarOnly && static_cast<int>(t.Type) <= static_cast<int>(TTriggerType::MonthlyDow);
        }
        if (v.Triggers.empty()) {
            info.Status = tsNoValidTriggers;
        } else if (info.Status != tsRunning && calendarOnly && info.NextRunTime == 0) {
            info.Status = tsNoMoreRuns;
        }
        FTasks.push_back(std::move(info));
    }
}

void TSystemdScheduler::Save(const TTaskValues& v) {
    // Every check comes before any file is touched, so a refused task leaves the old units as they
    // were.
    CheckTaskValues(v);
    if (!v.AccountName.empty() && v.AccountName != FUser) {
        throw ETaskScheduler("A systemd user timer runs as its own user, " + FUser + "; log on as " +
                             v.AccountName + " to place a task for that user.");
    }
    if (v.Triggers.empty()) {
        throw ETaskScheduler("The task has no trigger.");
    }
    for (const auto& t : v.Triggers) {
        const std::string reason = TriggerUnsupportedReason(t.Type);
        if (!reason.empty()) {
            throw ETaskScheduler(reason);
        }
        CheckTaskTrigger(t);
        CheckTaskText("user name", t.UserName);
        if (t.Type == TTriggerType::AtLogon && !t.UserName.empty() && t.UserName != FUser) {
            throw ETaskScheduler("A systemd user unit starts only at the logon of its own user, " + FUser +
                                 ".");
        }
    }
    const auto files = UnitFiles(v);

    if (!ForceDirectories(FUnitFolder) || !ForceDirectories(FDataFolder + "runs")) {
        throw ETaskScheduler("Cannot create \"" + FUnitFolder + "\" or \"" + FDataFolder + "runs\"");
    }
    // The runner is rewritten on each save so that it matches what this program expects.
    WriteFileAtomically(RunnerScript(), TaskRunnerText, 0755);
    // Removing the old units first keeps no trigger unit from an earlier save, for instance when
    // the number of triggers shrinks.
    RemoveUnits(UnitsOf(v.Name));
    std::vector<std::string> timers = {"start"};
    for (const auto& [file, text] : files) {
        WriteFileAtomically(FUnitFolder + file, text);
        const bool isTimer = file.size() > 6 && file.compare(file.size() - 6, 6, ".timer") == 0;
        if (isTimer || text.find("WantedBy=default.target") != std::string::npos) {
            // What `systemctl --user enable` does, so that it holds without a running manager.
            const std::string wants = FUnitFolder + (isTimer ? WantsFolders[0] : WantsFolders[1]);
            std::error_code ec;
            fs::create_directories(wants, ec);
            // Any old link is removed first, because create_symlink fails on an existing path.
            fs::remove(wants + "/" + file, ec);
            fs::create_symlink(FUnitFolder + file, wants + "/" + file, ec);
            if (ec) {
                throw ETaskScheduler("Cannot enable \"" + file + "\": " + ec.message());
            }
        }
        if (isTimer) {
            timers.push_back(file);
        }
    }
    // The reload must succeed before the timers are started; both calls throw only when a manager
    // is present.
    Systemctl({"daemon-reload"}, true);
    if (timers.size() > 1) {
        Systemctl(timers, true);
    }
    Refresh();
}

void TSystemdScheduler::Delete(const std::string& name) {
    const auto units = UnitsOf(name);
    // A task with no unit left is unknown; its record file is kept.
    if (units.empty()) {
        throw ETaskScheduler("There is no task \"" + name + "\".");
    }
    RemoveUnits(units);
    // A failed reload is ignored, since the files are already gone.
    Systemctl({"daemon-reload"}, false);
    std::error_code ignored;
    fs::remove(RecordFile(name), ignored);
    Refresh();
}

void TSystemdScheduler::RunNow(const std::string& name) {
    const auto task = Open(name);
    if (!task) {
        throw ETaskScheduler("There is no task \"" + name + "\".");
    }
    if (!ForceDirectories(FDataFolder + "runs")) {
        throw ETaskScheduler("Cannot create \"" + FDataFolder + "runs\"");
    }
    WriteFileAtomically(RunnerScript(), TaskRunnerText, 0755);
    // Through the manager, the main service is started without waiting for it to finish.
    if (FManager) {
        Systemctl({"start", "--no-block", UnitBase(name) + ".service"}, true);
        return;
    }
    // Without a manager, the runner is started directly with the same arguments as the main
    // service's ExecStart, quoted for /bin/sh instead of for systemd.
    std::string command = "/bin/sh " + ShellQuote(RunnerScript()) + " " + ShellQuote(RecordFile(name)) +
                          " any 1 0 " + ShellQuote(task->Values.WorkingDirectory) + " " +
                          ShellQuote(task->Values.Program);
    for (const auto& word : SplitParameters(task->Values.Parameters)) {
        command += " " + ShellQuote(word);
    }
    StartDetachedShell(command);
}

} // namespace kestrin
