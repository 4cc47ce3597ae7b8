/*
 * Builds the destination page for a screenshot. It writes a small CSV into a temporary folder,
 * sets it up as the text source, binds the table and field-map packages to one page, wires the two
 * controllers, and picks schema, table, load type and key by name. A timer then saves the page,
 * arms a second timer that grabs and cancels whatever modal dialog is up, and opens the
 * create-table dialog through TDestTableCreator. TShotState, shared by the lambdas, keeps all of
 * it alive until done is called.
 */
#include "ui/pages/DestPageShots.h"

#include "app/ConvertApp.h"
#include "session/TableDestOptions.h"
#include "textsource/FileSourceOptions.h"
#include "ui/pages/DestTableCreator.h"
#include "ui/pages/FieldMapUIPackage.h"
#include "ui/pages/SetTableDlg.h"
#include "ui/pages/TableDestController.h"
#include "ui/pages/TableDestUIPackage.h"
#include "ui/pages/TableFieldMapController.h"
#include "ui/wizard/1To1Wizard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <exception>
#include <memory>
#include <stdexcept>

namespace kestrin {

namespace {

/// Everything the pictures need, alive until the last one is taken.
struct TShotState {
    // The folder and the CSV in it are removed with the state, after the last picture.
    QTemporaryDir Folder;
    std::unique_ptr<TTxtSourceOptions> Source;
    std::unique_ptr<TTableDestOptions> Dest;
    std::unique_ptr<TSetTableDlg> Page;
    TTableDestUIPackage DestPackage;
    TFieldMapUIPackage MapPackage;
    std::unique_ptr<TTableDestController> DestController;
    std::unique_ptr<TTableFieldMapController> MapController;
};

} // namespace

void ShootDestPages(const QString& folder, std::function<void()> done) {
    auto state = std::make_shared<TShotState>();
    try {
        const QString file = state->Folder.filePath("orders.csv");
        QFile csv(file);
        // When the file cannot be written, the run goes on with a source file that is missing.
        if (csv.open(QIODevice::WriteOnly)) {
            csv.write("id,customer_id,amount,ordered.at\r\n1,7,12.50,2024-03-01 10:00:00\r\n"
                      "2,8,99.95,2024-03-02 11:30:00\r\n");
            csv.close();
        }
        state->Source = std::make_unique<TTxtSourceOptions>();
        state->Source->SetSourceFile(file.toStdString());
        state->Source->FileChoice().FileName = file.toStdString();
        state->Source->ParseOptions().Delimiter = U',';
        state->Source->ParseOptions().Quote = U'"';
        state->Source->ParseOptions().HasHeader = true;
        state->Source->Refresh();
        state->Dest = std::make_unique<TTableDestOptions>();
        state->Page = std::make_unique<TSetTableDlg>();
        state->Page->setWindowTitle("Import From File");
        // Both packages bind to the same page.
        state->DestPackage.BindControls(*state->Page);
        state->MapPackage.BindControls(*state->Page);
        state->DestController = std::make_unique<TTableDestController>();
        state->DestController->SetOptions(state->Dest.get());
        state->DestController->SetSourceOptions(state->Source.get());
        state->MapController = std::make_unique<TTableFieldMapController>();
        state->MapController->SetSourceDestOptions(state->Source.get(), state->Dest.get());
        state->DestController->SetUIPackage(&state->DestPackage);
        state->MapController->SetUIPackage(&state->MapPackage);
        TTableFieldMapController* map = state->MapController.get();
        // Each destination change tells the field map, so the map follows the table picked below.
        state->DestController->OnChange = [map](TObject*) { map->DestChanged(); };
        // Fills the map from the source once, before any table is chosen.
        map->SourceChanged();
        state->Page->wimg1->SetSteps(T1To1Wizard::StepNames(false), 1);
        state->Page->resize(952, 670);
        state->Page->show();
        state->Page->findChild<QComboBox*>("cbbDestSchema")->setCurrentText("sales");
        state->Page->findChild<QComboBox*>("cbbDestTable")->setCurrentText("orders");
        state->Page->findChild<QComboBox*>("cbbLoadType")->setCurrentText("Upsert");
        state->Page->findChild<QComboBox*>("cbbUpdateKey")->setCurrentText("id");
    } catch (const std::exception&) {
        // A setup error skips both pictures; done is still called.
        done();
        return;
    }
    // The page is the timer's context, and the state copy in the lambda keeps page and options
    // alive as long as the lambda lives.
    QTimer::singleShot(700, state->Page.get(), [state, folder, done] {
        state->Page->grab().save(QDir(folder).filePath("dest-page.png"));
        // The create-table dialog as New Table opens it, taken once it is up, then cancelled.
        QTimer::singleShot(700, qApp, [folder] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                dialog->grab().save(QDir(folder).filePath("create-table.png"));
                dialog->findChild<QPushButton*>("CancelBtn")->click();
            }
        });
        try {
            // Without a factory this throws, and the catch below skips the dialog.
            if (DestDBObjectFactory() == nullptr) {
                throw std::runtime_error("Not logged on");
            }
            TDestTableCreator creator(*DestDBObjectFactory(), state->Page.get());
            creator.Schema = "sales";
            creator.SetSourceOptions(state->Source.get());
            creator.Execute();
        } catch (const std::exception&) {
            // No picture of the dialog without a destination database.
        }
        // The page is closed and done is called whether or not the dialog picture was taken.
        state->Page->close();
        done();
    });
}

} // namespace kestrin
