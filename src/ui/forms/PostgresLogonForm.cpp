/*
 * The PostgreSQL logon dialog. The form object registered by name makes its window on first use
 * and passes the use mode, modal showing and connection assignment on to it. The window loads a
 * remembered logon into its fields and writes the fields back into the option before each connect
 * or database listing. Both run on a worker thread through RunBusy while a local event loop keeps
 * the window responsive. A per-run abort flag, set by Cancel or Escape, is handed to both
 * connections, and a libpq cancel handle stops the listing's statement; host-key questions raised
 * on the worker are asked on the window's thread.
 */
#include "ui/forms/PostgresLogonForm.h"

#include "app/Log.h"
#include "app/Settings.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBLogon.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "pgaccess/SSHConnection.h"
#include "pgaccess/UniDBDictionary.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace kestrin {

namespace {

// The width is fixed; the height is a minimum only while the SSH group is folded (see
// SetSSHExpanded).
constexpr int FormWidth = 394;
constexpr int FormHeight = 328;
constexpr int DefaultPort = 5432;
constexpr int DefaultSSHPort = 22;
// The database every PostgreSQL server has; the database list is read while connected to it, so
// that a database name typed into the field that does not exist does not stop the listing.
const char* const MaintenanceDatabase = "postgres";

// UTF-8 conversions between the option's std::string fields and Qt text.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

// Keeps a stored port only inside 1..65535, the spin boxes' range: 0 or 70000 give `fallback`,
// 5433 stays 5433.
int PortInRange(long long port, int fallback) {
    return port >= 1 && port <= 65535 ? static_cast<int>(port) : fallback;
}

// No group separator, so 5432 shows as "5432"; ControlsToOption stores the port edit's displayed
// text, so a separator would end up in the option.
QSpinBox* NewPortEdit(QWidget* parent, const char* name) {
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(1, 65535);
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setGroupSeparatorShown(false);
    return edit;
}

QLineEdit* NewLineEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QLineEdit* NewPasswordEdit(QWidget* parent, const char* name) {
    auto* edit = NewLineEdit(parent, name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet("lineedit-password-character: 42");
    return edit;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

/// A label in column 0 of `grid` that names `buddy` (its accessible name comes from the label).
void AddLabelled(QGridLayout* grid, int row, const char* caption, QWidget* buddy, QWidget* beside = nullptr) {
    auto* label = new QLabel(caption, buddy->parentWidget());
    label->setBuddy(buddy);
    // The edit inside an editable drop-down is named too, for readers that land on it.
    if (auto* combo = qobject_cast<QComboBox*>(buddy); combo && combo->lineEdit()) {
        combo->lineEdit()->setAccessibleName(caption);
    }
    grid->addWidget(label, row, 0);
    // With `beside` the buddy takes column 1 and `beside` column 2; without it the buddy spans
    // both columns.
    if (beside) {
        grid->addWidget(buddy, row, 1);
        grid->addWidget(beside, row, 2);
    } else {
        grid->addWidget(buddy, row, 1, 1, 2);
    }
}

} // namespace

// The owner's fill runs before the list opens, so items it adds appear in this same popup.
void TDropDownComboBox::showPopup() {
    if (BeforePopup) {
        BeforePopup();
    }
    QComboBox::showPopup();
}

TPostgresLogonForm::TPostgresLogonForm(TComponent* owner) : TDBLogonForm(owner) {}

TPostgresLogonForm::~TPostgresLogonForm() {
    // A window cannot outlive the application object; without one it is only let go.
    if (!QApplication::instance()) {
        static_cast<void>(FDialog.release());
    }
}

void TPostgresLogonForm::Register() {
    TRttiUtil::RegisterClass<TPostgresLogonForm>("UPostgresLogonForm.TPostgresLogonForm");
}

// Needs the application object, since both the window and the quit connection depend on it.
// Resetting on aboutToQuit deletes the window before the application object goes; with the dialog
// as context the connection ends together with it.
TPostgresLogonDialog& TPostgresLogonForm::Dialog() {
    if (!FDialog) {
        FDialog = std::make_unique<TPostgresLogonDialog>(*this);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, FDialog.get(),
                         [this] { FDialog.reset(); });
    }
    return *FDialog;
}

void TPostgresLogonForm::SetFormUseMode(TFormUseMode mode) {
    Dialog().SetFormUseMode(mode);
}

// Blocks until the dialog is accepted or rejected.
void TPostgresLogonForm::ShowModal() {
    Dialog().exec();
}

void TPostgresLogonForm::ConnectionAssigned() {
    Dialog().ConnectionAssigned();
}

// The cancel handle of a statement running on the worker; any thread may send the cancel.
class TPostgresLogonDialog::TQueryCancel {
public:
    // Frees any armed handle, so a dialog destroyed while armed releases it.
    ~TQueryCancel() { Disarm(); }
    /// Called on the worker before the statement runs.
    void Arm(PGconn* connection) {
        // The lock keeps Send on the window's thread from using a handle that Arm or Disarm on the
        // worker is freeing. Any earlier handle is freed before the new one is taken; a null
        // connection leaves it disarmed.
        const std::lock_guard lock(FLock);
        Free();
        FCancel = connection ? PQgetCancel(connection) : nullptr;
    }
    void Disarm() {
        const std::lock_guard lock(FLock);
        Free();
    }
    /// Asks the server to stop the statement; nothing when none runs.
    void Send() {
        const std::lock_guard lock(FLock);
        if (FCancel) {
            // The error text PQcancel writes is not used, and neither is its result.
            char error[256];
            PQcancel(FCancel, error, sizeof error);
        }
    }

private:
    void Free() {
        if (FCancel) {
            PQfreeCancel(FCancel);
            FCancel = nullptr;
        }
    }
    std::mutex FLock;
    PGcancel* FCancel = nullptr;
};

// No Qt parent: the form owns the window through its unique_ptr. The pointers are copied from the
// form here and refreshed by ConnectionAssigned.
TPostgresLogonDialog::TPostgresLogonDialog(TPostgresLogonForm& form)
    : QDialog(nullptr), FForm(form), FConnection(form.Connection()), FSSHConnection(form.SSHConnection()),
      FOption(form.Option()), FQueryCancel(std::make_unique<TQueryCancel>()) {
    setObjectName("PostgresLogonForm");
    setWindowTitle("Logon - Kestrin");
    BuildControls();
}

TPostgresLogonDialog::~TPostgresLogonDialog() = default;

void TPostgresLogonDialog::BuildControls() {
    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    grid->setColumnStretch(1, 1);
    main->addLayout(grid);

    cbbRecentDatabases = new QComboBox(this);
    cbbRecentDatabases->setObjectName("cbbRecentDatabases");
    cbbRecentDatabases->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    edServer = NewLineEdit(this, "edServer");
    edServer->setText("127.0.0.1");
    edtPort = NewPortEdit(this, "edtPort");
    edtPort->setValue(DefaultPort);
    edUsername = NewLineEdit(this, "edUsername");
    edPassword = NewPasswordEdit(this, "edPassword");
    chkSavePassword = NewCheckBox(this, "chkSavePassword", "Save Password");
    cbbDatabase = new TDropDownComboBox(this);
    cbbDatabase->setObjectName("cbbDatabase");
    cbbDatabase->setEditable(true);
    // NoInsert keeps typed names out of the item list; items come only from FillDatabaseList.
    cbbDatabase->setInsertPolicy(QComboBox::NoInsert);
    cbbDatabase->setEditText("postgres");
    cbbDatabase->BeforePopup = [this] { FillDatabaseList(); };
    chkUseUnicode = NewCheckBox(this, "chkUseUnicode", "Use Unicode");
    chkUseUnicode->setChecked(true);

    AddLabelled(grid, 0, "Recent Databases", cbbRecentDatabases);
    AddLabelled(grid, 1, "Server", edServer);
    AddLabelled(grid, 2, "Port", edtPort);
    AddLabelled(grid, 3, "Username", edUsername);
    AddLabelled(grid, 4, "Password", edPassword, chkSavePassword);
    AddLabelled(grid, 5, "Database", cbbDatabase);
    grid->addWidget(chkUseUnicode, 6, 1, 1, 2);
    main->addStretch(1);

    auto* buttons = new QHBoxLayout();
    lblConnect = new QLabel("Not Connected", this);
    lblConnect->setObjectName("lblConnect");
    btnHelp = new QPushButton("Help", this);
    btnHelp->setObjectName("btnHelp");
    // Not auto-default, so focusing Help does not take Enter away from Connect.
    btnHelp->setAutoDefault(false);
    btnConnect = new QPushButton("Connect", this);
    btnConnect->setObjectName("btnConnect");
    btnConnect->setDefault(true);
    // While a connect runs: a moving bar beside the status and Cancel in place of Connect.
    prgConnect = new QProgressBar(this);
    prgConnect->setObjectName("prgConnect");
    prgConnect->setAccessibleName("Connecting");
    // A 0..0 range makes the bar an indeterminate busy indicator.
    prgConnect->setRange(0, 0);
    prgConnect->setTextVisible(false);
    prgConnect->setMaximumWidth(80);
    prgConnect->hide();
    btnCancelConnect = new QPushButton("Cancel", this);
    btnCancelConnect->setObjectName("btnCancelConnect");
    btnCancelConnect->setAutoDefault(false);
    btnCancelConnect->hide();
    buttons->addWidget(lblConnect, 1);
    buttons->addWidget(prgConnect);
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnCancelConnect);
    main->addLayout(buttons);

