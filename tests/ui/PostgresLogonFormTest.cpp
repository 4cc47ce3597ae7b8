/*
 * Drives the PostgreSQL logon dialog offscreen against a test database server and a test SSH
 * server, reaching the form through the logon object that hands it out. The fixture registers the
 * Postgres classes and the form, makes the logon, and works every control by its object name. A
 * timer-driven answerer clicks the message boxes that blocking calls open, and it keeps their
 * texts. The tests cover defaults and accessible names, saved logons and preselection, connect
 * failures, the cached database list, and cancelling a connect, listing or SSH handshake that
 * never answers. They also cover the SSH host-key checks. Two helpers shape the server side: a
 * loopback port that never accepts, and a view that stalls the database listing.
 */
#include "ui/forms/PostgresLogonForm.h"

#include "UiTestApp.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBLogon.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "pgaccess/SSHConnection.h"
#include "platform/UserStore.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrin {
namespace {

using test::PgTestServer;
using test::ReadFile;
using test::SshTestServer;
using test::WriteFile;

// Answers the message boxes the dialog opens, in order, and keeps what they said. A box that
// comes when no answer is left is cancelled (or closed) and recorded too.
class TBoxAnswerer {
public:
    // Polling starts at once, every 5 ms. Boxes opened later by a blocking call on this thread are
    // still answered, because a message box's exec runs a nested event loop in which this timer
    // keeps firing.
    explicit TBoxAnswerer(std::deque<QMessageBox::StandardButton> answers = {})
        : FAnswers(std::move(answers)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start(5);
    }
    // The texts of every box seen so far, in the order the boxes appeared, including boxes
    // answered with the default Cancel.
    const std::vector<std::string>& Texts() const { return FTexts; }
    // Each text is followed by a "--" separator line, so a failure message shows where one box
    // ends and the next begins.
    std::string Joined() const {
        std::string all;
        for (const auto& t : FTexts) {
            all += t + "\n--\n";
        }
        return all;
    }

private:
    // A box can still be the active modal widget on a later tick. Comparing it with FLast keeps
    // such a box from being recorded and clicked twice.
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == FLast) {
            return;
        }
        FLast = box;
        FTexts.push_back(box->text().toStdString());
        // Once the queued answers run out, every further box gets Cancel. A box that is closed
        // this way is still recorded, so a test can see that it came at all.
        QMessageBox::StandardButton answer = QMessageBox::Cancel;
        if (!FAnswers.empty()) {
            answer = FAnswers.front();
            FAnswers.pop_front();
        }
        // A box without the queued button, such as an error with only Ok, falls back to Ok. The
        // queued answer is used up by every box, whether the button matches or not.
        QAbstractButton* button = box->button(answer);
        if (!button) {
            button = box->button(QMessageBox::Ok);
        }
        button->click();
    }

    QTimer FTimer;
    std::deque<QMessageBox::StandardButton> FAnswers;
    std::vector<std::string> FTexts;
    // The box last answered. It is only compared against, never dereferenced.
    QMessageBox* FLast = nullptr;
};

// What a screen reader announces a control by: its name, or (for a drop-down, whose name on Linux
// is its current text) the label that names it through its label relation.
std::string AccessibleLabel(QWidget* widget) {
    // Returns an empty string when the widget has no accessible interface.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface) {
        return {};
    }
    // For a combo box, the first label that names it through a label relation is used. A combo box
    // with no such relation gives an empty string.
    if (qobject_cast<QComboBox*>(widget)) {
        for (const auto& [other, relation] : iface->relations(QAccessible::Label)) {
            return other->text(QAccessible::Name).toStdString();
        }
        return {};
    }
    return iface->text(QAccessible::Name).toStdString();
}

class PostgresLogonFormTest : public test::TPrivateHomeTest {
protected:
    // The Postgres classes and this form are registered before the logon is made from the name
    // "Postgres". The form the logon hands back must be a TPostgresLogonForm, or the test stops
    // here.
    void SetUp() override {
        RegisterPostgresDBClasses();
        TPostgresLogonForm::Register();
        TSSHConnection::SetDefaultHostKeyHandler(nullptr);
        Logon = std::make_unique<TDBLogon>("Postgres");
        Form = dynamic_cast<TPostgresLogonForm*>(Logon->GetLogonForm());
        ASSERT_NE(Form, nullptr);
    }
    // Drops the logon before the fixture's members, the test servers and the application, are
    // destroyed.
    void TearDown() override { Logon.reset(); }

