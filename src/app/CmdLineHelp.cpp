/*
 * Supplies the command line's own description: the usage text, and the version line built from
 * KESTRIN_VERSION. It also scans the parameters for the help and version flags, which are answered
 * on standard output before anything else runs. UnknownParams picks out the words that have no '='
 * or have nothing before it, and UnknownParamMessage phrases the standard-error line for each.
 * ProgramParams collects the process parameters that follow the program path.
 */
#include "app/CmdLineHelp.h"

#include "platform/CommandLine.h"

#include <cstdio>
#include <string_view>

#ifndef KESTRIN_VERSION
// Without a definition from the build, VersionText gives "kestrin unknown".
#define KESTRIN_VERSION "unknown"
#endif

namespace kestrin {

namespace {

// A raw literal, so the backslash in the second example is kept as written; the text ends in a
// newline.
constexpr std::string_view kUsage = R"(Usage: kestrin [name=value ...]
       kestrin --help | --version

Kestrin loads delimited text files (CSV, TSV, ...) into PostgreSQL tables.
Without parameters it opens its window. With parameters it runs without a
window: it logs on, runs one action, and ends. Values with blanks go in
quotes: session="/data/night load.ldr".

Actions (only the first one given runs):
  workspace=FILE    run every session file listed in FILE, one per line
  session=FILE      run a saved session: .ldr (one file into one table) or
                    .ldm (the files of a folder into one table)
  dest_sql=FILE     run the SQL script FILE on the database (sql=FILE too)

Logon (without these the session file's [TargetDB] section is used; a
workspace run must carry them):
  server=HOST  port=PORT  database=NAME  username=USER  password=SECRET
  unicode=1    (each may also be written postgres_server=, postgres_port=, ...)
  Any parameter whose name contains "server" or "database" counts as logon.
  password= can be read by other local users in the process list: prefer
  the session's [TargetDB] section or PGPASSWORD in the environment.

Output:
  logfile=FILE      append the run's log to FILE. Without it no log is kept
                    on disk, and the error lines and each session's summary
                    go to standard error.
  progress=1        a progress line on standard error (records, percent,
                    rows per second, elapsed and remaining time), even when
                    standard error is no terminal or a log file is given;
                    progress=0 never shows it. By default it is shown when
                    standard error is a terminal and no logfile= is given.
  exitcode=1        exit with the outcome (below) instead of always 0; also
                    "ExitCode=1" in the [CmdLine] section of config.ini.

Files:
  Rows the database refuses go to a bad-row file beside the source file: its
  name without extension + "_bad.txt" (+ "_bad.csv" for a .txt source).
  The settings are in $XDG_DATA_HOME/Kestrin/config.ini (default
  ~/.local/share/Kestrin/config.ini).

Exit status:
  Without exitcode=1 the exit status is 0 whatever happened: the log file
  (or standard error) tells what failed. With exitcode=1:
  0  every item succeeded
  1  an item (a file of a session, a session of a workspace, an SQL script)
     failed or had rows refused
  2  nothing could run: bad parameters (a parameter that is not name=value
     stops the run), the logon failed, the session or workspace file was not
     found or could not be loaded, or the log file cannot be written

Examples:
  kestrin session=/data/orders.ldr logfile=/var/log/kestrin/orders.log
  kestrin server=db.example.com database=sales username=loader \
          workspace=/data/nightly.txt exitcode=1
)";

bool IsHelpFlag(const std::string& param) {
    // Compared exactly, so "--HELP" or "-help" is not a flag.
    return param == "--help" || param == "-h";
}

bool IsVersionFlag(const std::string& param) {
    return param == "--version";
}

} // namespace

TParamList ProgramParams() {
    TParamList params;
    // Indices run from 1 to ParamCount, since index 0 is the program path.
    for (int i = 1; i <= ParamCount(); ++i) {
        params.push_back(ParamStr(i));
    }
    return params;
}

std::string UsageText() {
    return std::string(kUsage);
}

std::string VersionText() {
    return std::string("kestrin ") + KESTRIN_VERSION;
}

std::optional<int> AnswerInfoRequest(const TParamList& params) {
    // Parameters are scanned in order and the first flag wins: "--version --help" prints only the
    // version.
    for (const auto& param : params) {
        if (IsHelpFlag(param) || IsVersionFlag(param)) {
            // The usage text already ends in a newline; the version line needs one added.
            const std::string text = IsHelpFlag(param) ? UsageText() : VersionText() + "\n";
            std::fputs(text.c_str(), stdout);
            // Flushed so the text is out before the caller ends the process with the returned
            // code.
            std::fflush(stdout);
            return 0;
        }
    }
    return std::nullopt;
}

std::vector<std::string> UnknownParams(const TParamList& params) {
    std::vector<std::string> unknown;
    for (const auto& param : params) {
        const auto eq = param.find('=');
        // "session" (no '=') and "=a.ldr" (eq is 0, an empty name) are both listed.
        if (eq == std::string::npos || eq == 0) {
            unknown.push_back(param);
        }
    }
    return unknown;
}

std::string UnknownParamMessage(const std::string& param) {
    // For "foo" the line reads: kestrin: unknown parameter "foo": parameters are written
    // name=value (kestrin --help lists them).
    return "kestrin: unknown parameter \"" + param +
           "\": parameters are written name=value (kestrin --help lists them)";
}

} // namespace kestrin
