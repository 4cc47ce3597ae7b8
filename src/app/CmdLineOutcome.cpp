/*
 * Keeps the outcome of the unattended run in two static flags, set by run steps through NoteRan
 * and NoteFailure, and maps them to exit status 0, 1 or 2. Whether that status is returned is
 * decided by the "exitcode" parameter, or failing that by the CmdLine section of config.ini.
 */
#include "app/CmdLineOutcome.h"

#include "app/Settings.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/TextConv.h"

#include <exception>

namespace kestrin {

namespace {

struct TNoted {
    bool Ran = false;
    bool Failed = false;
};

TNoted& Noted() {
    static TNoted noted;
    return noted;
}

/// Whether a parameter named "exitcode" is given (even with an empty value).
bool HasParam(const TParamList& params, std::string_view name) {
    for (const auto& param : params) {
        const auto eq = param.find('=');
        // The name is compared ASCII case-insensitively, so "ExitCode=1" counts; a bare "exitcode"
        // without '=' does not.
        if (eq != std::string::npos && SameTextAscii(std::string_view(param).substr(0, eq), name)) {
            return true;
        }
    }
    return false;
}

} // namespace

void TCmdLineOutcome::NoteRan() {
    Noted().Ran = true;
}

void TCmdLineOutcome::NoteFailure() {
    Noted().Failed = true;
}

int TCmdLineOutcome::Status() {
    if (!Noted().Failed) {
        return 0;
    }
    // Ran and failed gives 1; failed before anything ran, such as a bad logon, gives 2.
    return Noted().Ran ? 1 : 2;
}

void TCmdLineOutcome::Reset() {
    Noted() = {};
}

bool ExitStatusWanted(const TParamList& params) {
    // A given parameter overrides config.ini, even "exitcode=0" or "exitcode=" (which TextToBool
    // reads as false).
    if (HasParam(params, "exitcode")) {
        return TextToBool(ParamValue(params, "exitcode"), false);
    }
    try {
        const std::string path = ConfigIniPath();
        return FileExists(path) && TextToBool(TIniFile(path).ReadString("CmdLine", "ExitCode", ""), false);
    } catch (const std::exception&) {
        // Without a readable settings file the run keeps the exit code it always had.
        return false;
    }
}

int CmdLineExitCode(const TParamList& params) {
    // Without parameters config.ini is not read at all.
    if (params.empty() || !ExitStatusWanted(params)) {
        return 0;
    }
    return TCmdLineOutcome::Status();
}

} // namespace kestrin