    // The dialog as the logon opens it, shown without a modal loop.
    QDialog& Open() {
        // Binds the form to the logon's connection in single-logon mode. In that mode a successful
        // connect hides the dialog, which is what the later tests check. show() instead of exec()
        // keeps control in the test.
        Form->SetConnection(&Logon->GetConnection());
        Form->SetFormUseMode(TFormUseMode::fumSingleLogon);
        QDialog& dialog = Form->Dialog();
        dialog.show();
        return dialog;
    }

    // A missing child records a nonfatal failure that names the object, and null is still
    // returned.
    template <class T> T* Find(const char* name) {
        T* widget = Form->Dialog().findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Looks for the widget kinds in this order and returns the first one found with that object
    // name. A spin box's text includes any prefix or suffix.
    std::string Text(const char* name) {
        if (auto* edit = Form->Dialog().findChild<QLineEdit*>(name)) {
            return edit->text().toStdString();
        }
        if (auto* spin = Form->Dialog().findChild<QSpinBox*>(name)) {
            return spin->text().toStdString();
        }
        if (auto* combo = Form->Dialog().findChild<QComboBox*>(name)) {
            return combo->currentText().toStdString();
        }
        if (auto* label = Form->Dialog().findChild<QLabel*>(name)) {
            return label->text().toStdString();
        }
        ADD_FAILURE() << "no text control " << name;
        return {};
    }

    // A spin box gets the text's integer value, which is 0 when the text is not a number. A combo
    // box gets only its edit text, without choosing an item, the way a person typing into it
    // would.
    void SetText(const char* name, const std::string& text) {
        const QString value = QString::fromStdString(text);
        if (auto* edit = Form->Dialog().findChild<QLineEdit*>(name)) {
            edit->setText(value);
        } else if (auto* spin = Form->Dialog().findChild<QSpinBox*>(name)) {
            spin->setValue(value.toInt());
        } else if (auto* combo = Form->Dialog().findChild<QComboBox*>(name)) {
            combo->setEditText(value);
        } else {
            ADD_FAILURE() << "no text control " << name;
        }
    }

    void Tick(const char* name, bool on) { Find<QCheckBox>(name)->setChecked(on); }

    // The test database's logon typed into the fields.
    void TypeTestServer() {
        // Host, port, user, password and database come from the test server, so a connect from
        // these fields reaches it directly.
        SetText("edServer", Pg.Host);
        SetText("edtPort", Pg.Port);
        SetText("edUsername", Pg.User);
        SetText("edPassword", Pg.Password);
        SetText("cbbDatabase", Pg.Database);
    }

    // The SSH fields set to the test sshd, in front of the test database.
    void TypeTunnel() {
        TypeTestServer();
        SetText("edServer", "db.behind.tunnel"); // the tunnel reaches the database at the SSH host
        // Opens the tunnel group, which starts folded, before its fields are filled.
        Find<QToolButton>("btnSSHTunnel")->setChecked(true);
        Tick("chkUseSSH", true);
        SetText("edSSHHost", Ssh.Host);
        SetText("edtSSHPort", std::to_string(Ssh.Port));
        SetText("edSSHUsername", Ssh.User);
        SetText("edSSHPassword", Ssh.Password);
    }

    void ClickConnect() { Find<QPushButton>("btnConnect")->click(); }

    // The name a direct logon is saved under. For user "u" on host "localhost", port "5432" and
    // database "d" it gives "u@localhost:5432:d".
    std::string DirectLogonName() const {
        return Pg.User + "@" + Pg.Host + ":" + Pg.Port + ":" + Pg.Database;
    }

    // The names currently held in the logon option store.
    std::vector<std::string> SavedNames() const {
        std::vector<std::string> names;
        Logon->GetOption().GetNameList(names);
        return names;
    }

    // App is declared first, so the QApplication exists before any widget the fixture makes.
    std::unique_ptr<QApplication> App = test::MakeTestApplication();
    test::TPgTestServer Pg = PgTestServer();
    test::TSshTestServer Ssh = SshTestServer();
    std::unique_ptr<TDBLogon> Logon;
    TPostgresLogonForm* Form = nullptr;
};

TEST_F(PostgresLogonFormTest, WithoutSavedLogonsTheFieldsHoldTheirDefaultsAndEveryControlIsNamed) {
    QDialog& dialog = Open();
    EXPECT_EQ(dialog.windowTitle(), "Logon - Kestrin");
    EXPECT_EQ(Find<QComboBox>("cbbRecentDatabases")->count(), 0);
    EXPECT_EQ(Text("edServer"), "localhost");
    EXPECT_EQ(Text("edtPort"), "5432");
    EXPECT_EQ(Text("edUsername"), "");
    EXPECT_EQ(Text("cbbDatabase"), "postgres");
    EXPECT_TRUE(Find<QCheckBox>("chkUseUnicode")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("chkSavePassword")->isChecked());
    EXPECT_EQ(Text("lblConnect"), "Not Connected.");
    EXPECT_EQ(Find<QLineEdit>("edPassword")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Find<QPushButton>("btnConnect")->isDefault());
    EXPECT_FALSE(Find<QWidget>("pnlSSHTunnel")->isVisible()) << "the tunnel group starts folded";
    // The dialog opens at a fixed width of 394.
    EXPECT_EQ(dialog.width(), 394);

    // What a screen reader says for each control a person uses.
    const std::pair<const char*, const char*> names[] = {
        {"cbbRecentDatabases", "Recent Databases"},
        {"edServer", "Server"},
        {"edtPort", "Port"},
        {"edUsername", "Username"},
        {"edPassword", "Password"},
        {"chkSavePassword", "Save Password"},
        {"cbbDatabase", "Database"},
        {"chkUseUnicode", "Use Unicode"},
        {"btnConnect", "Connect"},
        {"btnHelp", "Help"},
        {"btnSSHTunnel", "SSH Tunnel"},
        {"chkUseSSH", "Use SSH Tunnel"},
        {"edSSHHost", "SSH Host"},
        {"edtSSHPort", "SSH Port"},
        {"edSSHUsername", "SSH Username"},
        {"edSSHPassword", "SSH Password"},
        {"chkSSHSavePassword", "Save Password"},
    };
    // Each pair is the object name to look up and the name a screen reader should announce for it.
    for (const auto& [objectName, accessibleName] : names) {
        QWidget* widget = Find<QWidget>(objectName);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(AccessibleLabel(widget), accessibleName) << objectName;
    }
}

TEST_F(PostgresLogonFormTest, SavedLogonsPreselectTheLastOneAndChoosingAnotherLoadsIt) {
    TPostgresDBLogonOption plain;
    plain.Server = "plain.example";
    plain.Port = "5433";
    plain.UserName = "alice";
    plain.Database = "sales";
    plain.Password = "not kept";
    plain.UseUnicode = "False";
    // Stored under the given name. This one sets no SavePassword, so its password is expected not
    // to come back when it is loaded.
    plain.SaveToRegistry("alice@plain");

    TPostgresDBLogonOption tunnelled;
    tunnelled.Server = "db.inside";
    tunnelled.Port = "5432";
    tunnelled.UserName = "bob";
    tunnelled.Database = "stock";
    tunnelled.Password = "kept secret";
    tunnelled.SavePassword = true;
    tunnelled.UseUnicode = "True";
    tunnelled.UseSSH = true;
    tunnelled.SSHOption = {"gate.example", 2222, "gatekeeper", true, false, "ssh secret"};
    tunnelled.SaveToRegistry("bob@tunnel");
    // Marks this logon as the last one used, which is why it is preselected on Open.
    tunnelled.SetLastName("bob@tunnel", "");

    // A stored port that is not a number is applied as 5432.
    TUserStore store;
    // Overwrites the saved port after SaveToRegistry, so the stored value is not a number. Loading
    // that logon at 705 shows 5432.
    store.WriteString(plain.GetKeyPath("alice@plain"), "Port", "54x3");

    Open();
    auto* recent = Find<QComboBox>("cbbRecentDatabases");
    ASSERT_EQ(recent->count(), 2);
    EXPECT_EQ(recent->currentText(), "bob@tunnel");
    EXPECT_EQ(Text("edServer"), "db.inside");
    EXPECT_EQ(Text("edUsername"), "bob");
    EXPECT_EQ(Text("edPassword"), "kept secret");
    EXPECT_TRUE(Find<QCheckBox>("chkSavePassword")->isChecked());
    EXPECT_EQ(Text("cbbDatabase"), "stock");
    EXPECT_TRUE(Find<QCheckBox>("chkUseUnicode")->isChecked());
    EXPECT_TRUE(Find<QWidget>("pnlSSHTunnel")->isVisible()) << "a tunnelled logon shows its tunnel";
    EXPECT_TRUE(Find<QCheckBox>("chkUseSSH")->isChecked());
    EXPECT_EQ(Text("edSSHHost"), "gate.example");
    EXPECT_EQ(Text("edtSSHPort"), "2222");
    EXPECT_EQ(Text("edSSHUsername"), "gatekeeper");
    EXPECT_EQ(Text("edSSHPassword"), "ssh secret");
    EXPECT_TRUE(Find<QLineEdit>("edSSHHost")->isEnabled());

    // Choosing another entry loads all of its fields. It also turns the SSH fields off, because
    // this logon does not use SSH.
    recent->setCurrentIndex(recent->findText("alice@plain"));
    EXPECT_EQ(Text("edServer"), "plain.example");
    EXPECT_EQ(Text("edtPort"), "5432");
    EXPECT_EQ(Text("edUsername"), "alice");
    EXPECT_EQ(Text("edPassword"), "") << "a password not asked to be kept is not stored";
    EXPECT_EQ(Text("cbbDatabase"), "sales");
    EXPECT_FALSE(Find<QCheckBox>("chkUseUnicode")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("chkUseSSH")->isChecked());
    EXPECT_FALSE(Find<QLineEdit>("edSSHHost")->isEnabled());
}

TEST_F(PostgresLogonFormTest, ConnectSavesTheLogonAndTheNextLogonPreselectsIt) {
    QDialog& dialog = Open();
    TypeTestServer();
    // The surrounding spaces are trimmed: the saved name at 722 holds the bare user name.
    SetText("edUsername", "  " + Pg.User + " ");
    ClickConnect();
    ASSERT_TRUE(Logon->IsConnected());
    EXPECT_FALSE(dialog.isVisible()) << "a single logon closes the dialog once connected";
    EXPECT_EQ(Text("lblConnect"), "Connected.");
    EXPECT_EQ(SavedNames(), std::vector<std::string>{DirectLogonName()});
    EXPECT_EQ(Logon->GetOption().GetLastName(""), DirectLogonName());

    // The next logon, the whole way through the logon object: the saved logon is preselected
    // and filled in, but its password was not kept, so it is typed again.
    Logon->Logoff();
    // The answerer is made before LogonByDialog, which blocks in the dialog's modal loop. The
    // single-shot runs inside that loop, checks the preselected fields, types the password and
    // connects.
    TBoxAnswerer boxes;
    QTimer::singleShot(0, [this] {
        EXPECT_EQ(Text("cbbRecentDatabases"), DirectLogonName());
        EXPECT_EQ(Text("edUsername"), Pg.User);
        EXPECT_EQ(Text("edServer"), Pg.Host);
        EXPECT_EQ(Text("edPassword"), "");
        SetText("edPassword", Pg.Password);
        Tick("chkSavePassword", true);
        ClickConnect();
    });
    EXPECT_TRUE(Logon->LogonByDialog()) << boxes.Joined();
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Joined();

    // Reads back the stored logon to show that ticking Save Password on the second connect kept
    // the password.
    TPostgresDBLogonOption saved;
    saved.LoadFromRegistry(DirectLogonName());
    EXPECT_EQ(saved.Password, Pg.Password) << "kept once asked to";
    EXPECT_FALSE(saved.UseSSH);
}

TEST_F(PostgresLogonFormTest, RefusedInputAndFailedConnectKeepTheDialogOpenAndSaveNothing) {
    QDialog& dialog = Open();
    // Activated so that the focus check at 755 sees the field that was refused.
    dialog.activateWindow();
    {
        TBoxAnswerer boxes;
        // A server of spaces counts as empty: it is refused before any connect, and focus goes to
        // the field.
        SetText("edServer", "   ");
        ClickConnect();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please input Server."});
        EXPECT_EQ(dialog.focusWidget(), Find<QWidget>("edServer"));
        EXPECT_EQ(Text("lblConnect"), "Not Connected.");
    }
    {
        TBoxAnswerer boxes;
        TypeTestServer();
        SetText("edPassword", Pg.Password + "-wrong");
        ClickConnect();
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_NE(boxes.Texts()[0].find("password authentication failed"), std::string::npos)
            << boxes.Joined();
        EXPECT_EQ(Text("lblConnect"), "Cannot Connect.");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(Logon->IsConnected());
        EXPECT_TRUE(SavedNames().empty());
    }
}

TEST_F(PostgresLogonFormTest, DatabaseListIsReadOnceUntilTheFieldChanges) {
    const std::string probe = "kestrin_logon_probe";
    const auto admin = test::ConnectTestDatabase();
    // Removes a probe database that an earlier run may have left behind.
    admin->Pg().Exec("DROP DATABASE IF EXISTS " + probe);

    Open();
    TypeTestServer();
    auto* database = Find<TDropDownComboBox>("cbbDatabase");
    // Opening the drop-down reads the database list through a short connection of its own. The
    // popup is hidden again at once.
    database->showPopup();
    database->hidePopup();
    EXPECT_GE(database->findText(QString::fromStdString(Pg.Database)), 0);
    EXPECT_GE(database->findText("postgres"), 0);
    // Template databases are left out of the list.
    EXPECT_LT(database->findText("template0"), 0);
    EXPECT_EQ(Text("cbbDatabase"), Pg.Database) << "the typed database stays chosen";
    EXPECT_FALSE(Logon->IsConnected()) << "listing leaves the connection closed";

    // A database made now shows only once the list is read again, which a second drop-down with
    // the same text does not do.
    admin->Pg().Exec("CREATE DATABASE " + probe);
    database->showPopup();
    database->hidePopup();
    EXPECT_LT(database->findText(QString::fromStdString(probe)), 0);

    // A changed text makes the next popup read the list again. Since no database has this name,
    // the first entry is chosen instead.
    SetText("cbbDatabase", "no_such_database");
    database->showPopup();
    database->hidePopup();
    EXPECT_GE(database->findText(QString::fromStdString(probe)), 0);
    EXPECT_EQ(database->currentIndex(), 0) << "an unknown name gives way to the first database";

    // Listing with a wrong password shows the error and keeps the list.
    const int count = database->count();
    SetText("cbbDatabase", "other");
    SetText("edPassword", "wrong");
    {
        TBoxAnswerer boxes;
        database->showPopup();
        database->hidePopup();
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_NE(boxes.Texts()[0].find("password authentication failed"), std::string::npos)
            << boxes.Joined();
    }
    EXPECT_EQ(database->count(), count);
    admin->Pg().Exec("DROP DATABASE " + probe);
}

// A port on loopback that takes connections into its queue but never accepts one, so a client's
// logon waits for an answer that never comes.
class TSilentPort {
public:
    // The address is zeroed, so its port is 0 and the kernel picks a free port on loopback, which
    // getsockname then reads back. Because the socket listens, the kernel finishes a client's TCP
    // handshake into the queue of 8 without any accept, so the client's connect succeeds and then
    // waits for bytes.
    TSilentPort() {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&addr), size) != 0 || ::listen(FFd, 8) != 0 ||
            ::getsockname(FFd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
            ADD_FAILURE() << "no listening socket";
        }
        Port = ntohs(addr.sin_port);
    }
    ~TSilentPort() { ::close(FFd); }
    TSilentPort(const TSilentPort&) = delete;
    TSilentPort& operator=(const TSilentPort&) = delete;
    /// Whether a client's connection waits in the queue.
    bool Waiting() const {
        // A zero timeout makes poll return at once. On a listening socket, POLLIN means a
        // connection is waiting in the queue.
        pollfd fd{FFd, POLLIN, 0};
        return ::poll(&fd, 1, 0) > 0;
    }
    int Port = 0;

