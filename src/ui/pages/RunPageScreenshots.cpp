/*
 * Produces screenshots of the run pages by performing real imports into a scratch table. A
 * generated CSV and a session file are written to a temporary folder, and the session is loaded.
 * Packages and controllers are then bound to the summary page and the conversion page, the
 * conversion is run to its end, and each page is grabbed. A second session over a folder of three
 * files fills the folder conversion page. Shoot creates the table first and drops it at the end,
 * and any std::exception it throws is logged.
 */
#include "ui/pages/RunPageScreenshots.h"

#include "app/ConvertApp.h"
#include "app/Log.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBObjectFactory.h"
#include "session/ConvertOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/DestSetOptions.h"
#include "session/SessionManager.h"
#include "session/SourceSetOptions.h"
#include "ui/forms/LogonBatchFileCreateDlg.h"
#include "ui/pages/ConvertExecuteUIPackage.h"
#include "ui/pages/ConvertMiscController.h"
#include "ui/pages/ConvertMiscUIPackage.h"
#include "ui/pages/ConvertRowsSelectController.h"
#include "ui/pages/ConvertRowsSelectUIPackage.h"
#include "ui/pages/ConvertSessionExecuteController.h"
#include "ui/pages/GridPreviewController.h"
#include "ui/pages/GridPreviewUIPackage.h"
#include "ui/pages/NItemConvertSessionExecuteController.h"
#include "ui/pages/OutputAllDlg.h"
#include "ui/pages/OutputDlg.h"
#include "ui/pages/PreviewSummaryDlg.h"
#include "ui/wizard/1To1Wizard.h"
#include "ui/wizard/NTo1Wizard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <exception>

