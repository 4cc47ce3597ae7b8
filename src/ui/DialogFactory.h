#pragma once

class QAction;
class QWidget;

namespace kestrin {

/// Opens the start dialog, the about box and the update check, and remembers whether the start
/// dialog was already shown in this run.
class TDialogFactory {
public:
    /// The four actions the start dialog's links run (borrowed for the call).
    struct TStartActions {
        QAction* WizardFile;
        QAction* WizardFolder;
        QAction* SessionFile;
        QAction* SessionFolder;
    };

    void ShowStartDialog(const TStartActions& actions, QWidget* parent);
    /// Shows the start dialog when the user allows it and it was not yet shown in this run.
    void ShowStartDialogOnce(const TStartActions& actions, QWidget* parent);
    void ShowAbout(QWidget* parent);
    void CheckUpdate(QWidget* parent);
    bool StartDialogShown() const { return FStartShown; }

private:
    bool FStartShown = false;
};

} // namespace kestrin
