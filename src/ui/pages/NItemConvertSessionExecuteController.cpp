/*
 * Sets up the batch output of a run over several items. InitUI picks one of two outputers by the
 * page's layout: a grid outputer that fills the item grid, or a progress outputer whose monitor
 * reports to a queued progress view. It hands that outputer to the executor and only then runs the
 * base setup. The controller owns the outputer and the view. The destructor ends any run and
 * detaches the outputer from the executor before either is freed.
 */
#include "ui/pages/NItemConvertSessionExecuteController.h"

#include "session/BatchOutputer.h"
#include "session/ConvertOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "ui/pages/ConvertExecuteUIPackage.h"
#include "ui/pages/ConvertRunner.h"
#include "ui/pages/GridBatchOutputer.h"
#include "ui/pages/QueuedRunDisplay.h"

namespace kestrin {

namespace {

/// Columns of the item grid: item name, status, records, destination.
constexpr int kNameColumn = 0;
constexpr int kStatusColumn = 1;
constexpr int kRecordsColumn = 2;
constexpr int kDestColumn = 3;

} // namespace

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController() = default;

TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController() {
    // A run still going reports to the batch outputer: it ends first.
    EndRun();
    Executor().SetBatchOutputer(nullptr);
}

void TNItemConvertSessionExecuteController::ShowRunEnd() {
    // After the base end display, the queued progress view is flushed; only the progress layout
    // has one.
    TConvertSessionExecuteController::ShowRunEnd();
    if (FBatchView) {
        FBatchView->Flush();
    }
}

void TNItemConvertSessionExecuteController::InitUI() {
    auto& package = PackageAs<TNItemConvertExecuteUIPackage>();
    if (package.UsesGrid()) {
        FBatchOutputer = std::make_unique<TGridBatchOutputer>(package.GridPackage().grdTables, kNameColumn,
                                                              kStatusColumn, kRecordsColumn, kDestColumn);
    } else {
        // Without a session, the noun falls back to "files".
        const std::string noun =
            Session() ? TConvertTypeOptions::GetItemNoun(Session()->ConvertTypeOptions().SourceType)
                      : "files";
        auto progress = std::make_unique<TProgressBatchOutputer>(noun);
        TProgressBatchOutputUIPackage& parts = package.ProgressPackage();
        FBatchView = std::make_unique<TQueuedProgressView>(parts.pbBatch, parts.lblBatchMessage,
                                                           parts.lblBatchPercent, parts.lblBatchNotify);
        progress->Monitor().SetView(FBatchView.get());
        FBatchOutputer = std::move(progress);
    }
    Executor().SetBatchOutputer(FBatchOutputer.get());
    TConvertSessionExecuteController::InitUI();
}

} // namespace kestrin