    btnSSHTunnel = new QToolButton(this);
    btnSSHTunnel->setObjectName("btnSSHTunnel");
    btnSSHTunnel->setText("SSH Tunnel");
    btnSSHTunnel->setCheckable(true);
    btnSSHTunnel->setAutoRaise(true);
    btnSSHTunnel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnSSHTunnel->setStyleSheet("QToolButton { border: none; }");
    main->addWidget(btnSSHTunnel);

    pnlSSHTunnel = new QWidget(this);
    pnlSSHTunnel->setObjectName("pnlSSHTunnel");
    auto* ssh = new QGridLayout(pnlSSHTunnel);
    ssh->setContentsMargins(0, 0, 0, 0);
    ssh->setColumnStretch(1, 1);
    chkUseSSH = NewCheckBox(pnlSSHTunnel, "chkUseSSH", "Use SSH Tunnel");
    edSSHHost = NewLineEdit(pnlSSHTunnel, "edSSHHost");
    edtSSHPort = NewPortEdit(pnlSSHTunnel, "edtSSHPort");
    edtSSHPort->setValue(DefaultSSHPort);
    edSSHUsername = NewLineEdit(pnlSSHTunnel, "edSSHUsername");
    edSSHPassword = NewPasswordEdit(pnlSSHTunnel, "edSSHPassword");
    chkSSHSavePassword = NewCheckBox(pnlSSHTunnel, "chkSSHSavePassword", "Save Password");
    ssh->addWidget(chkUseSSH, 0, 1, 1, 2);
    AddLabelled(ssh, 1, "SSH Host", edSSHHost);
    AddLabelled(ssh, 2, "SSH Port", edtSSHPort);
    AddLabelled(ssh, 3, "SSH Username", edSSHUsername);
    AddLabelled(ssh, 4, "SSH Password", edSSHPassword, chkSSHSavePassword);
    main->addWidget(pnlSSHTunnel);

