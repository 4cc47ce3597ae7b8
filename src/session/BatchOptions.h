#pragma once
// The options of a batch file: a small shell script that runs one session file unattended
// through the command line and appends to a log file.

#include <string>
#include <string_view>

namespace kestrin {

class TLogonOption;

/// The three file names of a batch file and the parameter name that carries the session.
class TBatchOptions {
public:
    virtual ~TBatchOptions() = default;

    /// The parameter name that carries the session file.
    std::string Keyword = "session";
    std::string SessionFile;
    std::string LogFile;
    std::string BatchFile;
    /// Set by Check when it fails.
    std::string ErrorMsg;

    /// False, with the reason in ErrorMsg, when a file name is missing or two of the three name
    /// the same file (writing the script or the log would destroy the session).
    virtual bool Check();
    virtual void CreateBatchFile() = 0;

    /// The full path of the running program.
    static std::string GetExeName();
    /// The script: "#!/bin/sh", then the quoted program path, two blanks, Keyword="session file",
    /// one blank, logfile="log file". Throws std::invalid_argument for a name with a line break.
    std::string GetBatchText() const;
};

/// A batch file whose session file carries the database logons the command line logs on with.
class TLogonBatchOptions : public TBatchOptions {
public:
    /// Borrowed; null when the program has no database on that side.
    TLogonOption* SourceLogonOption = nullptr;
    TLogonOption* DestLogonOption = nullptr;

    /// The logon options' own checks first, then the file names.
    bool Check() override;
    /// Writes the logon sections ("SourceDB", "TargetDB") into the session file, which becomes
    /// private to the user, then writes the script (executable, no password in it).
    void CreateBatchFile() override;

private:
    void SaveLogons();
};

/// The text with the value of a password="..." parameter shown as six asterisks.
std::string MaskPassword(std::string_view text);

} // namespace kestrin
