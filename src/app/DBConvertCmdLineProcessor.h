#pragma once
// The unattended job of a command-line run: log on, then run a workspace, a session or an SQL
// script file.

#include "app/CmdLineProcessor.h"

#include <string>

namespace kestrin {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TSessionObjectFactory;
class TTaskSession;

/// Logs on from the logon parameters or from the session file's logon sections, then runs
/// exactly one action: "workspace", else "session", else the first of "source_sql", "dest_sql",
/// "sql". Every outcome is written to the log file only.
class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
    /// The factories are borrowed from the application object.
    TDBConvertCmdLineProcessor(TDBObjectFactory* sourceDBFactory, TDBObjectFactory* destDBFactory,
                               TDBConvertObjectFactory* sourceConvertFactory,
                               TDBConvertObjectFactory* destConvertFactory,
                               TSessionObjectFactory* sessionFactory);
    ~TDBConvertCmdLineProcessor() override;

    std::string WorkspaceFileName;
    std::string SessionFileName;
    std::string SqlFileName;
    /// The database an SQL file runs on: "source", "dest" or "check" (source, else destination).
    std::string SqlTarget;

protected:
    /// The logon's result; what the action does afterwards does not change it.
    bool ProcessCommand() override;

private:
    bool Logon();
    /// True when the name of any parameter contains "database" or "server".
    bool HasLogonParams() const;
    bool SessionHasSection(const std::string& section) const;
    void RunWorkspace();
    /// False when the session was refused because the log file is one of its data files.
    bool RunSession(const std::string& sessionFileName);
    /// The file a session downloads its source into while it loads, from the session file
    /// itself; empty when it downloads nothing.
    static std::string DownloadTarget(const std::string& sessionFileName);
    /// True when `name` is `file` as written or leads to the same existing file.
    static bool NamesFile(const std::string& name, const std::string& file);
    /// The log file is a data file of the session: stops logging to it and tells why on standard
    /// error, the global log and the user's error log in the data folder.
    void RefuseLogFile();
    void ExecuteSqlFile();

    TDBObjectFactory* FSourceDBFactory;
    TDBObjectFactory* FDestDBFactory;
    TDBConvertObjectFactory* FSourceConvertFactory;
    TDBConvertObjectFactory* FDestConvertFactory;
};

} // namespace kestrin
