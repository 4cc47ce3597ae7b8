/*
 * Builds the convert page, which reports on two levels: a bar, a percent and a status for the
 * current file, a second such set for the files as a whole, notification labels, and an output
 * memo. The OutputControls helpers create these controls, and this constructor places them on an
 * eight-row grid.
 */
#include "ui/pages/OutputAllDlg.h"

#include "ui/pages/OutputControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace kestrin {

TOutputAllDlg::TOutputAllDlg(QWidget* parent) : TConvertDlg(parent) {
    setObjectName("OutputAllDlg");
    lblNotify = NewOutputLabel(pnlWork, "lblNotify", tr("Notification"), 40);
    pbConvert = NewOutputBar(pnlWork, "pbConvert", tr("File progress"));
    lblPercent = NewOutputLabel(pnlWork, "lblPercent", tr("File percent"));
    lblMessage = NewOutputLabel(pnlWork, "lblMessage", tr("File status"), 40);
    pbBatch = NewOutputBar(pnlWork, "pbBatch", tr("Files progress"));
    lblBatchPercent = NewOutputLabel(pnlWork, "lblBatchPercent", tr("Files percent"));
    lblBatchMessage = NewOutputLabel(pnlWork, "lblBatchMessage", tr("Files status"), 40);
    lblBatchNotify = NewOutputLabel(pnlWork, "lblBatchNotify", tr("Files notification"), 40);
    auto* outputLabel = new QLabel(tr("Output"), pnlWork);
    outputLabel->setObjectName("lblOutput");
    memOutput = NewOutputMemo(pnlWork);
    outputLabel->setBuddy(memOutput);
    // Both percent labels get a fixed 48-pixel width, so changing text does not shift the status
    // labels beside them.
    for (QLabel* percent : {lblPercent, lblBatchPercent}) {
        percent->setFixedWidth(48);
    }

    QGridLayout* grid = WorkLayout();
    grid->addWidget(lblNotify, 0, 0, 1, 2);
    grid->addWidget(pbConvert, 1, 0, 1, 2);
    grid->addWidget(lblPercent, 2, 0);
    grid->addWidget(lblMessage, 2, 1);
    grid->addWidget(pbBatch, 3, 0, 1, 2);
    grid->addWidget(lblBatchPercent, 4, 0);
    grid->addWidget(lblBatchMessage, 4, 1);
    grid->addWidget(lblBatchNotify, 5, 0, 1, 2);
    grid->addWidget(outputLabel, 6, 0, 1, 2);
    grid->addWidget(memOutput, 7, 0, 1, 2);
    // Column 1, the status column, takes the spare width, and the memo's row 7 takes all the spare
    // height.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(7, 1);
}

} // namespace kestrin