private:
    int FFd = -1;
};

TEST_F(PostgresLogonFormTest, ConnectingKeepsTheWindowAliveAndCancelEndsTheAttempt) {
    QDialog& dialog = Open();
    TypeTestServer();
    TSilentPort silent;
    // The numeric loopback address matches where the silent port is bound.
    SetText("edServer", "127.0.0.1");
    SetText("edtPort", std::to_string(silent.Port));

    // Runs from the dialog's event loop while the connect is under way: once the server side holds
    // the connection, the dialog shows it is busy, and Cancel is pressed.
    bool busyShown = false;
    QTimer watcher;
    // This only fires if the event loop turns while Connect is busy. An idle watcher afterwards
    // proves that it did turn, and that Cancel was clicked.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!silent.Waiting()) {
            return;
        }
        watcher.stop();
        busyShown = Text("lblConnect") == "Connecting ..." && Find<QProgressBar>("prgConnect")->isVisible() &&
                    Find<QPushButton>("btnCancelConnect")->isVisible() &&
                    !Find<QPushButton>("btnConnect")->isVisible() &&
                    !Find<QLineEdit>("edServer")->isEnabled();
        // Clicking Cancel from inside the connect's own event loop ends the attempt without an
        // error box.
        Find<QPushButton>("btnCancelConnect")->click();
    });
    watcher.start(10);
    TBoxAnswerer boxes;
    ClickConnect(); // returns once the attempt ended
    EXPECT_FALSE(watcher.isActive()) << "the event loop never turned while connecting";
    EXPECT_TRUE(busyShown);
    EXPECT_TRUE(boxes.Texts().empty()) << "cancelling is no error: " << boxes.Joined();
    EXPECT_FALSE(Logon->IsConnected());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Text("lblConnect"), "Not Connected.");
    EXPECT_TRUE(Find<QPushButton>("btnConnect")->isVisible());
    EXPECT_FALSE(Find<QPushButton>("btnCancelConnect")->isVisible());
    EXPECT_TRUE(Find<QLineEdit>("edServer")->isEnabled());
    EXPECT_TRUE(SavedNames().empty());

    // Escape while connecting gives the attempt up too and leaves the dialog open; the dialog
    // then still connects to a server that answers.
    QTimer escape;
    // reject() is the same path Escape takes. The test expects it to end the attempt while the
    // dialog stays visible.
    QObject::connect(&escape, &QTimer::timeout, [&] {
        if (dialog.findChild<QPushButton*>("btnCancelConnect")->isVisible()) {
            escape.stop();
            dialog.reject();
        }
    });
    escape.start(10);
    ClickConnect();
    EXPECT_FALSE(escape.isActive());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Text("lblConnect"), "Not Connected.");
    SetText("edServer", Pg.Host);
    SetText("edtPort", Pg.Port);
    // Back on the real server, the same dialog connects and closes, so the cancelled attempts left
    // it usable.
    ClickConnect();
    EXPECT_TRUE(Logon->IsConnected()) << boxes.Joined();
    EXPECT_FALSE(dialog.isVisible());
}

