/*
 * Keeps the program path and the parameters after it in one function-local static. SetCommandLine
 * or SetCommandLineParams fill it, and ParamCount and ParamStr read it. ProgramFilePath prefers
 * the running executable's path from /proc and falls back to the stored one.
 */
#include "platform/CommandLine.h"

#include <climits>
#include <stdexcept>
#include <unistd.h>

namespace kestrin {

namespace {

struct TCommandLine {
    std::string Program;
    std::vector<std::string> Params;
};

TCommandLine& Stored() {
    static TCommandLine commandLine;
    return commandLine;
}

} // namespace

void SetCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> params;
    // argv[0] is stored apart as the program path, so Params[0] is the first real parameter.
    for (int i = 1; i < argc; ++i) {
        params.emplace_back(argv[i]);
    }
    SetCommandLineParams(argc > 0 ? argv[0] : "", std::move(params));
}

void SetCommandLineParams(std::string programPath, std::vector<std::string> params) {
    Stored().Program = std::move(programPath);
    Stored().Params = std::move(params);
}

int ParamCount() {
    return static_cast<int>(Stored().Params.size());
}

std::string ParamStr(int index) {
    if (index == 0) {
        return ProgramFilePath();
    }
    // ParamStr(1) maps to Params[0]; with two parameters, index 3 or any negative index returns an
    // empty string.
    if (index < 0 || index > ParamCount()) {
        return {};
    }
    return Stored().Params[static_cast<std::size_t>(index - 1)];
}

std::string ProgramFilePath() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, hence the byte kept free and the length taken from n. On
    // failure the stored argv[0] is returned instead.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        return std::string(buffer, static_cast<std::size_t>(n));
    }
    return Stored().Program;
}

std::string ShellDoubleQuoted(std::string_view value, std::string_view what) {
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        throw std::invalid_argument(std::string(what) +
                                    " contains a line break and cannot be written into a command line.");
    }
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted += '"';
    for (const char c : value) {
        if (c == '\\' || c == '"' || c == '$' || c == '`') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace kestrin
