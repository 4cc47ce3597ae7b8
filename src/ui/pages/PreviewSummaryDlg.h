#pragma once
// The summary page of a wizard whose destination is a table: the session's summary, a preview of
// the source rows under their target columns, and the run options.

#include "ui/wizard/SummaryDlg.h"

class QTableWidget;

namespace kestrin {

class TPreviewSummaryDlg : public TSummaryDlg {
    Q_OBJECT
public:
    explicit TPreviewSummaryDlg(QWidget* parent = nullptr);

    QTableWidget* grdPreview;
};

} // namespace kestrin