// In the "postgres" database, where the dialog reads the database list, the test user's
// pg_database is a view that takes ten minutes to answer, until the guard goes.
class TStalledDatabaseList {
public:
    // Connects as the test user to "postgres" and adds a view named pg_database that sleeps 600
    // seconds per query. It then sets that role's search_path in "postgres" so that an unqualified
    // pg_database finds the view before pg_catalog. A role setting of this kind takes effect only
    // in new sessions, so FAdmin's own session is unaffected, while the dialog's listing
    // connection, which is new, is stalled.
    explicit TStalledDatabaseList(const test::TPgTestServer& pg) : FUser(pg.User) {
        TPgConnectParams params;
        params.Host = pg.Host;
        params.Port = pg.Port;
        params.User = pg.User;
        params.Password = pg.Password;
        params.Database = "postgres";
        FAdmin.Connect(params);
        // Clears a schema an earlier run may have left, so CREATE SCHEMA does not fail.
        FAdmin.Exec("DROP SCHEMA IF EXISTS kestrin_stall CASCADE");
        FAdmin.Exec("CREATE SCHEMA kestrin_stall");
        FAdmin.Exec("CREATE VIEW kestrin_stall.pg_database AS SELECT d.datname, d.datistemplate "
                    "FROM pg_catalog.pg_database d CROSS JOIN pg_sleep(600) s");
        FAdmin.Exec("ALTER ROLE \"" + FUser +
                    "\" IN DATABASE postgres SET search_path = kestrin_stall, pg_catalog");
    }
    // Puts the role's search path back and removes the view, so later connections list databases
    // normally.
    ~TStalledDatabaseList() {
        FAdmin.Exec("ALTER ROLE \"" + FUser + "\" IN DATABASE postgres RESET search_path");
        FAdmin.Exec("DROP SCHEMA kestrin_stall CASCADE");
    }
    /// Sessions whose database listing runs on the server.
    int Running() {
        return std::stoi(FAdmin
                             .Exec("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                   "AND query LIKE 'SELECT datname FROM pg_database%'")
                             .Value(0, 0));
    }

private:
    std::string FUser;
    TPgConnection FAdmin;
};

TEST_F(PostgresLogonFormTest, CancelStopsTheDatabaseListingOnTheServer) {
    TStalledDatabaseList stalled(Pg);
    Open();
    TypeTestServer();
    auto* database = Find<TDropDownComboBox>("cbbDatabase");
    bool busyShown = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Waits until the listing query is actually running on the server, so that Cancel
        // interrupts work in progress.
        if (stalled.Running() == 0) {
            return;
        }
        watcher.stop();
        busyShown =
            Find<QPushButton>("btnCancelConnect")->isVisible() && Text("lblConnect") == "Connecting ...";
        Find<QPushButton>("btnCancelConnect")->click();
    });
    watcher.start(20);
    TBoxAnswerer boxes;
    // Returns once the listing ended: without the cancel reaching the server that would take
    // the view's ten minutes.
    database->showPopup();
    database->hidePopup();
    EXPECT_FALSE(watcher.isActive());
    EXPECT_TRUE(busyShown);
    EXPECT_TRUE(boxes.Texts().empty()) << "cancelling is no error: " << boxes.Joined();
    // No listing query is left on the server: the cancel reached the server and did not just
    // abandon the client side.
    EXPECT_EQ(stalled.Running(), 0);
    // The list was never read in this test, so it stays empty.
    EXPECT_EQ(database->count(), 0) << "the list stays as it was";
    EXPECT_EQ(Text("cbbDatabase"), Pg.Database);
    EXPECT_EQ(Text("lblConnect"), "Not Connected.");
    EXPECT_FALSE(Logon->IsConnected());
    EXPECT_TRUE(Find<QPushButton>("btnConnect")->isVisible());
}

