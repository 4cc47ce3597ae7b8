#pragma once
// The exit status a scheduler can ask for: what the unattended run did, in one number.

#include "pgaccess/LogonOption.h"

namespace kestrin {

/// What the unattended run of this process did. The steps of the run note it as they go; the
/// program entry turns it into the exit code when the run asked for one.
class TCmdLineOutcome {
public:
    /// An action ran: a session was executed or an SQL script was sent.
    static void NoteRan();
    /// Something failed: the logon, a parameter, a file, a session, an item, a script.
    static void NoteFailure();
    /// 0 when nothing failed; 1 when something failed but an action ran; 2 when something failed
    /// and nothing ran.
    static int Status();
    /// Forgets what was noted (for runs inside one process).
    static void Reset();
};

/// Whether the run answers with its outcome: the "exitcode" parameter when given (1 or 0),
/// else "ExitCode" in the "CmdLine" section of config.ini; off when neither says so.
bool ExitStatusWanted(const TParamList& params);

/// The exit code of a process whose parameters are `params`: the outcome when it is wanted,
/// else 0, as it always was. Without parameters (the window run) it is 0.
int CmdLineExitCode(const TParamList& params);

} // namespace kestrin
