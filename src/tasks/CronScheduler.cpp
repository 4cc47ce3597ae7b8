/*
 * Stores scheduled tasks in one user's crontab as marked blocks. Each block has a begin mark with
 * the task id, "# key=value" lines holding the escaped task values and trigger lines, the cron
 * lines themselves, and an end mark repeating the id. Refresh reads the crontab with "crontab -l",
 * parses the blocks into FTasks and adds next-run times and run records. Save and Delete read the
 * whole crontab, remove the blocks of the named task, optionally append a new block, write
 * everything back with "crontab -" and refresh. Every cron line runs the runner script via
 * /bin/sh; WriteRunner places that script, with a "runs" folder for record files, in the data
 * folder.
 */
#include "tasks/CronScheduler.h"

#include "app/UserFolders.h"
#include "platform/Folders.h"
#include "tasks/ProcessRun.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {
namespace {

// Each mark is followed by the task id; FindBlocks needs the end mark to repeat exactly the id
// after the begin mark.
const std::string BeginMark = "# >>> kestrin task ";
const std::string EndMark = "# <<< kestrin task ";
// cron reads at most this much of a line; a longer one would be cut or refused.
constexpr std::size_t MaxCronLine = 990;

// Splits at '\n'; a trailing newline adds no empty last line, so "a\nb\n" gives {"a", "b"}.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Keeps every value on its own single comment line: a newline becomes the two characters backslash
// and n, and a backslash is doubled so Unescape can tell the two apart.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c == '\\'   ? std::string("\\\\")
               : c == '\n' ? std::string("\\n")
               : c == '\r' ? std::string("\\r")
                           : std::string(1, c);
    }
    return out;
}

// Reverses Escape; any other escaped character stands for itself, and a lone backslash at the end
// is kept as is.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Bit i of the mask becomes the number i + first: mask 0b101 with first 0 gives "0,2", and bit 0
// with first 1 gives "1".
std::string List(unsigned mask, int count, int first) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (mask & (1u << i)) {
            out += (out.empty() ? "" : ",") + std::to_string(i + first);
        }
    }
    return out;
}

// One block of ours as found in the crontab: its values and where it lies.
struct TBlock {
    TTaskValues Values;
    std::size_t First = 0; // line index of the begin mark
    std::size_t Last = 0;  // line index of the end mark
};

std::vector<TBlock> FindBlocks(const std::vector<std::string>& lines) {
    std::vector<TBlock> blocks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only lines that start with the begin mark open a block.
        if (lines[i].rfind(BeginMark, 0) != 0) {
            continue;
        }
        const std::string end = EndMark + lines[i].substr(BeginMark.size());
        std::size_t j = i + 1;
        // The scan stops at the matching end mark or at the next begin mark, so a block without
        // its end never swallows the block after it.
        while (j < lines.size() && lines[j] != end && lines[j].rfind(BeginMark, 0) != 0) {
            ++j;
        }
        if (j == lines.size() || lines[j] != end) {
            continue; // no end mark: not a block of ours any more, leave it as it is
        }
        TBlock block;
        block.First = i;
        block.Last = j;
        bool named = false;
        for (std::size_t k = i + 1; k < j; ++k) {
            const std::string& line = lines[k];
            // Only "# key=value" lines are read; the key ends at the first '=', so values may
            // contain '=' but keys may not. Unknown keys are ignored.
            if (line.rfind("# ", 0) != 0) {
                continue;
            }
            const auto eq = line.find('=');
            if (eq == std::string::npos) {
                continue;
            }
            const std::string key = line.substr(2, eq - 2);
            const std::string value = Unescape(line.substr(eq + 1));
            TTaskValues& v = block.Values;
            if (key == "name") {
                v.Name = value;
                named = true;
            } else if (key == "program") {
                v.Program = value;
            } else if (key == "parameters") {
                v.Parameters = value;
            } else if (key == "workdir") {
                v.WorkingDirectory = value;
            } else if (key == "creator") {
                v.Creator = value;
            } else if (key == "account") {
                v.AccountName = value;
            } else if (key == "comment") {
                v.Comment = value;
            } else if (key == "trigger") {
                // A trigger line that fails to parse is dropped, not kept as a blank trigger.
                if (auto t = ParseTaskTrigger(value)) {
                    v.Triggers.push_back(*t);
                }
            }
        }
        // A block without a name line is left in the crontab, but it is not listed as a task.
        if (named) {
            blocks.push_back(std::move(block));
        }
        // Jumps past the end mark; the loop's increment moves to the next line.
        i = j;
    }
    return blocks;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        // Every line, the last included, ends in a newline.
        text += line + "\n";
    }
    return text;
}

} // namespace

