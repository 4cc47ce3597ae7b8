/*
 * Lays out the one-file conversion page in a single column of the work grid: a notification, the
 * progress bar with its percent and status labels, and the output memo with its label.
 */
#include "ui/pages/OutputDlg.h"

#include "ui/pages/OutputControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace kestrin {

TOutputDlg::TOutputDlg(QWidget* parent) : TConvertDlg(parent) {
    setObjectName("OutputDlg");
    lblNotify = NewOutputLabel(pnlWork, "lblNotify", tr("Notification"), 40);
    pbConvert = NewOutputBar(pnlWork, "pbConvert", tr("Progress"));
    lblPercent = NewOutputLabel(pnlWork, "lblPercent", tr("Percent"));
    lblMessage = NewOutputLabel(pnlWork, "lblMessage", tr("Status"), 80);
    auto* outputLabel = new QLabel(tr("Output"), pnlWork);
    outputLabel->setObjectName("lblOutput");
    memOutput = NewOutputMemo(pnlWork);
    outputLabel->setBuddy(memOutput);
    QGridLayout* grid = WorkLayout();
    int row = 0;
    // Controls go into consecutive rows in this order, so afterwards row is one past the memo's
    // row.
    for (QWidget* control : std::initializer_list<QWidget*>{lblNotify, pbConvert, lblPercent, lblMessage,
                                                            outputLabel, memOutput}) {
        grid->addWidget(control, row++, 0);
    }
    // Only the memo's row stretches, so extra height goes to the output while the labels above
    // keep their size.
    grid->setRowStretch(row - 1, 1);
}

} // namespace kestrin