    // Both groups of fields line up on one label column; ports need no full-width field.
    const int labelWidth = fontMetrics().horizontalAdvance("Recent Databases") + 12;
    grid->setColumnMinimumWidth(0, labelWidth);
    ssh->setColumnMinimumWidth(0, labelWidth);
    for (QSpinBox* port : {edtPort, edtSSHPort}) {
        // Room for six digits plus the frame.
        port->setMaximumWidth(fontMetrics().horizontalAdvance("655350") + 24);
    }

    connect(btnConnect, &QPushButton::clicked, this, [this] { Connect(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { Help(); });
    connect(btnCancelConnect, &QPushButton::clicked, this, [this] { CancelConnect(); });
    // Picking a recent logon loads it; ConnectionAssigned blocks this signal while it refills the
    // list, so refilling loads nothing by itself.
    connect(cbbRecentDatabases, &QComboBox::currentIndexChanged, this,
            [this](int index) { LoadLogon(cbbRecentDatabases->itemText(index)); });
    connect(btnSSHTunnel, &QToolButton::toggled, this, [this](bool on) { SetSSHExpanded(on); });
    connect(chkUseSSH, &QCheckBox::toggled, this, [this] { UpdateSSHEnabled(); });

    setFixedWidth(FormWidth);
    // The button starts unchecked, so this applies the folded layout directly and sets the first
    // height.
    SetSSHExpanded(false);
    UpdateSSHEnabled();
}

// When the button disagrees, only the button is set; its toggled signal calls back with matching
// state and the second call does the work. Example: OptionToControls calls this with true while
// the button is unchecked, so setChecked(true) leads to SetSSHExpanded(true), which then shows the
// panel.
void TPostgresLogonDialog::SetSSHExpanded(bool expanded) {
    if (btnSSHTunnel->isChecked() != expanded) {
        btnSSHTunnel->setChecked(expanded); // comes back here through toggled
        return;
    }
    btnSSHTunnel->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    pnlSSHTunnel->setVisible(expanded);
    // Activating first makes sizeHint reflect the panel's new visibility. Folded, the height is at
    // least 328; unfolded it is exactly the layout's hint.
    layout()->activate();
    setFixedHeight(std::max(expanded ? 0 : FormHeight, layout()->sizeHint().height()));
}

// The SSH fields can be edited only while "Use SSH Tunnel" is checked.
void TPostgresLogonDialog::UpdateSSHEnabled() {
    const bool on = chkUseSSH->isChecked();
    for (QWidget* w :
         std::vector<QWidget*>{edSSHHost, edtSSHPort, edSSHUsername, edSSHPassword, chkSSHSavePassword}) {
        w->setEnabled(on);
    }
}

void TPostgresLogonDialog::SetFormUseMode(TFormUseMode mode) {
    // Throws a runtime_error that names the missing control and the dialog.
    for (const char* name : {"lblConnect", "btnConnect", "btnHelp"}) {
        if (!findChild<QWidget*>(name)) {
            throw std::runtime_error("Can not find '" + std::string(name) + "' in '" + S(objectName()) + "'");
        }
    }
    const bool wasConfig = FFormUseMode == TFormUseMode::fumConfig;
    FFormUseMode = mode;
    const bool config = mode == TFormUseMode::fumConfig;
    // Only on the change into config mode; the hint is taken before the caption becomes "Test
    // Connection" at the end of this method.
    if (config && !wasConfig) {
        btnConnect->setMinimumWidth(btnConnect->sizeHint().width() + 16);
    }
    if (mode == TFormUseMode::fumSingleLogon) {
        setWindowTitle("Logon - Kestrin");
    }
    // In switch mode the status and both buttons are hidden.
    const bool switchMode = mode == TFormUseMode::fumSwitchLogon;
    btnConnect->setVisible(!switchMode);
    btnHelp->setVisible(!switchMode);
    lblConnect->setVisible(!switchMode);
    SetStatus(config ? QString() : QString("Not Connected."), QColor());
    btnConnect->setText(config ? "Test Connection" : "Connect");
}

void TPostgresLogonDialog::ConnectionAssigned() {
    FConnection = FForm.Connection();
    FSSHConnection = FForm.SSHConnection();
    FOption = FForm.Option();
    std::vector<std::string> names;
    FOption->GetNameList(names);
    {
        // Blocked because the first addItem makes index 0 current, which would otherwise load that
        // logon at once.
        const QSignalBlocker block(cbbRecentDatabases);
        cbbRecentDatabases->clear();
        for (const auto& name : names) {
            cbbRecentDatabases->addItem(Q(name));
        }
    }
    if (names.empty()) {
        edServer->setText("localhost");
        return;
    }
    // Picks the last logon used, else the first. Example: names {"a", "b"} with last name "b" give
    // index 1, and LoadLogon("b") runs once; the explicit call is needed because the index was set
    // with signals blocked.
    int index = cbbRecentDatabases->findText(Q(FOption->GetLastName("")), Qt::MatchExactly);
    if (index < 0) {
        index = 0;
    }
    {
        const QSignalBlocker block(cbbRecentDatabases);
        cbbRecentDatabases->setCurrentIndex(index);
    }
    LoadLogon(cbbRecentDatabases->itemText(index));
}

void TPostgresLogonDialog::LoadLogon(const QString& name) {
    // An empty name, as a cleared list reports, or a missing option loads nothing.
    if (name.isEmpty() || !FOption) {
        return;
    }
    FOption->LoadFromRegistry(S(name));
    OptionToControls(*FOption);
}

void TPostgresLogonDialog::OptionToControls(const TDBLogonOption& option) {
    const auto& pg = *TRttiUtil::AsType<const TPostgresDBLogonOption>(&option);
    edUsername->setText(Q(pg.UserName));
    edPassword->setText(Q(pg.Password));
    chkSavePassword->setChecked(pg.SavePassword);
    edServer->setText(Q(pg.Server));
    edtPort->setValue(PortInRange(pg.PortNumber(), DefaultPort));
    cbbDatabase->setEditText(Q(pg.Database));
    // UseUnicode is stored as text; it is read back with false as the default.
    chkUseUnicode->setChecked(TextToBool(pg.UseUnicode, false));

    chkUseSSH->setChecked(pg.UseSSH);
    edSSHHost->setText(Q(pg.SSHOption.SSHHost));
    edtSSHPort->setValue(PortInRange(pg.SSHOption.SSHPort, DefaultSSHPort));
    edSSHUsername->setText(Q(pg.SSHOption.SSHUserName));
    edSSHPassword->setText(Q(pg.SSHOption.SSHPassword));
    chkSSHSavePassword->setChecked(pg.SSHOption.SSHSavePassword);
    // A logon that uses SSH unfolds the group; one that does not leaves it as it is.
    if (pg.UseSSH) {
        SetSSHExpanded(true);
    }
}

// All texts are trimmed, the database password included, except the SSH password, which is kept as
// typed. The port goes in as the spin box's text, the SSH port as a number.
void TPostgresLogonDialog::ControlsToOption(TDBLogonOption& option) {
    auto& pg = *TRttiUtil::AsType<TPostgresDBLogonOption>(&option);
    pg.UserName = S(edUsername->text().trimmed());
    pg.Password = S(edPassword->text().trimmed());
    pg.Server = S(edServer->text().trimmed());
    pg.Database = S(cbbDatabase->currentText().trimmed());
    pg.SavePassword = chkSavePassword->isChecked();
    pg.Port = S(edtPort->text());
    pg.UseUnicode = chkUseUnicode->isChecked() ? "True" : "False";

    pg.UseSSH = chkUseSSH->isChecked();
    pg.SSHOption.SSHHost = S(edSSHHost->text().trimmed());
    pg.SSHOption.SSHPort = edtSSHPort->value();
    pg.SSHOption.SSHUserName = S(edSSHUsername->text().trimmed());
    pg.SSHOption.SSHPassword = S(edSSHPassword->text());
    pg.SSHOption.SSHSavePassword = chkSSHSavePassword->isChecked();
}

// Only the server, and the SSH host when SSH is used, are required. The group is unfolded first so
// that the focused field is visible.
bool TPostgresLogonDialog::CheckInput() {
    const auto refuse = [this](const char* message, QWidget* field) {
        QMessageBox::information(this, windowTitle(), message);
        field->setFocus();
        return false;
    };
    if (edServer->text().trimmed().isEmpty()) {
        return refuse("Please input Server.", edServer);
    }
    if (chkUseSSH->isChecked() && edSSHHost->text().trimmed().isEmpty()) {
        SetSSHExpanded(true);
        return refuse("Please input SSH Host.", edSSHHost);
    }
    return true;
}

void TPostgresLogonDialog::OpenConnection() {
    // Throws a logic_error when any of the three pointers is missing, for instance when no
    // connection was assigned.
    if (!FConnection || !FSSHConnection || !FOption) {
        throw std::logic_error("The logon dialog has no connection to open.");
    }
    // This runs on the worker thread; the question is a window, so the UI thread asks it while the
    // worker waits for the answer.
    FSSHConnection->OnUnknownHostKey = [this](const std::string& question) {
        // Called on the window's thread, it asks directly; from the worker it queues the question
        // to the window's thread, where RunBusy's event loop runs it, and blocks until the answer
        // is set. The shared promise stays alive for both sides.
        if (QThread::currentThread() == thread()) {
            return AskHostKey(question);
        }
        auto answer = std::make_shared<std::promise<bool>>();
        auto future = answer->get_future();
        QMetaObject::invokeMethod(
            this, [this, question, answer] { answer->set_value(AskHostKey(question)); },
            Qt::QueuedConnection);
        return future.get();
    };
    OpenSSHTunnel(*FOption, *FConnection, *FSSHConnection);
    FConnection->Connect();
}

bool TPostgresLogonDialog::AskHostKey(const std::string& question) {
    // The question is answered without the busy cursor of the connect in progress.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::Question, "Confirm", Q(question), QMessageBox::Ok | QMessageBox::Cancel,
                    this);
    box.setObjectName("HostKeyQuestion");
    // Cancel is the default, so Enter turns an unknown key down.
    box.setDefaultButton(QMessageBox::Cancel);
    const bool accepted = box.exec() == QMessageBox::Ok;
    QApplication::restoreOverrideCursor();
    return accepted;
}

void TPostgresLogonDialog::ShowError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, "Error", text, QMessageBox::Ok, this);
    box.setObjectName("ErrorBox");
    box.exec();
}

