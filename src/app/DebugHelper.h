#pragma once
// The debug memory log behind the log viewer and error reports, and the set of source files that
// have already been described in the log.

#include "app/Log.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

namespace kestrin {

class TDebugHelper {
public:
    static constexpr std::size_t DebugLogCapacity = 524288;

    /// Creates the debug memory appender (threshold Debug) and adds it to `Global`; called once at
    /// program start. Later calls do nothing.
    static void Initialize();
    /// Takes the appender off `Global` and frees it; called when the program ends.
    static void Finalize();

    static std::string GetDebugLog();
    /// Clears the debug log and the described-files set.
    static void ClearDebugLog();
    static void MarkDescribed(const std::string& fileName);
    static bool IsDescribed(const std::string& fileName);

private:
    struct TState {
        TMemoryLogAppender DebugLog{DebugLogCapacity};
        std::unordered_set<std::string> Described;
        std::mutex Lock;
    };
    static std::unique_ptr<TState>& State();
};

} // namespace kestrin
