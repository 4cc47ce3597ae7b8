#pragma once
// The page window every wizard page derives from.
//
// How pages use it: derive from TWizardDlg (or TSummaryDlg / TConvertDlg), give the page an
// objectName (the class name without "T", e.g. "OpenTxtDlg") and put its own controls into
// WorkLayout() (a grid over pnlWork), each with the objectName its package looks for. The wizard
// sets the caption, the step list and the three events; the Back and Next buttons do nothing but
// raise OnPageBack / OnPageNext, and any close (Cancel, Escape, the close box, close()) raises
// OnPageClose. A page without Back hides btnBack. Pages are built by name: register the class with
// RegisterWizardClass<T>("OpenTxtDlg") (ui/wizard/WizardRegistry.h); it needs a constructor
// without arguments. Pages that need their item type or file mask implement TSessionRoleParams.

#include "pgaccess/RttiUtil.h"

#include <QDialog>
#include <QFrame>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSplitter;
class QVBoxLayout;

namespace kestrin {

/// The non-interactive list of the wizard's steps at the left of a page: one caption with its
/// comment per page, the page's own entry selected.
class TWizardStepList : public QFrame {
    Q_OBJECT
public:
    explicit TWizardStepList(QWidget* parent = nullptr);

    /// (caption, comment) per page, in wizard order; `selected` is the page's own index.
    void SetSteps(const std::vector<std::pair<QString, QString>>& steps, int selected);
    int StepCount() const { return static_cast<int>(FSteps.size()); }
    QString StepCaption(int index) const { return FSteps.at(index).first; }
    QString StepComment(int index) const { return FSteps.at(index).second; }
    int Selected() const { return FSelected; }

private:
    std::vector<std::pair<QString, QString>> FSteps;
    int FSelected = -1;
    QVBoxLayout* FLayout;
};

class TWizardDlg : public QDialog, public TObject {
    Q_OBJECT
public:
    using TPageEvent = std::function<void(TWizardDlg* sender)>;

    explicit TWizardDlg(QWidget* parent = nullptr);
    ~TWizardDlg() override;

    /// Raised by the Back button.
    TPageEvent OnPageBack;
    /// Raised by the Next button.
    TPageEvent OnPageNext;
    /// Raised whenever the window closes (Cancel, Escape, close box, a programmatic close).
    TPageEvent OnPageClose;

    TWizardStepList* wimg1;
    QWidget* pnlWork;
    QWidget* pnlBottom;
    QPushButton* btnBack;
    QPushButton* btnNext;
    QPushButton* btnCancel;

    /// The grid of the work area, for the page's own controls.
    QGridLayout* WorkLayout() const { return FWorkLayout; }
    /// The button bar's layout: Back, a stretch, Next, Cancel.
    QHBoxLayout* BottomLayout() const { return FBottomLayout; }

    /// Runs a page handler; an error it raises is shown in an error box and ends only the handler.
    void RunHandler(const std::function<void()>& handler);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    /// Escape and Cancel close the page (and so the wizard), like the close box.
    void reject() override;

private:
    QGridLayout* FWorkLayout;
    QHBoxLayout* FBottomLayout;
    bool FCentred = false;
};

} // namespace kestrin
