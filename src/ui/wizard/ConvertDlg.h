#pragma once
// The base of the conversion page: the run's buttons and their events.
//
// How pages use it: derive (TOutputDlg, TOutputAllDlg), set the objectName, and put the progress
// controls into WorkLayout(). The bar holds btnBack, btnStop, btnClose, btnSaveConfig and btnView
// (Next and Cancel are hidden). The wizard handles OnStopConvert, OnSaveSession, OnCanClose and
// OnViewResult and calls BeginConvert / EndConvert around a run. After OnStopConvert the page
// calls StopRequested, which enables Close; override it to add "Stopped" to the output (and call
// the base).

#include "ui/wizard/WizardDlg.h"

#include <functional>

namespace kestrin {

class TConvertDlg : public TWizardDlg {
    Q_OBJECT
public:
    /// Answers in `canClose` whether the page may close.
    using TCanCloseEvent = std::function<void(TWizardDlg* sender, bool& canClose)>;

    explicit TConvertDlg(QWidget* parent = nullptr);

    TPageEvent OnStopConvert;
    TPageEvent OnSaveSession;
    /// Asked by Close; with no handler the page closes.
    TCanCloseEvent OnCanClose;
    TPageEvent OnViewResult;

    QPushButton* btnStop;
    QPushButton* btnClose;
    QPushButton* btnSaveConfig;
    QPushButton* btnView;

    /// Running: only Stop is enabled.
    virtual void BeginConvert();
    /// Idle: Back, Close, Save Session and View enabled, Stop disabled.
    virtual void EndConvert();

protected:
    /// After Stop was passed on: Close becomes available while the run winds down.
    virtual void StopRequested();
};

} // namespace kestrin
