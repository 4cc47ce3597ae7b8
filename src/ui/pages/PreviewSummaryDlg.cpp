/*
 * Puts a labelled, read-only preview table into rows 2 and 3 of the summary page's work grid, then
 * the shared option rows from row 4.
 */
#include "ui/pages/PreviewSummaryDlg.h"

#include "ui/pages/SummaryOptionRows.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace kestrin {

TPreviewSummaryDlg::TPreviewSummaryDlg(QWidget* parent) : TSummaryDlg(parent) {
    setObjectName("PreviewSummaryDlg");
    auto* label = new QLabel(tr("Preview"), pnlWork);
    label->setObjectName("lblPreview");
    grdPreview = new QTableWidget(pnlWork);
    grdPreview->setObjectName("grdPreview");
    grdPreview->setFixedHeight(160);
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are the font's height plus 6 pixels, so the fixed 160-pixel table fits as many rows as
    // the font allows.
    grdPreview->verticalHeader()->setDefaultSectionSize(grdPreview->fontMetrics().height() + 6);
    label->setBuddy(grdPreview);
    // A column span of -1 stretches the label and the table across every column of the grid.
    WorkLayout()->addWidget(label, 2, 0, 1, -1);
    WorkLayout()->addWidget(grdPreview, 3, 0, 1, -1);
    AddSummaryOptionRows(*pnlWork, *WorkLayout(), 4);
    WorkLayout()->setColumnStretch(1, 1);
}

} // namespace kestrin
