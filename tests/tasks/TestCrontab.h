#pragma once
// The crontab the scheduler tests work on.

#include "tasks/ProcessRun.h"
#include "tasks/TaskScheduler.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrin::test {

/// As root: a throwaway system user whose home is a new folder under /tmp, both removed at the
/// end, so no real user's crontab is touched. Otherwise the current user's own crontab, saved at
/// the start and put back at the end, with `ownHome` as its home.
class TTestCrontab {
public:
    TTestCrontab(const std::string& userPrefix, const std::string& ownHome) {
        if (::geteuid() != 0) {
            User = CurrentUserName();
            Home = ownHome;
            FSaved = RunProcess({"crontab", "-l"});
            return;
        }
        User = userPrefix + std::to_string(::getpid());
        std::string dir = "/tmp/kestrin-" + userPrefix + ".XXXXXX";
        if (::mkdtemp(dir.data()) == nullptr) {
            throw std::runtime_error("no folder for the crontab's test user");
        }
        Home = dir;
        ::chmod(Home.c_str(), 0755);
        if (RunProcess({"useradd", "--system", "--no-create-home", "--home-dir", Home, "--shell",
                        "/usr/sbin/nologin", User})
                .ExitCode != 0) {
            std::filesystem::remove_all(Home);
            throw std::runtime_error("cannot add the crontab's test user " + User);
        }
    }
    ~TTestCrontab() {
        if (::geteuid() == 0) {
            RunProcess({"crontab", "-u", User, "-r"});
            RunProcess({"userdel", User});
            std::error_code ignored;
            std::filesystem::remove_all(Home, ignored);
        } else if (FSaved.ExitCode == 0) {
            RunProcess({"crontab", "-"}, FSaved.Output);
        } else {
            RunProcess({"crontab", "-r"});
        }
    }
    TTestCrontab(const TTestCrontab&) = delete;
    TTestCrontab& operator=(const TTestCrontab&) = delete;

    /// The `crontab` command line with `args`, for this crontab's user.
    std::vector<std::string> Command(std::vector<std::string> args = {}) const {
        args.insert(args.begin(), "crontab");
        if (::geteuid() == 0) {
            args.insert(args.begin() + 1, {"-u", User});
        }
        return args;
    }
    /// The user a scheduler is given for this crontab: empty for the current user's own.
    std::string SchedulerUser() const { return ::geteuid() == 0 ? User : ""; }

    std::string User;
    std::string Home;

private:
    TProcessResult FSaved;
};

} // namespace kestrin::test
