#pragma once
// Runs a session and reports through an outputer.

namespace kestrin {

class TTaskSession;
class TOutputer;

class TSessionExecutor {
public:
    virtual ~TSessionExecutor() = default;

    /// Set by the command-line handler.
    bool IsCmdLine = false;
    /// Items of the last run that failed or were converted only in part.
    int FailedItemCount = 0;

    /// The session is borrowed.
    virtual void SetSession(TTaskSession& session) { FSession = &session; }
    void SetOutputer(TOutputer& outputer) { FOutputer = &outputer; }
    /// True when the run ended normally; failures are reported through the outputer.
    virtual bool Execute() = 0;
    virtual void Stop() = 0;

protected:
    TTaskSession* FSession = nullptr;
    TOutputer* FOutputer = nullptr;
};

} // namespace kestrin
