#pragma once
// Builds sessions, their executors and outputers by session kind.

#include <memory>
#include <string>

namespace kestrin {

class TTaskSession;
class TSessionExecutor;
class TOutputer;

class TSessionObjectFactory {
public:
    virtual ~TSessionObjectFactory() = default;

    /// True when the file's extension (case-sensitive) is a registered session extension.
    virtual bool IsSessionFile(const std::string& fileName) const = 0;
    /// Builds the session the file describes and loads every option group from it.
    virtual std::unique_ptr<TTaskSession> LoadSession(const std::string& fileName) = 0;
    virtual std::unique_ptr<TSessionExecutor> NewExecutor() = 0;
    /// The command-line outputer, writing to `logFileName`.
    virtual std::unique_ptr<TOutputer> NewOutputer(const std::string& sessionFileName,
                                                   const std::string& logFileName) = 0;
};

} // namespace kestrin
