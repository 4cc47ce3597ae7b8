/*
 * Adds the shared option rows from row 2 of the work grid, the row where the preview page puts its
 * preview.
 */
#include "ui/pages/SimpleSummaryDlg.h"

#include "ui/pages/SummaryOptionRows.h"

#include <QGridLayout>

namespace kestrin {

TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget* parent) : TSummaryDlg(parent) {
    setObjectName("SimpleSummaryDlg");
    AddSummaryOptionRows(*pnlWork, *WorkLayout(), 2);
    WorkLayout()->setColumnStretch(1, 1);
}

} // namespace kestrin
