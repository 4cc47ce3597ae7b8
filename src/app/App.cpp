/*
 * Implements the process-wide application object as a singleton kept in function-local statics.
 * While a constructor runs, a marker refuses a second object with EAbort; SetInstance publishes
 * the object and FreeInstance destroys it. Run logs the start line and then takes one of two
 * paths. With parameters it runs the command-line job, turning any escaping exception into a
 * standard-error line and a noted failure. Without them it runs the window, with a file error log
 * and an in-memory error log attached to the global logger for as long as RunGUI lasts.
 * AppException and ReportConvertErrors read and clear that memory log.
 */
#include "app/App.h"

#include "app/CmdLineOutcome.h"
#include "app/ErrorReport.h"
#include "app/Errors.h"
#include "app/UserFolders.h"
#include "platform/CommandLine.h"
#include "platform/Regional.h"
#include "platform/SystemInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace kestrin {

namespace {

// The owning slot of the published object, empty until SetInstance fills it and again after
// FreeInstance.
std::unique_ptr<TApp>& Singleton() {
    static std::unique_ptr<TApp> app;
    return app;
}

// Set while a constructor runs, so a second object is refused before the first is published.
TApp*& Constructing() {
    static TApp* app = nullptr;
    return app;
}

} // namespace

// Strips the folder part at the last '/', then erases the first ".exe" found anywhere in the rest:
// "/opt/a.exe.bak" gives "a.exe.bak", then find returns 1 and erase(1, 4) leaves "a.bak".
std::string ExeNameFromPath(std::string_view path) {
    std::string name(path);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    if (const auto ext = name.find(".exe"); ext != std::string::npos) {
        name.erase(ext, 4);
    }
    return name;
}

TApp::TApp() {
    // Refuses both a published object and a construction still in progress, so two objects built
    // before either is published cannot both succeed.
    if (Singleton() || Constructing()) {
        throw EAbort();
    }
    Constructing() = this;
    ExeName = ExeNameFromPath(ProgramFilePath());
}

TApp::~TApp() {
    // Only the object that set the marker clears it, so an unpublished object that is destroyed
    // lets a new one be built.
    if (Constructing() == this) {
        Constructing() = nullptr;
    }
}

TApp& TApp::Instance() {
    if (!Singleton()) {
        throw std::runtime_error("TApp not create.");
    }
    return *Singleton();
}

TApp* TApp::RawInstance() {
    return Singleton().get();
}

void TApp::SetInstance(std::unique_ptr<TApp> app) {
    // The marker is cleared before publishing; from then on the filled singleton slot is what
    // refuses further constructions.
    Constructing() = nullptr;
    Singleton() = std::move(app);
}

void TApp::FreeInstance() {
    Singleton().reset();
}

bool TApp::IsGUIMode() {
    return Singleton() && Singleton()->GUIMode;
}

bool TApp::IsCmdLineMode() const {
    // Any parameter counts, "--help" included, so such a process never opens the window.
    return ParamCount() > 0;
}

bool TApp::RunCmdLine() {
    return false;
}

void TApp::Run() {
    Global().Debug("Start " + ExeName);
    if (IsCmdLineMode()) {
        try {
            // The result of RunCmdLine is not used here; the base version returns false and does
            // nothing.
            RunCmdLine();
        } catch (const std::exception& e) {
            // What escapes the run could not reach its log file; standard error is what is left.
            Global().Debug(e.what());
            std::fprintf(stderr, "%s\n", e.what());
            TCmdLineOutcome::NoteFailure();
        }
        return;
    }
    CheckUpdate();
    // Set only after CheckUpdate, so IsGUIMode is still false while the update check runs.
    GUIMode = true;
    // The open below adds O_CREAT and O_APPEND without O_TRUNC, so an existing log keeps its
    // lines; the descriptor is closed at once because the appender is given only the file name.
    const std::string errorLogName = GetUserDataFolder(ExeName) + "exception.log";
    // The error log must be writable before the window opens: an error that cannot be logged from
    // inside the message loop would end the program there.
    if (const int fd = ::open(errorLogName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        fd >= 0) {
        ::close(fd);
    } else {
        throw std::runtime_error("Cannot create \"" + errorLogName + "\": " + std::strerror(errno));
    }
    FErrorLog = std::make_unique<TFileLogAppender>(errorLogName);
    FErrorLog->Level = TLogLevel::Error;
    FErrorMemoryLog = std::make_unique<TMemoryLogAppender>(1024);
    FErrorMemoryLog->Level = TLogLevel::Error;
    {
        // Both appenders are attached only for this scope, so they are detached from the global
        // logger before the resets below destroy them.
        const TScopedAppender errorLog(Global(), *FErrorLog);
        const TScopedAppender errorMemory(Global(), *FErrorMemoryLog);
        RunGUI();
    }
    FErrorMemoryLog.reset();
    FErrorLog.reset();
}

void TApp::GetSystemInfo(std::string& text) {
    // The three parts are joined by CR LF, whatever the platform.
    const auto regional = TRegionalSettings::FromEnvironment();
    text = OperatingSystemDescription() + "\r\n" + "System Language: " + regional.LanguageName + "\r\n" +
           "System Decimal Separator: " + regional.DecimalSeparator;
}

void TApp::AppException(const std::string& message) {
    Global().Error(message);
    if (GUIMode) {
        ShowErrorReport(message);
    }
    // Clearing after the report keeps ReportConvertErrors from reporting the same error a second
    // time.
    if (FErrorMemoryLog) {
        FErrorMemoryLog->Clear();
    }
}

void TApp::ReportConvertErrors() {
    // Outside the window run the memory log is null and nothing is shown; inside it, only text
    // logged since the last clear triggers the report.
    if (FErrorMemoryLog && !FErrorMemoryLog->GetText().empty()) {
        ShowErrorReport("Convert Has Exception.");
        FErrorMemoryLog->Clear();
    }
}

} // namespace kestrin
