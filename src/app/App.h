#pragma once
// The application object, base level: run-mode choice, the start line, and the error log of the
// window run. One application object exists per process.

#include "app/Log.h"

#include <memory>
#include <string>
#include <string_view>

namespace kestrin {

/// The program's name from its path: the file name with the first ".exe" removed (letter case
/// counts, so "KESTRIN.EXE" stays as it is).
std::string ExeNameFromPath(std::string_view path);

class TApp {
public:
    virtual ~TApp();
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;

    /// The application object; throws "TApp not create." when there is none.
    static TApp& Instance();
    /// True when the application object exists and runs the window.
    static bool IsGUIMode();

    /// False until the window run starts.
    bool GUIMode = false;
    /// The program's file name with its first ".exe" removed.
    std::string ExeName;

    /// True when the process has at least one command-line parameter.
    virtual bool IsCmdLineMode() const;
    /// The whole run: the start line, then the command-line job or the window.
    virtual void Run();
    virtual bool RunCmdLine();
    virtual void RunGUI() = 0;
    /// Operating system, language and decimal separator, one per line, joined by CR LF.
    virtual void GetSystemInfo(std::string& text);

    /// Where an unhandled error of the window run ends: the log, then the error report.
    void AppException(const std::string& message);
    /// Shows "Convert Has Exception." when errors were logged since the last report.
    void ReportConvertErrors();
    /// The error memory log of the window run (null outside it).
    TMemoryLogAppender* ErrorMemoryLog() const { return FErrorMemoryLog.get(); }

protected:
    /// Throws EAbort when an application object already exists.
    TApp();
    /// Starts the update check of the window run.
    virtual void CheckUpdate() {}
    /// Makes `app` the singleton, owned until FreeInstance.
    static void SetInstance(std::unique_ptr<TApp> app);
    /// Frees the singleton; nothing of it may be touched afterwards.
    static void FreeInstance();
    static TApp* RawInstance();

private:
    std::unique_ptr<TFileLogAppender> FErrorLog;
    std::unique_ptr<TMemoryLogAppender> FErrorMemoryLog;
};

} // namespace kestrin
