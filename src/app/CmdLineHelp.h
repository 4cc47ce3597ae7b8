#pragma once
// What the program says about its own command line: the usage text, the version, and the
// parameters it cannot read.

#include "pgaccess/LogonOption.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrin {

/// The parameters of the process (the program path excluded), as the unattended run reads them.
TParamList ProgramParams();

/// The text of "kestrin --help": the parameters, where logs and bad-row files go, the exit status
/// and two examples.
std::string UsageText();
/// "kestrin " + the version.
std::string VersionText();

/// Answers "--help", "-h" and "--version" when one of them is among `params` (the first one
/// wins): its text goes to standard output and the exit code 0 is returned; nothing else runs.
/// Without any of them: nullopt.
std::optional<int> AnswerInfoRequest(const TParamList& params);

/// The parameters that are not name=value with a name, in their order (the flags above
/// excepted): "session a.ldr", "--hlep" or "session = a.ldr" all name nothing.
std::vector<std::string> UnknownParams(const TParamList& params);
/// The standard-error line that reports one of them.
std::string UnknownParamMessage(const std::string& param);

} // namespace kestrin