class PostgresLogonFormTunnelTest : public PostgresLogonFormTest {
protected:
    // The file where the SSH connection stores the host keys it has accepted.
    std::string KnownHosts() const { return Logon->GetSSHConnection().HostKeyStoreFile(); }
};

TEST_F(PostgresLogonFormTunnelTest, UnknownHostKeyIsAskedWithItsFingerprintAndOnlyStoredWhenAccepted) {
    QDialog& dialog = Open();
    TypeTunnel();
    Tick("chkSSHSavePassword", true);
    {
        // The first box is the host-key question, answered with Cancel. The second is the error
        // that follows, answered with Ok.
        TBoxAnswerer boxes({QMessageBox::Cancel, QMessageBox::Ok});
        ClickConnect();
        ASSERT_EQ(boxes.Texts().size(), 2u) << boxes.Joined();
        EXPECT_NE(boxes.Texts()[0].find("SHA256 fingerprint: SHA256:"), std::string::npos) << boxes.Joined();
        EXPECT_NE(boxes.Texts()[1].find("was not accepted"), std::string::npos) << boxes.Joined();
        EXPECT_EQ(Text("lblConnect"), "Cannot Connect.");
        EXPECT_FALSE(Logon->IsConnected());
        EXPECT_FALSE(Logon->GetSSHConnection().Connected());
        // A refused key is not written to the store.
        EXPECT_EQ(ReadFile(KnownHosts()).find("ssh-ed25519"), std::string::npos);
        EXPECT_TRUE(SavedNames().empty());
    }
    std::string question;
    {
        // The key is still unknown, so the question comes again. This time it is accepted, and the
        // connect goes through the tunnel.
        TBoxAnswerer boxes({QMessageBox::Ok});
        ClickConnect();
        ASSERT_EQ(boxes.Texts().size(), 1u) << boxes.Joined();
        question = boxes.Texts()[0];
    }
    ASSERT_TRUE(Logon->IsConnected());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Logon->GetConnection().Pg().Exec("SELECT 41 + 1").Value(0, 0), "42");
    // The fingerprint read from the stored key must be the one the question showed, so the key
    // that was asked about is the key that was kept.
    const std::string sha256 = test::StoredSha256Fingerprint(KnownHosts());
    ASSERT_EQ(sha256.rfind("SHA256:", 0), 0u) << sha256;
    EXPECT_NE(question.find("SHA256 fingerprint: " + sha256 + "."), std::string::npos) << question;
    EXPECT_NE(question.find(Ssh.Fingerprint), std::string::npos) << question;

    // Saved under the database server it reaches, with its tunnel.
    const std::string name = Pg.User + "@db.behind.tunnel:" + Pg.Port + ":" + Pg.Database;
    EXPECT_EQ(SavedNames(), std::vector<std::string>{name});
    TPostgresDBLogonOption saved;
    saved.LoadFromRegistry(name);
    EXPECT_TRUE(saved.UseSSH);
    EXPECT_EQ(saved.SSHOption.SSHHost, Ssh.Host);
    EXPECT_EQ(saved.SSHOption.SSHPort, Ssh.Port);
    EXPECT_EQ(saved.SSHOption.SSHUserName, Ssh.User);
    EXPECT_EQ(saved.SSHOption.SSHPassword, Ssh.Password);

    // The next logon needs no typing and asks nothing: the key is known now.
    Logon->Logoff();
    TBoxAnswerer boxes;
    // The saved logon fills the SSH fields, including the SSH password, which was asked to be kept
    // at 982. Only the database password, never asked to be kept, is typed again.
    QTimer::singleShot(0, [this] {
        SetText("edPassword", Pg.Password);
        ClickConnect();
    });
    EXPECT_TRUE(Logon->LogonByDialog()) << boxes.Joined();
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Joined();
    EXPECT_TRUE(Logon->GetSSHConnection().Connected());
}

