#pragma once
// Runs a program without a shell, feeding its standard input and collecting its output.

#include <string>
#include <vector>

namespace kestrin {

struct TProcessResult {
    /// Exit code; -1 when it did not exit normally or could not be started.
    int ExitCode = -1;
    std::string Output;
    std::string Errors;
};

/// Runs argv[0] (searched in PATH) with the arguments and waits for it.
TProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = {});

/// Starts `/bin/sh -c command` detached (its own session, no terminal, output discarded) and
/// does not wait for it.
void StartDetachedShell(const std::string& command);

} // namespace kestrin
