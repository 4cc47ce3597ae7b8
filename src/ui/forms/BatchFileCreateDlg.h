#pragma once
// The dialog that writes a batch file (a shell script) running a saved session unattended:
// the session, log and script file fields, OK and "Create && Schedule Task".

#include <QDialog>
#include <functional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin {

class TBatchOptions;

class TBatchFileCreateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBatchFileCreateDlg(QWidget* parent = nullptr);

    QLabel* lblSessionFile;
    QLineEdit* edtSessionFile;
    QLineEdit* edtLogFile;
    QLineEdit* edtBatchFile;
    QPushButton* btnOK;
    QPushButton* btnScheduleTask;
    QPushButton* btnCancel;

    /// Whether OK or the schedule button ended the dialog.
    bool Result() const { return FResult; }
    /// The session field := `sessionFile`; the log and script fields beside it with the
    /// extensions ".log" and ".sh".
    virtual void PresetSessionFile(const QString& sessionFile) = 0;

    /// Shows a new script to the user; by default the desktop's handler for the file opens it.
    std::function<void(const QString& fileName)> OpenInEditor;
    /// Offers the task wizard for the script, then the task list; by default the task list window.
    std::function<void(const QString& fileName)> ScheduleTask;

protected:
    virtual TBatchOptions& Options() = 0;
    /// The three file fields := the options' names.
    void ShowFileNames();
    /// The layout above the file fields, for the database panels.
    QGridLayout* HeaderLayout() const { return FHeaderLayout; }

private:
    /// The three names into the options; writes the script when their check passes, otherwise
    /// shows the check's message. Answers whether the script was written.
    bool TakeFields();
    void Ok();
    void Schedule();

    QGridLayout* FHeaderLayout;
    bool FResult = false;
};

} // namespace kestrin
