#pragma once
// The base of the summary page: the session's summary text in the read-only memo memSummary.
//
// How pages use it: derive (TPreviewSummaryDlg, TSimpleSummaryDlg), set the objectName, and add
// the page's own controls to WorkLayout() below the rows the base fills: row 0 the label
// "Summary", row 1 memSummary (it takes the free height). The wizard calls ShowSummary before it
// shows the page.

#include "ui/wizard/WizardDlg.h"

class QPlainTextEdit;

namespace kestrin {

class TTaskSession;

class TSummaryDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TSummaryDlg(QWidget* parent = nullptr);

    QPlainTextEdit* memSummary;

    /// memSummary := the session's description ("From : ..." CR LF "To : ...").
    virtual void ShowSummary(const TTaskSession& session);
};

} // namespace kestrin
