#pragma once
// The process's command-line parameters, kept once at program start.

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

/// Stores the parameters of main(); argv[0] is the program path.
void SetCommandLine(int argc, const char* const* argv);
/// Replaces the parameters (argv[0] excluded), for runs that are not started from main().
void SetCommandLineParams(std::string programPath, std::vector<std::string> params);

/// Number of parameters after the program path.
int ParamCount();
/// Parameter `index`, 0 being the program path; empty when out of range.
std::string ParamStr(int index);

/// Full path of the running program file.
std::string ProgramFilePath();

/// `value` in double quotes as a POSIX shell reads it back unchanged: \, ", $ and ` get a
/// backslash. A command line cannot carry a line break: one throws std::invalid_argument with
/// `what` + " contains a line break and cannot be written into a command line." (`what` names the
/// value without showing it, which may be a password).
std::string ShellDoubleQuoted(std::string_view value, std::string_view what);

} // namespace kestrin
