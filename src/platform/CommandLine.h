#pragma once
// The process's command-line parameters, kept once at program start.

#include <string>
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

} // namespace kestrin