void TPostgresLogonDialog::SetStatus(const QString& text, const QColor& color) {
    lblConnect->setText(text);
    // An invalid colour clears the style sheet and the default text colour returns.
    lblConnect->setStyleSheet(color.isValid() ? QString("color: %1").arg(color.name()) : QString());
}

void TPostgresLogonDialog::Connect() {
    // The busy check keeps Enter from starting a second attempt while one runs.
    if (IsBusy() || !CheckInput()) {
        return;
    }
    SetStatus("Connecting ...", QColor());
    PrepareConnect();
    try {
        ControlsToOption(*FOption);
        FOption->SaveToConnections(*FConnection, *FSSHConnection);
        // The logon is named by the server it reaches, never by the local end of its tunnel, so
        // that two tunnelled logons do not overwrite each other in the list.
        const std::string name = FOption->GetConnectionName(*FConnection);
        // False means Cancel gave the attempt up; RunBusy has already disconnected both.
        if (!RunBusy([this] { OpenConnection(); })) {
            SetStatus("Not Connected.", QColor());
            return;
        }
        // A connection that reports no error yet is not connected is not remembered.
        if (!FConnection->Connected()) {
            return;
        }
        // Stored under the name taken before connecting, and made the last logon used.
        FOption->SaveToRegistry(name);
        FOption->SetLastName(name, "");
        Global().Debug(FOption->GetDescription());
    } catch (const std::exception& e) {
        // A tunnel opened for a connection that failed is of no further use.
        FConnection->Disconnect();
        FSSHConnection->Disconnect();
        SetStatus("Cannot Connect.", Qt::red);
        ShowError(Q(e.what() + GetErrorSuffix()));
        return;
    }
    SetStatus(FFormUseMode == TFormUseMode::fumConfig ? "Successful!" : "Connected.", QColor(0, 128, 0));
    // Only a single logon closes the dialog; config and other modes stay open with the status
    // shown.
    if (FFormUseMode == TFormUseMode::fumSingleLogon && FConnection->Connected()) {
        accept();
    }
}

