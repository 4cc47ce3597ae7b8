#pragma once
// Runs the wizard's session from the conversion page: the run goes to a worker thread, its
// progress and output come back to the page's controls.

#include "ui/wizard/DataConvertController.h"

#include <functional>
#include <memory>

namespace kestrin {

class TBatchOutputer;
class TConvertRunner;
class TConvertSessionExecutor;
class TProgressConvertOutputer;
class TQueuedMemo;
class TQueuedProgressView;

class TConvertSessionExecuteController : public TDataConvertController {
public:
    TConvertSessionExecuteController();
    ~TConvertSessionExecuteController() override;

    void SetSession(TConvertSession* session) override;
    /// Starts the session's run on the worker thread and returns; `finished` is called on this
    /// thread when the run has ended (at once when it could not start). The outputer logs to the
    /// session's log file; the output starts with "Converting...".
    void Execute(const std::function<void()>& finished) override;
    /// Execute, waiting for the end of the run with the window's events still handled.
    void ExecuteAndWait();
    bool Running() const override;
    /// The run ends before its next record; no further item starts.
    void Stop() override;

    TProgressConvertOutputer& Outputer() const { return *FOutputer; }
    TConvertSessionExecutor& Executor() const { return *FExecutor; }
    TConvertRunner& Runner() const { return *FRunner; }
    /// The executor's answer for the last run (false also when it could not start).
    bool LastResult() const { return FLastResult; }

protected:
    /// Binds the outputer to pbConvert, lblMessage (status), lblPercent, lblNotify (message) and
    /// memOutput.
    void InitUI() override;
    TConvertSession* Session() const { return FSession; }
    /// After a run: draws what it reported last.
    virtual void ShowRunEnd();
    /// Stops a run still going and waits for its thread; for destructors of derived controllers
    /// whose objects the run reports to.
    void EndRun();

private:
    void RunFinished(bool result);

    std::unique_ptr<TProgressConvertOutputer> FOutputer;
    std::unique_ptr<TConvertSessionExecutor> FExecutor;
    std::unique_ptr<TQueuedProgressView> FProgressView;
    std::unique_ptr<TQueuedMemo> FMemo;
    /// Last: goes first, ending a run still under way before what it reports to.
    std::unique_ptr<TConvertRunner> FRunner;
    TConvertSession* FSession = nullptr;
    bool FLastResult = false;
    /// Called when the run under way ends.
    std::function<void()> FFinished;
};

} // namespace kestrin
