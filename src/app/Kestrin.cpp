#include "app/Kestrin.h"

#include "app/CmdLineHelp.h"
#include "app/CmdLineOutcome.h"
#include "app/DebugHelper.h"
#include "app/Errors.h"
#include "app/Log.h"
#include "app/Settings.h"
#include "app/UserFolders.h"
#include "platform/CommandLine.h"
#include "textsource/FileDownloader.h"
#include "textsource/FileSourceOptions.h"

#include <cstdio>

namespace kestrin {

namespace {

/// A failure outside any run: on standard error and in the error log of the user's data folder.
void ReportStartFailure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    try {
        Global().Error(message);
        AppendLogLine(GetUserDataFolder(ExeNameFromPath(ProgramFilePath())) + "exception.log",
                      std::string(LogLevelTag(TLogLevel::Error)) + message);
    } catch (const std::exception&) {
        // The error log may be what failed; standard error has the message.
    }
}

} // namespace

TKestrin& TKestrin::Instance() {
    if (auto* app = dynamic_cast<TKestrin*>(RawInstance())) {
        return *app;
    }
    auto app = std::make_unique<TKestrin>(TKey());
    app->Initialize();
    TKestrin& result = *app;
    SetInstance(std::move(app));
    return result;
}

int RunProgram(int argc, const char* const* argv) {
    SetCommandLine(argc, argv);
    const TParamList params = ProgramParams();
    if (const auto answered = AnswerInfoRequest(params)) {
        return *answered;
    }
    TDebugHelper::Initialize();
    // Sessions with a web address fetch their file through libcurl.
    TFileSourceOptions::Downloader = [](const std::string& url, const std::string& target) {
        TFileDownloader().Download(url, target);
    };
    try {
        LoadApplicationSettings();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        TDebugHelper::Finalize();
        return 1;
    }
    int exitCode = 0;
    try {
        TKestrin::Instance().Run();
    } catch (const EAbort&) {
        // Construction was abandoned silently: another application object runs.
    } catch (const std::exception& e) {
        // The application object could not be built, or the window run could not start.
        ReportStartFailure(e.what());
        exitCode = 1;
    }
    TDebugHelper::Finalize();
    if (exitCode != 0) {
        return exitCode;
    }
    // 0 unless the unattended run asked to answer with its outcome.
    return CmdLineExitCode(params);
}

} // namespace kestrin
