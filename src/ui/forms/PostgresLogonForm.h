#pragma once
// The PostgreSQL logon dialog: recent logons from the per-user logon list, the server, port, user,
// password and database of a logon, the database list read from the server, and the SSH tunnel
// settings in a group that folds open. Connect applies the fields to the logon's connection and
// tunnel, connects and remembers the logon.

#include "pgaccess/DBLogonForm.h"

#include <QComboBox>
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWidget;

namespace kestrin {

/// An editable drop-down that lets its owner fill the list right before it drops down.
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> BeforePopup;
    void showPopup() override;
};

class TPostgresLogonDialog;

/// The logon dialog the logon object builds by name ("UPostgresLogonForm.TPostgresLogonForm").
/// The logon objects are built when the program starts, before (and, on the command line, without)
/// the window's application object, so the dialog's window is made the first time it is used and
/// goes with the application object.
class TPostgresLogonForm : public TDBLogonForm {
public:
    explicit TPostgresLogonForm(TComponent* owner = nullptr);
    ~TPostgresLogonForm() override;

    /// Makes the dialog the one the logon objects of the program build.
    static void Register();

    void SetFormUseMode(TFormUseMode mode) override;
    void ShowModal() override;

    /// The dialog's window, made when missing.
    TPostgresLogonDialog& Dialog();
    TDBConnection* Connection() const { return FConnection; }
    TSSHConnection* SSHConnection() const { return FSSHConnection; }
    TDBLogonOption* Option() const { return FOption; }

protected:
    void ConnectionAssigned() override;

private:
    std::unique_ptr<TPostgresLogonDialog> FDialog;
};

/// The window of the PostgreSQL logon dialog.
class TPostgresLogonDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPostgresLogonDialog(TPostgresLogonForm& form);
    ~TPostgresLogonDialog() override;

    void SetFormUseMode(TFormUseMode mode);
    /// Fills the recent-logon list and loads the last logon.
    virtual void ConnectionAssigned();

    /// Connect button or Enter: check, apply, connect, remember; closes the dialog on success when
    /// it is used for a single logon. A failure is shown in an error box and the dialog stays.
    void Connect();
    /// Reads the server's databases into the database drop-down when the field's text changed since
    /// the last fill (or the list was never filled).
    void FillDatabaseList();
    /// Whether a connect or a database listing is running.
    bool IsBusy() const { return FAbort != nullptr; }
    /// Gives up the running connect or listing (the Cancel button while busy).
    void CancelConnect();
    /// Escape or closing the window: while busy it gives the attempt up and the dialog stays.
    void reject() override;

protected:
    /// Opens the tunnel when the option asks for one (the unknown-host-key question is asked
    /// here), then connects.
    virtual void OpenConnection();
    virtual bool CheckInput();
    virtual void PrepareConnect() {}
    virtual std::string GetErrorSuffix() const { return {}; }
    virtual void OptionToControls(const TDBLogonOption& option);
    virtual void ControlsToOption(TDBLogonOption& option);

private:
    void BuildControls();
    void LoadLogon(const QString& name);
    void Help();
    void SetStatus(const QString& text, const QColor& color);
    void SetSSHExpanded(bool expanded);
    void UpdateSSHEnabled();
    bool AskHostKey(const std::string& question);
    void ShowError(const QString& text);
    /// Runs `work` on a worker thread while the dialog shows that it is busy and its event loop
    /// turns; returns once the work ended. An error of the work is thrown again here; false when
    /// Cancel gave the work up.
    bool RunBusy(const std::function<void()>& work);
    void SetBusy(bool busy);

    TPostgresLogonForm& FForm;
    TDBConnection* FConnection = nullptr;
    TSSHConnection* FSSHConnection = nullptr;
    TDBLogonOption* FOption = nullptr;
    TFormUseMode FFormUseMode = TFormUseMode::fumSingleLogon;
    /// The database field's text when the list was last filled.
    QString FDBFilterText;
    bool FDBListFilled = false;
    /// Set while busy; Cancel turns it true.
    std::shared_ptr<std::atomic<bool>> FAbort;
    /// Stops the statement the database listing runs, from the window's thread.
    class TQueryCancel;
    std::unique_ptr<TQueryCancel> FQueryCancel;
    std::vector<QWidget*> FDisabledWhileBusy;

    QComboBox* cbbRecentDatabases = nullptr;
    QLineEdit* edServer = nullptr;
    QSpinBox* edtPort = nullptr;
    QLineEdit* edUsername = nullptr;
    QLineEdit* edPassword = nullptr;
    QCheckBox* chkSavePassword = nullptr;
    TDropDownComboBox* cbbDatabase = nullptr;
    QCheckBox* chkUseUnicode = nullptr;
    QPushButton* btnConnect = nullptr;
    QPushButton* btnHelp = nullptr;
    QLabel* lblConnect = nullptr;
    QProgressBar* prgConnect = nullptr;
    QPushButton* btnCancelConnect = nullptr;

    QToolButton* btnSSHTunnel = nullptr;
    QWidget* pnlSSHTunnel = nullptr;
    QCheckBox* chkUseSSH = nullptr;
    QLineEdit* edSSHHost = nullptr;
    QSpinBox* edtSSHPort = nullptr;
    QLineEdit* edSSHUsername = nullptr;
    QLineEdit* edSSHPassword = nullptr;
    QCheckBox* chkSSHSavePassword = nullptr;
};

} // namespace kestrin
