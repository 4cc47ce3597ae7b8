#pragma once
// Scheduled tasks as systemd user units. A task is one service that runs it (Run now, and at
// logon when the service is wanted by the user's default target) and, per time or start-up
// trigger, a timer with its own service. The task's values are kept as X-Kestrin- keys of the
// task's service, which systemd ignores, so they read back exactly; every unit of ours carries
// such a key, so the list, edit and delete never touch a unit of anyone else.
//
// The services run the task through the same runner script as the cron backend: it records each
// run and decides, for what a calendar expression cannot say (every n days or weeks, the begin
// date), whether today is a day to run.

#include "tasks/TaskScheduler.h"

namespace kestrin {

struct TSystemdOptions {
    /// Where the unit files live; empty for the user's systemd user folder
    /// ($XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user).
    std::string UnitFolder;
    /// Where the runner and the run records live; empty for the user's data folder.
    std::string DataFolder;
    /// Whether to tell the user's manager about changes, start units through it and read the
    /// next run times from it (when it answers). Off for unit folders the manager does not read.
    bool UseManager = true;
};

class TSystemdScheduler : public TTaskScheduler {
public:
    explicit TSystemdScheduler(TSystemdOptions options = {});

    std::string BackendName() const override { return "systemd"; }
    std::string UserName() const override { return FUser; }
    void Refresh() override;
    std::string TriggerUnsupportedReason(TTriggerType type) const override;
    void Save(const TTaskValues& values) override;
    void Delete(const std::string& name) override;
    void RunNow(const std::string& name) override;

    const std::string& UnitFolder() const { return FUnitFolder; }
    const std::string& DataFolder() const { return FDataFolder; }
    std::string RunnerScript() const { return FDataFolder + "task-run.sh"; }
    std::string RecordFile(const std::string& taskName) const;
    /// The unit name of a task without its suffix: "kestrin-task-" and the escaped task name, or
    /// a hash of the name when the escaped name would make the unit name too long.
    static std::string UnitBase(const std::string& taskName);
    /// The unit files of a task: file name and text, the task's service first.
    std::vector<std::pair<std::string, std::string>> UnitFiles(const TTaskValues& values) const;
    /// Whether the manager is used and answers.
    bool ManagerAnswers() const { return FManager; }

private:
    std::string FUser;
    std::string FUnitFolder;
    std::string FDataFolder;
    bool FManager = false;

    std::string ExecStart(const TTaskValues& values, const std::string& kind, int n,
                          const std::string& begin) const;
    /// Unit file names (in the unit folder) that belong to the task of that name.
    std::vector<std::string> UnitsOf(const std::string& taskName) const;
    void RemoveUnits(const std::vector<std::string>& units) const;
    void Systemctl(std::vector<std::string> args, bool mustWork) const;
};

/// A string escaped as `systemd-escape` escapes it for a unit name: "/" becomes "-", every byte
/// but ASCII letters, digits, ":", "_" and "." (and a leading ".") becomes "\xNN".
std::string SystemdEscape(const std::string& text);
/// `value` as one word of a unit's command line: in double quotes, with "\" and "\"" escaped and
/// "%" and "$" doubled so that neither specifiers nor variables are expanded.
std::string SystemdQuote(const std::string& value);
/// The calendar expression of a time trigger (OnCalendar=); empty for other triggers.
std::string SystemdCalendar(const TTaskTrigger& trigger);
/// Whether `systemctl --user` reaches a running user manager.
bool SystemdUserManagerAnswers();

} // namespace kestrin
