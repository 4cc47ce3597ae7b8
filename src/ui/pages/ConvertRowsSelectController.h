#pragma once
// Moves the row selection between the summary page and the session's rows-select options.

#include "ui/wizard/DataConvertController.h"

namespace kestrin {

class TConvertRowsSelectView;

class TConvertRowsSelectController : public TDataConvertController {
protected:
    void InitUI() override;
    /// "LoadRowsType" := the selected text; "LoadRows" := the row count unless "All" (then 0);
    /// "SkipRows" := the rows to skip.
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TConvertRowsSelectView& RowsView() const;
};

} // namespace kestrin