TEST_F(PostgresLogonFormTunnelTest, ChangedHostKeyIsAnErrorAndNeverAsked) {
    // Known-hosts entries for a port other than 22 name the host as "[host]:port", so the stored
    // line must use that form to match.
    const std::string host = Ssh.Port == 22 ? Ssh.Host : "[" + Ssh.Host + "]:" + std::to_string(Ssh.Port);
    // A stored key for the same host that is not the server's key.
    const std::string other =
        host + " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHE3vZfApkDE6NiqnYXy1+O6Zw5b5OPjJ81vDSKSSBTt\n";
    WriteFile(KnownHosts(), other);

    QDialog& dialog = Open();
    TypeTunnel();
    // Two answers are queued, but only one box may come. A changed key is reported as an error,
    // with no question about trusting it.
    TBoxAnswerer boxes({QMessageBox::Ok, QMessageBox::Ok});
    ClickConnect();
    ASSERT_EQ(boxes.Texts().size(), 1u) << boxes.Joined();
    EXPECT_NE(boxes.Texts()[0].find("differs from the key stored"), std::string::npos) << boxes.Joined();
    EXPECT_EQ(Text("lblConnect"), "Cannot Connect.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(Logon->IsConnected());
    EXPECT_EQ(ReadFile(KnownHosts()), other) << "the stored key stays as it was";
}

TEST_F(PostgresLogonFormTunnelTest, CancelGivesUpTheSshHandshake) {
    // An SSH server that takes the connection and never says a word; the tunnel waits for it
    // without a time limit, so only Cancel ends the attempt.
    TSilentPort silent;
    // Zero removes the tunnel's connect time limit, so only Cancel can end the wait.
    Logon->GetSSHConnection().ConnectTimeout = 0;
    QDialog& dialog = Open();
    TypeTunnel();
    SetText("edSSHHost", "127.0.0.1");
    SetText("edtSSHPort", std::to_string(silent.Port));
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (silent.Waiting()) {
            watcher.stop();
            Find<QPushButton>("btnCancelConnect")->click();
        }
    });
    watcher.start(10);
    TBoxAnswerer boxes;
    ClickConnect(); // returns once the attempt ended
    EXPECT_FALSE(watcher.isActive());
    EXPECT_TRUE(boxes.Texts().empty()) << "cancelling is no error: " << boxes.Joined();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Text("lblConnect"), "Not Connected.");
    EXPECT_FALSE(Logon->GetSSHConnection().Connected());
    EXPECT_FALSE(Logon->IsConnected());
    EXPECT_TRUE(SavedNames().empty());
    // Once the attempt is cancelled, the fields that were disabled while connecting are editable
    // again.
    EXPECT_TRUE(Find<QLineEdit>("edSSHHost")->isEnabled());
}

} // namespace
} // namespace kestrin
