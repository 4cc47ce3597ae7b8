#pragma once

#include <QDialog>

class QAction;
class QCheckBox;

namespace kestrin {

/// "Start a task - Kestrin": the first steps after logon (the import wizards and the saved
/// sessions), each a link that runs the main window's action and closes the dialog.
class TStartTaskDlg : public QDialog {
    Q_OBJECT
public:
    /// The four actions are the main window's (borrowed).
    TStartTaskDlg(QAction& wizardFile, QAction& wizardFolder, QAction& sessionFile, QAction& sessionFolder,
                  QWidget* parent = nullptr);

private:
    /// Runs the action, then closes the dialog.
    void Run(QAction& action);

    QCheckBox* FNotShow;
};

} // namespace kestrin
