#pragma once
// Runs one saved session file for the command line.

#include <string>

namespace kestrin {

class TSessionObjectFactory;

/// Loads a session through the session object factory and runs every item of it, reporting to
/// the log file through the factory's command-line outputer.
class TConvertSessionCmdHandler {
public:
    /// The factory is borrowed.
    explicit TConvertSessionCmdHandler(TSessionObjectFactory& sessionFactory)
        : FSessionFactory(sessionFactory) {}

    /// Exceptions (a session that cannot be loaded, for one) go to the caller.
    void Execute(const std::string& sessionFileName, const std::string& logFileName);

private:
    TSessionObjectFactory& FSessionFactory;
};

} // namespace kestrin
