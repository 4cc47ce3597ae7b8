#include "ui/ScreenshotRun.h"

#include "pgaccess/DBConnection.h"
#include "pgaccess/DBLogon.h"
#include "pgaccess/DBObjectFactory.h"
#include "ui/FormManager.h"
#include "ui/forms/MainForm.h"
#include "ui/forms/SelectSourceFileTypeDlg.h"
#include "ui/forms/SessionSaveDlg.h"
#include "ui/forms/SqlForm.h"
#include "ui/pages/DestPageShots.h"
#include "ui/pages/RunPageScreenshots.h"
#include "ui/pages/SourcePageShots.h"
#include "ui/wizard/WizardDlg.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace kestrin {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void Save(QWidget& widget, const QString& folder, const QString& name) {
    widget.grab().save(QDir(folder).filePath(name + ".png"));
}

// A loopback port whose connections wait in its queue and never get an answer; -1 when none.
int SilentPort() {
    static const int listener = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd, 4) != 0) {
            return -1;
        }
        return fd;
    }();
    sockaddr_in addr{};
    socklen_t size = sizeof addr;
    if (listener < 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        return -1;
    }
    return ntohs(addr.sin_port);
}

// The process's peak resident memory in kB (VmHWM).
long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

/// The wizard's own windows, then the end of the run: a bare page with the steps of "Import From
/// File", the "Select Convert Type" dialog, the "Save Session" dialog and every page.
void ShootWizardWindows(TMainForm& form, const QString& folder) {
    auto* page = new TWizardDlg(&form);
    page->setWindowFlag(Qt::Window);
    page->setWindowTitle("Source");
    page->wimg1->SetSteps({{"Source", "Open Source"},
                           {"Target", "Set Target"},
                           {"Summary", "Summary"},
                           {"Convert", "Convert Data"}},
                          0);
    page->btnBack->hide();
    page->show();
    form.SelectSourceFileTypeDlg().OpenDialog();
    auto* save = new TSessionSaveDlg(&form);
    save->SetDescription("Save Session (From : /home/ada/data/customers.csv  To : public.customers)");
    save->SetSessionFile("/home/ada/Documents/Kestrin/customers.ldr");
    save->show();
    QTimer::singleShot(800, &form, [&form, folder, page, save] {
        Save(*page, folder, "wizard-page");
        Save(form.SelectSourceFileTypeDlg(), folder, "select-convert-type");
        Save(*save, folder, "session-save-dialog");
        page->close();
        form.SelectSourceFileTypeDlg().close();
        save->close();
        SaveSourcePageShots(folder);
        ShootDestPages(folder, [folder] {
            SaveRunPageScreenshots(folder);
            QApplication::quit();
        });
    });
}

} // namespace

bool StartScreenshotRun(TMainForm& form) {
    const QString folder = QString::fromStdString(Env("KESTRIN_SCREENSHOTS"));
    if (folder.isEmpty()) {
        return false;
    }
    QDir().mkpath(folder);
    form.SetLogonRunner([&form, folder] {
        // The logon dialog as the user meets it (when the window has one), then the logon itself.
        QTimer::singleShot(800, &form, [folder] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || dialog->objectName() == "StartTaskDlg") {
                return;
            }
            Save(*dialog, folder, "logon-dialog");
            // Then the dialog while it connects, to a port that takes the connection and never
            // answers; Cancel ends that attempt.
            auto* server = dialog->findChild<QLineEdit*>("edServer");
            auto* port = dialog->findChild<QSpinBox*>("edtPort");
            auto* connect = dialog->findChild<QPushButton*>("btnConnect");
            const int silent = SilentPort();
            if (server == nullptr || port == nullptr || connect == nullptr || silent <= 0) {
                dialog->close();
                return;
            }
            server->setText("127.0.0.1");
            port->setValue(silent);
            QTimer::singleShot(0, connect, &QPushButton::click);
            QTimer::singleShot(700, dialog, [dialog, folder] {
                Save(*dialog, folder, "logon-connecting");
                if (auto* cancel = dialog->findChild<QPushButton*>("btnCancelConnect")) {
                    cancel->click();
                }
                QTimer::singleShot(300, dialog, &QWidget::close);
            });
        });
        try {
            form.Factory().GetDBLogon()->LogonByDialog();
        } catch (const std::exception&) {
            // A window without a logon dialog: nothing to show.
        }
        TDBConnection& connection = *form.Factory().GetConnection();
        connection.Disconnect();
        connection.Server = Env("KESTRIN_PG_HOST");
        connection.Port = std::atoi(Env("KESTRIN_PG_PORT").c_str());
        connection.Username = Env("KESTRIN_PG_USER");
        connection.Password = Env("KESTRIN_PG_PASSWORD");
        connection.Database = Env("KESTRIN_PG_DATABASE");
        connection.Connect();
        return connection.Connected();
    });
    // After logon: the start dialog, the main window with the tree, then a query window with a result.
    QTimer::singleShot(4000, &form, [folder] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            Save(*dialog, folder, "start-dialog");
            dialog->close();
        }
    });
    QTimer::singleShot(5000, &form, [&form, folder] {
        Save(form, folder, "main-window");
        TSqlForm* query = form.FormManager().OpenQuery();
        if (query != nullptr) {
            query->SetSqlText("select n as id, 'row ' || n as name, now() as created\n"
                              "from generate_series(1, 1000) as n;");
            query->RunSql();
        }
    });
    QTimer::singleShot(9000, &form, [&form, folder] {
        Save(form, folder, "sql-window");
        // A result larger than the window keeps: shown while it arrives and once it ended; then
        // the wizard's windows.
        auto* query = form.findChild<TSqlForm*>();
        if (query == nullptr) {
            QApplication::quit();
            return;
        }
        QObject::connect(query, &TSqlForm::RunFinished, &form, [&form, folder] {
            Save(form, folder, "sql-window-large");
            std::fprintf(stderr, "screenshots: peak resident memory %ld kB\n", PeakResidentKb());
            ShootWizardWindows(form, folder);
        });
        query->SetSqlText("select g, md5(g::text) from generate_series(1, 2000000) g");
        query->RunSql();
        QTimer::singleShot(150, &form, [&form, folder] { Save(form, folder, "sql-window-running"); });
    });
    QTimer::singleShot(180000, &form, [] { QApplication::quit(); });
    return true;
}

} // namespace kestrin