bool TPostgresLogonDialog::RunBusy(const std::function<void()>& work) {
    // A fresh flag each run. Its raw pointer goes to both connections and stays valid because
    // `abort` lives until this returns and the pointers are cleared before then. FAbort being set
    // is what IsBusy reports.
    auto abort = std::make_shared<std::atomic<bool>>(false);
    FAbort = abort;
    FConnection->AbortConnect = abort.get();
    FSSHConnection->AbortConnect = abort.get();
    SetBusy(true);
    std::exception_ptr error;
    QEventLoop loop;
    // `work` and `error` are captured by reference, which holds because this method waits for the
    // thread to end.
    std::unique_ptr<QThread> worker(QThread::create([&work, &error, abort, this] {
        try {
            work();
            if (abort->load()) {
                // Cancelled in a step that does not watch the flag: what it opened is not used.
                FConnection->Disconnect();
                FSSHConnection->Disconnect();
            }
        } catch (...) {
            error = std::current_exception();
        }
    }));
    // Queued, the quit waits in the window thread's queue, so a worker that ends before loop.exec
    // starts still ends the loop.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec();
    // Waits until the thread has fully ended before the unique_ptr deletes it.
    worker->wait();
    FConnection->AbortConnect = nullptr;
    FSSHConnection->AbortConnect = nullptr;
    FAbort.reset();
    SetBusy(false);
    // A cancelled run returns false even if the work finished or failed; its error is dropped.
    if (abort->load()) {
        FConnection->Disconnect();
        FSSHConnection->Disconnect();
        return false;
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return true;
}

void TPostgresLogonDialog::SetBusy(bool busy) {
    // The fields stay as they are while the worker reads them into the connection.
    if (busy) {
        FDisabledWhileBusy.clear();
        // Only direct children are scanned; the SSH fields are disabled through their panel. Help
        // and the busy indicators stay usable.
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w != lblConnect && w != prgConnect && w != btnCancelConnect && w != btnHelp &&
                w->isEnabled()) {
                w->setEnabled(false);
                // Only widgets this disabled are enabled again later, so ones that were already
                // disabled stay disabled.
                FDisabledWhileBusy.push_back(w);
            }
        }
    } else {
        for (QWidget* w : FDisabledWhileBusy) {
            w->setEnabled(true);
        }
        FDisabledWhileBusy.clear();
    }
    btnConnect->setVisible(!busy && FFormUseMode != TFormUseMode::fumSwitchLogon);
    btnCancelConnect->setEnabled(busy);
    btnCancelConnect->setVisible(busy);
    // Cancel becomes the default while busy, so Enter gives the attempt up.
    btnCancelConnect->setDefault(busy);
    btnConnect->setDefault(!busy);
    prgConnect->setVisible(busy);
    if (busy) {
        btnCancelConnect->setFocus();
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void TPostgresLogonDialog::CancelConnect() {
    // Does nothing when idle. The outcome is handled where RunBusy returns.
    if (FAbort) {
        FAbort->store(true);
        // Connecting and the tunnel's log-in watch the flag; a running statement is stopped on
        // the server.
        FQueryCancel->Send();
        SetStatus("Cancelling ...", QColor());
        // Disabled so it is pressed only once per attempt.
        btnCancelConnect->setEnabled(false);
    }
}

void TPostgresLogonDialog::reject() {
    // Escape or closing the window while connecting gives the attempt up first; the dialog closes
    // once it ended.
    if (IsBusy()) {
        CancelConnect();
        return;
    }
    QDialog::reject();
}

void TPostgresLogonDialog::FillDatabaseList() {
    // Saved first: adding items to the emptied list replaces the edit text.
    const QString text = cbbDatabase->currentText();
    // Skips the query while the text is unchanged since the last fill. Example: after a fill with
    // "postgres", reopening the list does nothing; typing "sales" refills it.
    if (FDBListFilled && text == FDBFilterText) {
        return;
    }
    if (!CheckInput()) {
        return;
    }
    if (IsBusy()) {
        return;
    }
    std::vector<std::string> names;
    // The status text and colour are put back afterwards, whatever the outcome.
    const QString status = lblConnect->text();
    const QString style = lblConnect->styleSheet();
    SetStatus("Connecting ...", QColor());
    bool done = false;
    try {
        ControlsToOption(*FOption);
        FOption->SaveToConnections(*FConnection, *FSSHConnection);
        // Set after SaveToConnections, so it replaces the typed database only for this listing.
        FConnection->Database = MaintenanceDatabase;
        done = RunBusy([this, &names] {
            OpenConnection();
            FQueryCancel->Arm(FConnection->Pg().Handle());
            // A cancel that came before the handle was armed found nothing to stop.
            if (FAbort && FAbort->load()) {
                FQueryCancel->Disarm();
                return;
            }
            try {
                const auto dictionary =
                    TRttiUtil::AsType<TUniDBDictionary>(TDBObjectFactory::CreateDBDictionary(FConnection));
                names = dictionary->GetDatabases();
            } catch (...) {
                // Disarmed on every path, so no handle outlives the statement it was armed for.
                FQueryCancel->Disarm();
                throw;
            }
            FQueryCancel->Disarm();
        });
    } catch (const std::exception& e) {
        FConnection->Disconnect();
        FSSHConnection->Disconnect();
        lblConnect->setText(status);
        lblConnect->setStyleSheet(style);
        ShowError(Q(e.what()));
        return;
    }
    // The listing connection and its tunnel are always closed; the dialog does not stay connected
    // after filling the list.
    FConnection->Disconnect();
    FSSHConnection->Disconnect();
    lblConnect->setText(status);
    lblConnect->setStyleSheet(style);
    // A cancelled listing leaves the list as it was.
    if (!done) {
        return;
    }
    cbbDatabase->clear();
    for (const auto& name : names) {
        cbbDatabase->addItem(Q(name));
    }
    // With no names the typed text is kept; otherwise its exact match or the first name is chosen.
    // Example: names {"postgres", "sales"} with text "sale" select "postgres".
    if (names.empty()) {
        cbbDatabase->setEditText(text);
    } else {
        const int index = cbbDatabase->findText(text, Qt::MatchExactly);
        cbbDatabase->setCurrentIndex(index >= 0 ? index : 0);
    }
    // Stores the text shown after the fill, so reopening without typing does not query again.
    FDBFilterText = cbbDatabase->currentText();
    FDBListFilled = true;
}

void TPostgresLogonDialog::Help() {
    // Without a connection the provider is "postgresql", giving help/logon/postgresql_logon.html
    // under the program's folder; "sql server" maps to the "mssql" page.
    const QString provider = FConnection ? Q(FConnection->ProviderName).toLower() : QString("postgresql");
    const QString topic = QCoreApplication::applicationDirPath() + "/help/logon/" +
                          (provider == "sql server" ? QString("mssql") : provider) + "_logon.html";
    if (QFileInfo::exists(topic)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(topic));
        return;
    }
    // Without a help page a short built-in text is shown instead.
    QMessageBox::information(this, windowTitle(),
                             "Enter the PostgreSQL server's host name or address, its port, your user name "
                             "and password, and the database to work in; the drop-down of Database lists "
                             "the server's databases. Open \"SSH Tunnel\" to reach a server through an SSH "
                             "server. Connect tests the logon and remembers it under Recent Databases.");
}

} // namespace kestrin
