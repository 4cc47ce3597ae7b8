#pragma once
// The PostgreSQL logon dialog: recent logons from the per-user logon list, the server, port, user,
// password and database of a logon, the database list read from the server, and the SSH tunnel
// settings in a group that folds open. Connect applies the fields to the logon's connection and
// tunnel, connects and remembers the logon.

#include "pgaccess/DBLogonForm.h"

#include <QComboBox>
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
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

    TPostgresLogonForm& FForm;
    TDBConnection* FConnection = nullptr;
    TSSHConnection* FSSHConnection = nullptr;
    TDBLogonOption* FOption = nullptr;
    TFormUseMode FFormUseMode = TFormUseMode::fumSingleLogon;
    /// The database field's text when the list was last filled.
    QString FDBFilterText;
    bool FDBListFilled = false;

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
