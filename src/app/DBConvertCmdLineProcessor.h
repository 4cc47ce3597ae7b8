#pragma once
// The unattended job of a command-line run: log on, then run a workspace, a session or an SQL
// script file.

#include "app/CmdLineProcessor.h"

#include <string>

namespace kestrin {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TSessionObjectFactory;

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
    void RunSession(const std::string& sessionFileName);
    void ExecuteSqlFile();

    TDBObjectFactory* FSourceDBFactory;
    TDBObjectFactory* FDestDBFactory;
    TDBConvertObjectFactory* FSourceConvertFactory;
    TDBConvertObjectFactory* FDestConvertFactory;
};

} // namespace kestrin
