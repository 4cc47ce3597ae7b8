#include "session/BatchOptions.h"

#include "pgaccess/LogonOption.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace kestrin {

namespace {

/// Permissions of a batch script: it holds no secret, and the scheduler runs it directly.
constexpr mode_t kBatchFileMode = 0755;

/// True when both names lead to one file: the same path once "." and ".." and links of the
/// existing part are resolved, or one existing file under two names (a hard link).
bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    const auto resolved = [](const std::string& name) {
        std::error_code ec;
        fs::path path = fs::weakly_canonical(fs::absolute(name, ec), ec);
        return ec ? fs::path(name).lexically_normal() : path;
    };
    if (resolved(a) == resolved(b)) {
        return true;
    }
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

} // namespace

bool TBatchOptions::Check() {
    if (SessionFile.empty()) {
        ErrorMsg = "Please enter sessoin file name.";
    } else if (LogFile.empty()) {
        ErrorMsg = "Please enter log file name.";
    } else if (BatchFile.empty()) {
        ErrorMsg = "Please enter batch file name.";
    } else if (SameFile(SessionFile, BatchFile)) {
        ErrorMsg = "The batch file must not be the session file: \"" + BatchFile + "\".";
    } else if (SameFile(SessionFile, LogFile)) {
        ErrorMsg = "The log file must not be the session file: \"" + LogFile + "\".";
    } else if (SameFile(LogFile, BatchFile)) {
        ErrorMsg = "The batch file must not be the log file: \"" + BatchFile + "\".";
    } else {
        return true;
    }
    return false;
}

std::string TBatchOptions::GetExeName() {
    return ProgramFilePath();
}

std::string TBatchOptions::GetBatchText() const {
    const auto quoted = [](const std::string& fileName) {
        return ShellDoubleQuoted(fileName, "The file name \"" + fileName + "\"");
    };
    return "#!/bin/sh\n" + quoted(GetExeName()) + "  " + Keyword + "=" + quoted(SessionFile) +
           " logfile=" + quoted(LogFile) + "\n";
}

bool TLogonBatchOptions::Check() {
    for (TLogonOption* option : {SourceLogonOption, DestLogonOption}) {
        if (option && !option->Check()) {
            ErrorMsg = option->ErrorMsg;
            return false;
        }
    }
    return TBatchOptions::Check();
}

void TLogonBatchOptions::SaveLogons() {
    // SaveToIni leaves the session file readable by its owner only: it now holds the scrambled
    // password, which anyone with the program could restore.
    if (SourceLogonOption) {
        SourceLogonOption->SaveToIni(SessionFile, "SourceDB");
    }
    if (DestLogonOption) {
        DestLogonOption->SaveToIni(SessionFile, "TargetDB");
    }
}

void TLogonBatchOptions::CreateBatchFile() {
    const std::string text = GetBatchText(); // refuses unusable names before anything is written
    SaveLogons();
    WriteFileAtomically(BatchFile, text, kBatchFileMode);
    // An older file replaced in place keeps its mode; the script must run whatever it was.
    if (::chmod(BatchFile.c_str(), kBatchFileMode) != 0) {
        throw std::runtime_error("Cannot make \"" + BatchFile + "\" executable. " + std::strerror(errno));
    }
}

std::string MaskPassword(std::string_view text) {
    static constexpr std::string_view kKey = "password=\"";
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t found = text.find(kKey, pos);
        if (found == std::string_view::npos) {
            out += text.substr(pos);
            return out;
        }
        out += text.substr(pos, found - pos);
        out += "password=\"******\"";
        // The value ends at the first double quote that no backslash escapes.
        std::size_t i = found + kKey.size();
        while (i < text.size() && text[i] != '"') {
            i += text[i] == '\\' ? 2 : 1;
        }
        pos = std::min(i + 1, text.size());
    }
}

} // namespace kestrin
