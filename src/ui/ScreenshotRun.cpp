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
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <string>

namespace kestrin {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void Save(QWidget& widget, const QString& folder, const QString& name) {
    widget.grab().save(QDir(folder).filePath(name + ".png"));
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
            if (dialog != nullptr && dialog->objectName() != "StartTaskDlg") {
                Save(*dialog, folder, "logon-dialog");
                dialog->close();
            }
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
    QTimer::singleShot(2500, &form, [folder] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            Save(*dialog, folder, "start-dialog");
            dialog->close();
        }
    });
    QTimer::singleShot(3500, &form, [&form, folder] {
        Save(form, folder, "main-window");
        TSqlForm* query = form.FormManager().OpenQuery();
        if (query != nullptr) {
            query->SetSqlText("select n as id, 'row ' || n as name, now() as created\n"
                              "from generate_series(1, 1000) as n;");
            query->RunSql();
        }
    });
    QTimer::singleShot(7500, &form, [&form, folder] {
        Save(form, folder, "sql-window");
        // The wizard's own windows: a bare page with the steps of "Import From File", the
        // "Select Convert Type" dialog and the "Save Session" dialog.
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
    });
    return true;
}

} // namespace kestrin
