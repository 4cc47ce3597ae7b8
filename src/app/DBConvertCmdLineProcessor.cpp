#include "app/DBConvertCmdLineProcessor.h"

#include "app/CmdLineOutcome.h"
#include "app/ConvertSessionCmdHandler.h"
#include "app/MyIniFile.h"
#include "app/UserFolders.h"
#include "pgaccess/DBLogon.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PgConnection.h"
#include "pgaccess/UniSqlExecutor.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/TextConv.h"
#include "session/SessionObjectFactory.h"
#include "session/TaskSession.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

namespace kestrin {

namespace {

/// The lines of a text file as a list reader splits them: at LF, CR LF or CR; a line end at the
/// very end adds no empty line.
std::vector<std::string> ReadLines(const std::string& fileName) {
    const std::string text = ReadTextFile(fileName);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
    return lines;
}

} // namespace

TDBConvertCmdLineProcessor::TDBConvertCmdLineProcessor(TDBObjectFactory* sourceDBFactory,
                                                       TDBObjectFactory* destDBFactory,
                                                       TDBConvertObjectFactory* sourceConvertFactory,
                                                       TDBConvertObjectFactory* destConvertFactory,
                                                       TSessionObjectFactory* sessionFactory)
    : TCmdLineProcessor(sessionFactory), FSourceDBFactory(sourceDBFactory), FDestDBFactory(destDBFactory),
      FSourceConvertFactory(sourceConvertFactory), FDestConvertFactory(destConvertFactory) {
    // The server's notices belong in the run's log file, not on standard error where a scheduler
    // would mail them.
    SetPgNoticeLogger(&CmdLineLogger);
}

TDBConvertCmdLineProcessor::~TDBConvertCmdLineProcessor() {
    SetPgNoticeLogger(nullptr);
}

bool TDBConvertCmdLineProcessor::ProcessCommand() {
    SessionFileName = GetParam("session");
    if (!Logon()) {
        TCmdLineOutcome::NoteFailure();
        return false;
    }
    WorkspaceFileName = GetParam("workspace");
    if (!WorkspaceFileName.empty()) {
        RunWorkspace();
    } else if (!SessionFileName.empty()) {
        RunSession(SessionFileName);
    } else {
        // No session to hold the log file for: what waited goes there now.
        ReleaseLogFile();
        static constexpr std::pair<std::string_view, std::string_view> kSqlParams[] = {
            {"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
        for (const auto& [name, target] : kSqlParams) {
            SqlFileName = GetParam(name);
            if (!SqlFileName.empty()) {
                SqlTarget = target;
                ExecuteSqlFile();
                break;
            }
        }
    }
    return true;
}

bool TDBConvertCmdLineProcessor::HasLogonParams() const {
    for (const auto& param : Params) {
        // A word without "=" names no parameter: it has an empty name.
        const std::size_t eq = param.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string name = AsciiLower(param.substr(0, eq));
        if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool TDBConvertCmdLineProcessor::SessionHasSection(const std::string& section) const {
    if (SessionFileName.empty()) {
        return false;
    }
    const TIniFile ini(SessionFileName);
    for (const auto& name : ini.ReadSections()) {
        if (SameTextAscii(name, section)) {
            return true;
        }
    }
    return false;
}

bool TDBConvertCmdLineProcessor::Logon() {
    bool result = false;
    if (!FSourceDBFactory && !FDestDBFactory) {
        return true;
    }
    try {
        const bool byParams = HasLogonParams();
        if (FSourceDBFactory) {
            TDBLogon& logon = *FSourceDBFactory->GetDBLogon();
            if (byParams) {
                result = logon.LogonByCmd(Params);
            } else if (SessionHasSection("SourceDB")) {
                result = logon.LogonByIni(SessionFileName, "SourceDB");
            } else if (FDestDBFactory == FSourceDBFactory && SessionHasSection("TargetDB")) {
                result = logon.LogonByIni(SessionFileName, "TargetDB");
            } else {
                CmdLineLogger.Error("Can not logon Source DB, no cmd params, no ini values.");
                result = false;
            }
            if (!result) {
                return false;
            }
        }
        if (FDestDBFactory == FSourceDBFactory) {
            return result;
        }
        if (FDestDBFactory) {
            TDBLogon& logon = *FDestDBFactory->GetDBLogon();
            if (byParams) {
                result = logon.LogonByCmd(Params);
            } else if (SessionHasSection("TargetDB")) {
                result = logon.LogonByIni(SessionFileName, "TargetDB");
            } else {
                CmdLineLogger.Error("Can not logon Target DB, no cmd params, no ini values.");
                result = false;
            }
        }
    } catch (const std::exception& e) {
        CmdLineLogger.Error(e.what());
    }
    return result;
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
    if (!FileExists(WorkspaceFileName)) {
        CmdLineLogger.Error("workspace file: " + WorkspaceFileName + " not exists.");
        TCmdLineOutcome::NoteFailure();
        return;
    }
    // Nothing is written to the log file before the session run first has shown it is no data
    // file of its own.
    HoldLogFile();
    CmdLineLogger.Info(WorkspaceFileName);
    try {
        for (const auto& line : ReadLines(WorkspaceFileName)) {
            // With the log file refused nothing more runs: a run must leave a record.
            if (!RunSession(line)) {
                return;
            }
        }
    } catch (...) {
        ReleaseLogFile();
        throw;
    }
    ReleaseLogFile();
}

bool TDBConvertCmdLineProcessor::RunSession(const std::string& sessionFileName) {
    if (!FileExists(sessionFileName)) {
        CmdLineLogger.Error("session file: " + sessionFileName + " not exists.");
        TCmdLineOutcome::NoteFailure();
        return true;
    }
    if (!FSessionFactory || !FSessionFactory->IsSessionFile(sessionFileName)) {
        CmdLineLogger.Info(sessionFileName);
        CmdLineLogger.Error("invalid session file: " + sessionFileName);
        TCmdLineOutcome::NoteFailure();
        return true;
    }
    TConvertSessionCmdHandler handler(*FSessionFactory);
    handler.Console = Console();
    // The log file may be one of the session's data files, which in general only the loaded
    // session can tell: what loading logs waits until the file is known to be a log file. A
    // session that downloads its source while loading is told apart from its file beforehand, so
    // that the download is logged as it happens, and a download that hangs leaves its record.
    std::unique_ptr<TTaskSession> session;
    HoldLogFile();
    const std::size_t before = HeldLineCount();
    bool released = false;
    if (const std::string target = DownloadTarget(sessionFileName); !target.empty()) {
        if (NamesFile(LogFileName, target)) {
            RefuseLogFile();
            TCmdLineOutcome::NoteFailure();
            return false;
        }
        ReleaseLogFile(before, sessionFileName);
        released = true;
    }
    try {
        session = handler.Load(sessionFileName);
    } catch (...) {
        if (!released) {
            ReleaseLogFile(before, sessionFileName);
        }
        throw;
    }
    // A folder session's own log file among its data is left out of its items.
    if (session) {
        session->SkipOwnFile(LogFileName);
    }
    if (session && !LogFileName.empty() && session->IsItemSourceFile(LogFileName)) {
        RefuseLogFile();
        TCmdLineOutcome::NoteFailure();
        return false;
    }
    if (!released) {
        ReleaseLogFile(before, sessionFileName);
    }
    TCmdLineOutcome::NoteRan();
    if (!handler.Execute(session.get(), sessionFileName, LogFileName)) {
        TCmdLineOutcome::NoteFailure();
    }
    return true;
}

std::string TDBConvertCmdLineProcessor::DownloadTarget(const std::string& sessionFileName) {
    try {
        // The session's own section ("Load" as a rule) is the one that names a web address.
        const TMyIniFile ini(sessionFileName);
        for (const auto& section : ini.ReadSections()) {
            if (ini.ReadString(section, "SourceUrl", "").empty()) {
                continue;
            }
            const std::string file = ini.ReadString(section, "SourceFile", "");
            return file.empty() ? ini.ReadString(section, "DataFile", "") : file;
        }
        return {};
    } catch (const std::exception&) {
        return {}; // loading the session tells what is wrong with the file
    }
}

bool TDBConvertCmdLineProcessor::NamesFile(const std::string& name, const std::string& file) {
    std::error_code error;
    return !name.empty() && (name == file || (std::filesystem::equivalent(name, file, error) && !error));
}

void TDBConvertCmdLineProcessor::RefuseLogFile() {
    // The data file is left exactly as it is: the refusal goes everywhere but there.
    const std::string logFile = LogFileName;
    DetachLogFile();
    const std::string message = "Log File can not set to Source Data File.";
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    Global().Error(message);
    AppendToUserErrorLog("[error]\t" + message + " " + logFile);
}

void TDBConvertCmdLineProcessor::ExecuteSqlFile() {
    TDBObjectFactory* factory = nullptr;
    if (SqlTarget == "source") {
        factory = FSourceDBFactory;
    } else if (SqlTarget == "dest") {
        factory = FDestDBFactory;
    } else if (SqlTarget == "check") {
        factory = FSourceDBFactory ? FSourceDBFactory : FDestDBFactory;
    }
    if (!factory) {
        CmdLineLogger.Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
        TCmdLineOutcome::NoteFailure();
        return;
    }
    CmdLineLogger.Info("start execute sql.");
    TCmdLineOutcome::NoteRan();
    try {
        const auto executor = TDBObjectFactory::CreateSqlExecutor(factory->GetConnection());
        const std::string script = ReadTextFile(SqlFileName);
        CmdLineLogger.Info(script);
        executor->ExecuteSql(script);
    } catch (const std::exception& e) {
        CmdLineLogger.Error(std::string("exception: ") + e.what());
        TCmdLineOutcome::NoteFailure();
    }
    CmdLineLogger.Info("end execute sql.");
}

} // namespace kestrin
