/*
 * Lays the summary page's label and read-only memo into the base work grid. ShowSummary fills the
 * memo with the text TTaskSession::Describe produces.
 */
#include "ui/wizard/SummaryDlg.h"

#include "session/TaskSession.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace kestrin {

TSummaryDlg::TSummaryDlg(QWidget* parent) : TWizardDlg(parent) {
    setObjectName("SummaryDlg");
    auto* label = new QLabel(tr("Summary"), pnlWork);
    label->setObjectName("lblSummary");
    memSummary = new QPlainTextEdit(pnlWork);
    memSummary->setObjectName("memSummary");
    memSummary->setReadOnly(true);
    label->setBuddy(memSummary);
    // A span of -1 reaches the grid's right edge, so both rows cover whatever columns derived
    // pages add below them.
    WorkLayout()->addWidget(label, 0, 0, 1, -1);
    WorkLayout()->addWidget(memSummary, 1, 0, 1, -1);
    // Row 1 takes all spare height, so the memo grows with the window and the label keeps its
    // size.
    WorkLayout()->setRowStretch(1, 1);
}

void TSummaryDlg::ShowSummary(const TTaskSession& session) {
    std::string text;
    session.Describe(text);
    memSummary->setPlainText(QString::fromStdString(text));
}

} // namespace kestrin