// Returns what cron runs as the command. "\%" becomes "%", and the first unescaped "%" ends it, so
// "echo 50\%%rest" gives "echo 50%". Other backslashes are kept.
std::string CronShellCommand(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (field[i] == '%') {
            break;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string CronCommandField(const std::string& line) {
    std::size_t pos = line.find_first_not_of(" \t");
    // An "@" schedule such as "@reboot" takes one field before the command; a five-field time
    // takes five.
    const int fields = pos != std::string::npos && line[pos] == '@' ? 1 : 5;
    // Each step skips one field and the blanks after it: "0 3 * * 1 /bin/sh x" gives "/bin/sh x",
    // and a line with too few fields gives an empty string.
    for (int f = 0; f < fields && pos != std::string::npos; ++f) {
        pos = line.find_first_of(" \t", pos);
        pos = pos == std::string::npos ? pos : line.find_first_not_of(" \t", pos);
    }
    return pos == std::string::npos ? std::string() : line.substr(pos);
}

TCronScheduler::TCronScheduler(TCronOptions options)
    : FUser(std::move(options.User)), FDataFolder(std::move(options.DataFolder)) {
    const std::string self = CurrentUserName();
    if (FUser.empty()) {
        FUser = self;
    }
    // Another user's crontab is reached only with "crontab -u", which needs root.
    FOtherUser = FUser != self;
    if (FOtherUser && !IsAdministrator()) {
        throw ETaskScheduler("Only root may place a task in another user's crontab.");
    }
    if (FDataFolder.empty()) {
        FDataFolder = GetUserDataFolder("Kestrin") + "tasks/";
    } else if (FDataFolder.back() != '/') {
        FDataFolder += '/';
    }
    // The crontab is read at once, so a missing cron or an unreadable crontab throws from the
    // constructor.
    Refresh();
}

std::vector<std::string> TCronScheduler::CrontabArgs() const {
    std::vector<std::string> args = {"crontab"};
    if (FOtherUser) {
        args.insert(args.end(), {"-u", FUser});
    }
    return args;
}

std::string TCronScheduler::ReadCrontab() const {
    auto args = CrontabArgs();
    args.push_back("-l");
    TProcessResult r;
    try {
        r = RunProcess(args);
    } catch (const std::exception&) {
        // A process that cannot be started is handled like a failed run and ends in one of the
        // errors below.
        r.ExitCode = -1;
    }
    if (r.ExitCode == 0) {
        return r.Output;
    }
    // Having no crontab yet is not an error: it reads as empty text.
    if (r.Errors.find("no crontab for") != std::string::npos) {
        return {};
    }
    // Exit code 127 with no error text is the shell's "command not found" code.
    if (r.ExitCode == 127 && r.Errors.empty()) {
        throw ETaskScheduler("The crontab command is not installed; install the package \"cron\".");
    }
    throw ETaskScheduler("Cannot read the crontab of " + FUser + ": " + r.Errors);
}

void TCronScheduler::WriteCrontab(const std::string& text) const {
    auto args = CrontabArgs();
    // "-" makes crontab read the new table from standard input, replacing the whole crontab.
    args.push_back("-");
    const TProcessResult r = RunProcess(args, text);
    if (r.ExitCode != 0) {
        throw ETaskScheduler("Cannot write the crontab of " + FUser + ": " + r.Errors);
    }
}

void TCronScheduler::WriteRunner() const {
    if (!ForceDirectories(FDataFolder + "runs")) {
        throw ETaskScheduler("Cannot create \"" + FDataFolder + "runs\"");
    }
    // Rewritten on every Save and RunNow, executable (0755), so each cron line finds the current
    // runner.
    WriteFileAtomically(RunnerScript(), TaskRunnerText, 0755);
    if (FOtherUser) {
        // The runs of that user write their records here.
        if (const passwd* pw = ::getpwnam(FUser.c_str())) {
            // Done only when the account is found; the runs of that user can then create their
            // record files in this folder.
            if (::chown((FDataFolder + "runs").c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                throw ETaskScheduler("Cannot give \"" + FDataFolder + "runs\" to " + FUser);
            }
        }
    }
}

std::string TCronScheduler::RecordFile(const std::string& taskName) const {
    // One record file per task id under "runs/"; Refresh reads it and Delete removes it.
    return FDataFolder + "runs/" + TaskId(taskName) + ".run";
}

std::string TCronScheduler::TriggerUnsupportedReason(TTriggerType type) const {
    switch (type) {
    case TTriggerType::AtLogon:
        return "cron cannot start a task when a user logs on.";
    case TTriggerType::OnIdle:
        return "No scheduler of this system can start a task when the computer is idle.";
    case TTriggerType::OnSessionConnect:
    case TTriggerType::OnSessionDisconnect:
    case TTriggerType::OnWorkstationLock:
    case TTriggerType::OnWorkstationUnlock:
        return "No scheduler of this system can start a task on session or lock events.";
    default:
        // An empty reason means cron can serve the trigger; Save refuses any other.
        return {};
    }
}

std::string TCronScheduler::Command(const TTaskValues& v, const std::string& kind, int n,
                                    const std::string& begin) const {
    // The arguments are passed in this order: record file, kind, n, begin date, working folder,
    // program, then each parameter word quoted separately. Only kind, n and begin are left
    // unquoted, because this class builds them itself.
    std::string cmd = "/bin/sh " + ShellQuote(RunnerScript()) + " " + ShellQuote(RecordFile(v.Name)) + " " +
                      kind + " " + std::to_string(n) + " " + begin + " " + ShellQuote(v.WorkingDirectory) +
                      " " + ShellQuote(v.Program);
    for (const auto& word : SplitParameters(v.Parameters)) {
        cmd += " " + ShellQuote(word);
    }
    return cmd;
}

std::vector<std::string> TCronScheduler::CronLines(const TTaskValues& v) const {
    std::vector<std::string> lines;
    for (const auto& t : v.Triggers) {
        // Cron order is minute then hour: 02:30 gives "30 2 ".
        const std::string time = std::to_string(t.StartMinute) + " " + std::to_string(t.StartHour) + " ";
        const std::string begin = t.BeginDate.Text();
        std::string schedule, kind = "any";
        int n = 1;
        switch (t.Type) {
        case TTriggerType::Once:
            // Cron has no year field, so this fires on that day every year; the kind "once" and
            // the begin date go to the runner.
            schedule =
                time + std::to_string(t.BeginDate.Day) + " " + std::to_string(t.BeginDate.Month) + " *";
            kind = "once";
            break;
        case TTriggerType::Daily:
            schedule = time + "* * *";
            n = std::max(1, t.Interval);
            // Cron fires every day; for an interval above one, "days" with n is passed to the
            // runner. Example: interval 3 at 02:30 gives "30 2 * * * … days 3 <begin> …".
            kind = n > 1 ? "days" : "any";
            break;
        case TTriggerType::Weekly:
            schedule = time + "* * " + List(t.DaysOfWeek, 7, 0);
            n = std::max(1, t.Interval);
            kind = n > 1 ? "weeks" : "any";
            break;
        case TTriggerType::MonthlyDate:
            schedule = time + List(t.DaysOfMonth, 31, 1) + " " + List(t.Months, 12, 1) + " *";
            break;
        case TTriggerType::MonthlyDow:
            // Day of month and day of week together mean either in cron: the runner picks the week.
            schedule = time + "* " + List(t.Months, 12, 1) + " " + List(t.DaysOfWeek, 7, 0);
            kind = "week";
            n = t.WhichWeek;
            break;
        case TTriggerType::AtSystemStart:
            // Runs at boot with kind "any" and begin "0", the same arguments RunNow uses.
            lines.push_back("@reboot " + Command(v, "any", 1, "0"));
            continue;
        default:
            // Trigger types not handled here produce no cron line; Save has already refused the
            // unsupported ones.
            continue;
        }
        lines.push_back(schedule + " " + Command(v, kind, n, begin));
    }
    // cron ends a command at an unescaped "%" and turns the rest into standard input.
    for (auto& line : lines) {
        std::string escaped;
        for (const char c : line) {
            // "50%" becomes "50\%", which CronShellCommand reads back as "50%".
            escaped += c == '%' ? std::string("\\%") : std::string(1, c);
        }
        line = escaped;
    }
    return lines;
}

void TCronScheduler::Refresh() {
    const std::time_t now = std::time(nullptr);
    // Rebuilt from the crontab on every call, so it only ever lists what cron holds.
    FTasks.clear();
    for (auto& block : FindBlocks(SplitLines(ReadCrontab()))) {
        TTaskInfo info;
        info.Values = std::move(block.Values);
        info.TriggerText = TriggerText(info.Values.Triggers);
        info.NextRunTime = NextRunTime(info.Values.Triggers, now);
        // The status starts from the task's run record; the checks below override it.
        ReadRunRecord(RecordFile(info.Values.Name), info);
        bool timeOnly = true;
        for (const auto& t : info.Values.Triggers) {
            timeOnly = timeOnly && t.Type != TTriggerType::AtSystemStart;
        }
        // A block whose trigger lines all failed to parse also lands here.
        if (info.Values.Triggers.empty()) {
            info.Status = tsNoValidTriggers;
        } else if (info.Status != tsRunning && timeOnly && info.NextRunTime == 0) {
            info.Status = tsNoMoreRuns;
        }
        FTasks.push_back(std::move(info));
    }
}

void TCronScheduler::Save(const TTaskValues& v) {
    CheckTaskValues(v);
    // This list writes only FUser's crontab; an empty account is saved as FUser below.
    if (!v.AccountName.empty() && v.AccountName != FUser) {
        throw ETaskScheduler(IsAdministrator()
                                 ? "The tasks of this list run as " + FUser + "; open the list of " +
                                       v.AccountName + " to place a task there."
                                 : std::string("Only root may place a task in another user's crontab."));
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
    }
    const std::vector<std::string> cronLines = CronLines(v);
    // Every check runs before the crontab is read, so a refused task never changes it.
    for (const auto& line : cronLines) {
        if (line.size() > MaxCronLine) {
            throw ETaskScheduler("The command line of the task is too long for cron; use shorter names.");
        }
    }

    std::vector<std::string> lines = SplitLines(ReadCrontab());
    const auto blocks = FindBlocks(lines);
    // Erased from the last block back, so the line indices of earlier blocks stay valid; every
    // block with this name is removed.
    for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
        if (b->Values.Name == v.Name) {
            lines.erase(lines.begin() + static_cast<long>(b->First),
                        lines.begin() + static_cast<long>(b->Last) + 1);
        }
    }
    const std::string id = TaskId(v.Name);
    lines.push_back(BeginMark + id);
    lines.push_back("# name=" + Escape(v.Name));
    lines.push_back("# program=" + Escape(v.Program));
    lines.push_back("# parameters=" + Escape(v.Parameters));
    lines.push_back("# workdir=" + Escape(v.WorkingDirectory));
    lines.push_back("# creator=" + Escape(v.Creator));
    lines.push_back("# account=" + Escape(v.AccountName.empty() ? FUser : v.AccountName));
    lines.push_back("# comment=" + Escape(v.Comment));
    for (const auto& t : v.Triggers) {
        lines.push_back("# trigger=" + Escape(TaskTriggerLine(t)));
    }
    lines.insert(lines.end(), cronLines.begin(), cronLines.end());
    lines.push_back(EndMark + id);

    // The runner is written before cron can fire the new lines.
    WriteRunner();
    WriteCrontab(Join(lines));
    Refresh();
}

void TCronScheduler::Delete(const std::string& name) {
    std::vector<std::string> lines = SplitLines(ReadCrontab());
    const auto blocks = FindBlocks(lines);
    bool found = false;
    // Same reverse erase as Save; when no block matches, nothing is written.
    for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
        if (b->Values.Name == name) {
            lines.erase(lines.begin() + static_cast<long>(b->First),
                        lines.begin() + static_cast<long>(b->Last) + 1);
            found = true;
        }
    }
    if (!found) {
        throw ETaskScheduler("There is no task \"" + name + "\".");
    }
    WriteCrontab(Join(lines));
    std::error_code ignored;
    // A missing record file is not an error.
    std::filesystem::remove(RecordFile(name), ignored);
    Refresh();
}

void TCronScheduler::RunNow(const std::string& name) {
    const auto task = Open(name);
    if (!task) {
        throw ETaskScheduler("There is no task \"" + name + "\".");
    }
    WriteRunner();
    std::string command = Command(task->Values, "any", 1, "0");
    if (FOtherUser) {
        // As root, runuser makes the task run under its own user's account, as cron would run it.
        command = "exec runuser -u " + ShellQuote(FUser) + " -- /bin/sh -c " + ShellQuote(command);
    }
    StartDetachedShell(command);
}

} // namespace kestrin
