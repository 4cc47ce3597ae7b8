#pragma once
// Runs one saved session file for the command line.

#include <memory>
#include <string>

namespace kestrin {

class TCmdLineConsole;
class TSessionObjectFactory;
class TTaskSession;

/// Loads a session through the session object factory and runs every item of it, reporting to
/// the log file through the factory's command-line outputer.
class TConvertSessionCmdHandler {
public:
    /// The factory is borrowed.
    explicit TConvertSessionCmdHandler(TSessionObjectFactory& sessionFactory)
        : FSessionFactory(sessionFactory) {}

    /// The session of the file; exceptions (a session that cannot be loaded, for one) go to the
    /// caller. Null when the factory has no session class for the file.
    std::unique_ptr<TTaskSession> Load(const std::string& sessionFileName);
    /// Runs a session `Load` gave; a null session raises. True when every item succeeded.
    bool Execute(TTaskSession* session, const std::string& sessionFileName, const std::string& logFileName);

    /// What standard error shows of the run (borrowed; null for nothing).
    TCmdLineConsole* Console = nullptr;

private:
    TSessionObjectFactory& FSessionFactory;
};

} // namespace kestrin
