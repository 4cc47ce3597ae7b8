#pragma once
// Scheduled tasks kept in a user's crontab. Each task is one marked block: comment lines carry
// its values (so they read back exactly), then one crontab line per trigger. Lines outside our
// blocks are the user's own and are written back as they were.
//
// Every line runs the task through a small runner script in the data folder. The runner
// records each run (start, end, exit status) and, for what cron cannot say exactly (every n
// days or weeks, the n-th or last weekday of a month, a date of one year), decides whether
// today is a day to run.

#include "tasks/TaskScheduler.h"

namespace kestrin {

struct TCronOptions {
    /// Whose crontab: empty for the user running this program (another user needs root).
    std::string User;
    /// Where the runner and the run records live; empty for the user's data folder.
    std::string DataFolder;
};

class TCronScheduler : public TTaskScheduler {
public:
    explicit TCronScheduler(TCronOptions options = {});

    std::string BackendName() const override { return "cron"; }
    std::string UserName() const override { return FUser; }
    void Refresh() override;
    std::string TriggerUnsupportedReason(TTriggerType type) const override;
    void Save(const TTaskValues& values) override;
    void Delete(const std::string& name) override;
    void RunNow(const std::string& name) override;

    /// The crontab as it stands ("" when the user has none).
    std::string ReadCrontab() const;
    /// The crontab lines (schedule and command) of a task's triggers.
    std::vector<std::string> CronLines(const TTaskValues& values) const;
    const std::string& DataFolder() const { return FDataFolder; }
    std::string RunnerScript() const { return FDataFolder + "task-run.sh"; }
    std::string RecordFile(const std::string& taskName) const;

private:
    std::string FUser;
    bool FOtherUser = false;
    std::string FDataFolder;

    std::vector<std::string> CrontabArgs() const;
    void WriteCrontab(const std::string& text) const;
    void WriteRunner() const;
    std::string Command(const TTaskValues& values, const std::string& kind, int n,
                        const std::string& begin) const;
};

/// What cron hands to `/bin/sh -c` for the command field of a crontab line: the text up to the
/// first unescaped "%", with each "\%" read as "%".
std::string CronShellCommand(const std::string& commandField);
/// The command field of a crontab line: what follows the five time fields or the "@" word.
std::string CronCommandField(const std::string& line);

} // namespace kestrin
