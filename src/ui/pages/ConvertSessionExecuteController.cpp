/*
 * Drives a conversion from the page. Execute points the outputer at the log file, writes its first
 * line and hands executor, session and outputer to the runner. RunFinished is reached through the
 * runner's Finished, or at once when nothing starts; it flushes the queued views and calls the
 * stored callback. InitUI must run before output can reach the page's controls. The outputer's
 * memo callbacks hold a raw pointer to FMemo, which the destructor clears after ending the run.
 */
#include "ui/pages/ConvertSessionExecuteController.h"

#include "app/Log.h"
#include "session/ConvertOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "session/Outputer.h"
#include "ui/pages/ConvertExecuteUIPackage.h"
#include "ui/pages/ConvertRunner.h"
#include "ui/pages/QueuedRunDisplay.h"

#include <QEventLoop>
#include <exception>

namespace kestrin {

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : FOutputer(std::make_unique<TProgressConvertOutputer>()),
      FExecutor(std::make_unique<TConvertSessionExecutor>()), FRunner(std::make_unique<TConvertRunner>()) {
    FExecutor->SetOutputer(*FOutputer);
    // The runner is both sender and context, so the connection goes away with the runner; Finished
    // is emitted on the window thread, so the lambda runs there.
    QObject::connect(FRunner.get(), &TConvertRunner::Finished, FRunner.get(),
                     [this](bool result) { RunFinished(result); });
}

TConvertSessionExecuteController::~TConvertSessionExecuteController() {
    // The run's thread reports to the objects below: it ends first.
    EndRun();
    // FOutputer is destroyed after FProgressView and FMemo, so its links to them are cleared here.
    FOutputer->Monitor().SetView(nullptr);
    FOutputer->MemoLine = nullptr;
    FOutputer->MemoClear = nullptr;
}

// A null session leaves the executor's previous session set, but Execute still refuses because
// FSession is null.
void TConvertSessionExecuteController::SetSession(TConvertSession* session) {
    FSession = session;
    if (session) {
        FExecutor->SetSession(*session);
    }
}

void TConvertSessionExecuteController::InitUI() {
    auto& package = PackageAs<TOutputUIPackage>();
    FProgressView = std::make_unique<TQueuedProgressView>(package.pbConvert, package.lblMessage,
                                                          package.lblPercent, package.lblNotify);
    FMemo = std::make_unique<TQueuedMemo>(package.memOutput);
    FOutputer->Monitor().SetView(FProgressView.get());
    FOutputer->MemoLine = [memo = FMemo.get()](const std::string& line) { memo->AddLine(line); };
    FOutputer->MemoClear = [memo = FMemo.get()] { memo->Clear(); };
}

void TConvertSessionExecuteController::Execute(const std::function<void()>& finished) {
    FLastResult = false;
    // A refused call reports at once and leaves FFinished untouched, so a run already going still
    // calls its own callback.
    if (!FSession || Running()) {
        finished();
        return;
    }
    FFinished = finished;
    bool started = false;
    try {
        FOutputer->FileName = FSession->MiscOptions().LogFile;
        FOutputer->Clear();
        FOutputer->Output("Converting...");
        started = FRunner->Start(*FExecutor, *FSession, *FOutputer);
    } catch (const std::exception& e) {
        // The log file could not take the first line: the page tells why nothing ran.
        if (FMemo) {
            FMemo->AddLine(e.what());
        }
        Global().Error(std::string("In TConvertSessionExecuteController.Execute, ") + e.what());
    }
    // Covers both a refusal from Start and an exception before it; in both cases finished is
    // called before Execute returns.
    if (!started) {
        RunFinished(false);
    }
}

void TConvertSessionExecuteController::RunFinished(bool result) {
    FLastResult = result;
    ShowRunEnd();
    // Moved out before the call so that the callback may start a new run, whose FFinished would
    // otherwise be wiped.
    const std::function<void()> finished = std::move(FFinished);
    FFinished = nullptr;
    if (finished) {
        finished();
    }
}

void TConvertSessionExecuteController::ExecuteAndWait() {
    QEventLoop loop;
    bool ended = false;
    Execute([&] {
        ended = true;
        loop.quit();
    });
    // finished may already have run inside Execute; a quit before exec has no effect, and exec
    // would then wait forever.
    if (!ended) {
        loop.exec();
    }
}

bool TConvertSessionExecuteController::Running() const {
    return FRunner && FRunner->Running();
}

void TConvertSessionExecuteController::ShowRunEnd() {
    if (FProgressView) {
        FProgressView->Flush();
    }
    if (FMemo) {
        FMemo->Flush();
    }
}

// Destroying the runner stops and joins its thread; afterwards Running is false and Stop does
// nothing.
void TConvertSessionExecuteController::EndRun() {
    if (FRunner) {
        FRunner.reset();
    }
}

void TConvertSessionExecuteController::Stop() {
    if (FRunner) {
        FRunner->Stop();
    }
}

} // namespace kestrin
