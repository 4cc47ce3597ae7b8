#pragma once
// Runs a session over several items: also reports per item, on the page's item grid when it has
// one, else on the progress over the items.

#include "ui/pages/ConvertSessionExecuteController.h"

namespace kestrin {

class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
public:
    TNItemConvertSessionExecuteController();
    ~TNItemConvertSessionExecuteController() override;

    /// The batch outputer the executor reports to; null before binding.
    TBatchOutputer* BatchOutputer() const { return FBatchOutputer.get(); }

protected:
    void InitUI() override;
    void ShowRunEnd() override;

private:
    std::unique_ptr<TQueuedProgressView> FBatchView;
    std::unique_ptr<TBatchOutputer> FBatchOutputer;
};

} // namespace kestrin
