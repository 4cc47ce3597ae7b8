#include "app/Kestrin.h"

#include "app/CmdLineHelp.h"
#include "app/CmdLineOutcome.h"
#include "app/DebugHelper.h"
#include "app/Errors.h"
#include "app/Settings.h"
#include "platform/CommandLine.h"
#include "textsource/FileDownloader.h"
#include "textsource/FileSourceOptions.h"

#include <cstdio>

namespace kestrin {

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
    try {
        TKestrin::Instance().Run();
    } catch (const EAbort&) {
        // Construction was abandoned; the reason has been shown.
    }
    TDebugHelper::Finalize();
    // 0 unless the unattended run asked to answer with its outcome.
    return CmdLineExitCode(params);
}

} // namespace kestrin
