#pragma once
// The summary page without a preview: the session's summary and the run options.

#include "ui/wizard/SummaryDlg.h"

namespace kestrin {

class TSimpleSummaryDlg : public TSummaryDlg {
    Q_OBJECT
public:
    explicit TSimpleSummaryDlg(QWidget* parent = nullptr);
};

} // namespace kestrin