namespace kestrin {

namespace {

void Save(QWidget& widget, const QString& folder, const QString& name) {
    // grab renders the widget to a pixmap. The result of save is ignored, so a failed write only
    // leaves that picture out.
    widget.grab().save(QDir(folder).filePath(name + ".png"));
}

void Write(const QString& path, const QString& text) {
    QFile file(path);
    // A file that cannot be opened is skipped without notice.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(text.toUtf8());
    }
}

QString Rows(int from, int to) {
    static const char* const cities[] = {"London", "Helsinki", "Lisbon", "Oslo"};
    QString text = "id,name,city\n";
    for (int id = from; id <= to; ++id) {
        // The city is picked by id modulo 4; for example, id 2501 gives 2501 % 4 = 1, the second
        // city.
        text += QString("%1,Customer %1,%2\n").arg(id).arg(cities[id % 4]);
    }
    return text;
}

// Wraps the given source keys, which must end in CRLF themselves, in a [Load] section followed by
// fixed CRLF-terminated keys for a comma-delimited text with a header row, loaded into
// public.shot_customers.
QString SessionText(const QString& sourceKeys) {
    return "[Load]\r\n" + sourceKeys +
           "SourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestSchema=public\r\n"
           "DestTable=shot_customers\r\nLoadType=0\r\nDestFields=id###|name###|city###\r\n";
}

void Shoot(const QString& folder) {
    auto* factory = dynamic_cast<TConvertSessionObjectFactory*>(SessionObjectFactory());
    TDBObjectFactory* logon = DestDBObjectFactory();
    // Without a convert session factory and a connected destination, no table is created and no
    // pictures are taken.
    if (!factory || !logon || !logon->Connected()) {
        return;
    }
    // The table is dropped and recreated so each run starts empty, with id as its integer primary
    // key.
    logon->GetConnection()->Pg().Exec("drop table if exists public.shot_customers; create table "
                                      "public.shot_customers (id int primary key, name text, city text)");
    // The temporary folder and everything in it are removed when dir goes out of scope at the end
    // of Shoot.
    QTemporaryDir dir;
    const QString file = dir.filePath("customers.csv");
    // Writes 2500 data rows under the header row.
    Write(file, Rows(1, 2500));
    const QString single = dir.filePath("customers.ldr");
    Write(single, SessionText("ConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
                              file + "\r\n"));
    auto session = factory->LoadConvertSession(single.toStdString());

    TPreviewSummaryDlg summary;
    summary.setWindowTitle("Summary");
    summary.wimg1->SetSteps(T1To1Wizard::StepNames(false), 2);
    summary.ShowSummary(*session);
    TGridPreviewUIPackage previewPackage;
    // Each package binds to the same summary page, and each controller receives its options from
    // the loaded session before its package.
    previewPackage.BindControls(summary);
    TGridPreviewController preview;
    preview.SetSourceDestOptions(&session->SourceSetOptions().SourceOptions(),
                                 &session->DestSetOptions().DestOptions());
    preview.SetUIPackage(&previewPackage);
    preview.LoadSessionOptions();
    TConvertRowsSelectUIPackage rowsPackage;
    rowsPackage.BindControls(summary);
    TConvertRowsSelectController rows;
    rows.SetOptions(&session->RowsSelectOptions());
    rows.SetUIPackage(&rowsPackage);
    TConvertMiscUIPackage miscPackage;
    miscPackage.BindControls(summary);
    TConvertMiscController misc;
    misc.SetOptions(&session->MiscOptions());
    misc.SetUIPackage(&miscPackage);
    misc.SaveSessionOptions();
    // The page is shown before the grab so its layout is applied, and hidden afterwards so the
    // next page is grabbed on its own.
    summary.show();
    Save(summary, folder, "summary-page");
    summary.hide();

    TOutputDlg output;
    output.setWindowTitle("Convert");
    output.wimg1->SetSteps(T1To1Wizard::StepNames(false), 3);
    TConvertExecuteUIPackage outputPackage;
    outputPackage.BindControls(output);
    TConvertSessionExecuteController execute;
    execute.SetSession(session.get());
    execute.SetUIPackage(&outputPackage);
    output.show();
    // BeginConvert, the waiting run and EndConvert happen in that order, so the grab shows the
    // page after the run has finished.
    output.BeginConvert();
    execute.ExecuteAndWait();
    output.EndConvert();
    Save(output, folder, "output-page");
    output.hide();

    QDir(dir.path()).mkdir("in");
    Write(dir.filePath("in/january.csv"), Rows(3001, 3400));
    // This file's id is not a number, so it cannot go into the int column; the folder run meets
    // one failing file between two good ones.
    Write(dir.filePath("in/february.csv"), "id,name,city\nnot a number,Nobody,Nowhere\n");
    Write(dir.filePath("in/march.csv"), Rows(3401, 3900));
    const QString multi = dir.filePath("customers.ldm");
    Write(multi,
          SessionText("ConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nDataFolder=" +
                      dir.filePath("in") + "\r\nFilter=*.csv\r\n"));
    auto folderSession = factory->LoadConvertSession(multi.toStdString());
    TOutputAllDlg outputAll;
    outputAll.setWindowTitle("Convert");
    // Marks index 4 of the folder wizard's step list.
    outputAll.wimg1->SetSteps(TNTo1Wizard::StepNames(true), 4);
    TNItemConvertExecuteUIPackage outputAllPackage;
    outputAllPackage.BindControls(outputAll);
    TNItemConvertSessionExecuteController executeAll;
    executeAll.SetSession(folderSession.get());
    executeAll.SetUIPackage(&outputAllPackage);
    outputAll.show();
    outputAll.BeginConvert();
    executeAll.ExecuteAndWait();
    outputAll.EndConvert();
    Save(outputAll, folder, "output-all-page");
    outputAll.hide();

    // The batch-file dialog is grabbed only when the application is the convert application and
    // has a batch-file creator.
    if (auto* app = dynamic_cast<TConvertApp*>(&TApp::Instance()); app && app->LogonBatchFileCreator) {
        TLogonBatchFileCreateDlg batch(*app->LogonBatchFileCreator);
        batch.PresetSessionFile(QDir::home().filePath("Documents/Kestrin/customers.ldr"));
        batch.show();
        Save(batch, folder, "batch-file-dialog");
    }
    // This drop is skipped when an earlier step throws; the next run's drop-and-create then clears
    // the table.
    logon->GetConnection()->Pg().Exec("drop table if exists public.shot_customers");
}

} // namespace

void SaveRunPageScreenshots(const QString& folder) {
    // std::exceptions from loading, running or the database are logged instead of reaching the
    // caller.
    try {
        Shoot(folder);
    } catch (const std::exception& e) {
        Global().Error(std::string("Run page screenshots: ") + e.what());
    }
}

} // namespace kestrin
