/*
 * Takes screenshots of the text-file, folder and URL source pages. It first writes sample data
 * under the user data folder: a semicolon-separated file with one quoted field holding doubled
 * quotes and one holding a line break, and a second file in a subfolder. Each page is built with
 * its own options, package and controller inside a block of its own, shown only while it is
 * grabbed, and destroyed when its block ends.
 */
#include "ui/pages/SourcePageShots.h"

#include "app/UserFolders.h"
#include "session/FolderChoiceOptions.h"
#include "textsource/FileSourceOptions.h"
#include "ui/pages/FolderChoiceController.h"
#include "ui/pages/FolderChoiceUIPackage.h"
#include "ui/pages/FolderChoiceView.h"
#include "ui/pages/OpenFolderDlg.h"
#include "ui/pages/OpenTxtDlg.h"
#include "ui/pages/OpenUrlDlg.h"
#include "ui/pages/TxtSourceController.h"
#include "ui/pages/TxtSourceUIPackage.h"
#include "ui/wizard/1To1Wizard.h"
#include "ui/wizard/NTo1Wizard.h"

#include <QDir>
#include <QLineEdit>
#include <filesystem>
#include <fstream>

namespace kestrin {

namespace {

void Shoot(QWidget& page, const QString& folder, const QString& name) {
    page.show();
    page.grab().save(QDir(folder).filePath(name + ".png"));
    page.hide();
}

} // namespace

void SaveSourcePageShots(const QString& folder) {
    const std::string samples = GetUserDataFolder("Kestrin") + "samples/";
    // Creates both samples and samples/more in one call, and does nothing when they already exist.
    std::filesystem::create_directories(samples + "more");
    const std::string file = samples + "customers.csv";
    {
        // Binary mode writes the CRLF line ends, including the one inside the quoted field,
        // exactly as given.
        std::ofstream out(file, std::ios::binary);
        out << "customer_id;name;city;note\r\n"
               "1;Ada Lovelace;London;\"first \"\"programmer\"\"\"\r\n"
               "2;Linus Torvalds;Helsinki;\"two\r\nlines\"\r\n"
               "3;Grace Hopper;New York;\r\n"
               "4;Edsger Dijkstra;Nuenen;shortest paths\r\n";
    }
    // Written in text mode with plain newlines; the temporary stream closes at the end of the
    // statement.
    std::ofstream(samples + "more/orders.csv") << "order_id;amount\n1;10.5\n";

    {
        TTxtSourceOptions options;
        TTxtSourceUIPackage package;
        TTxtSourceController controller;
        TOpenTxtDlg page;
        page.setWindowTitle("Source");
        page.wimg1->SetSteps(T1To1Wizard::StepNames(false), 0);
        // The controller gets its options, then the package is bound and set, and the data file
        // comes last.
        controller.SetOptions(&options);
        package.BindControls(page);
        controller.SetUIPackage(&package);
        controller.SetSourceDataFile(file);
        Shoot(page, folder, "open-txt-page");
    }
    {
        TFolderChoiceOptions options;
        TFolderChoiceUIPackage package;
        TFolderChoiceController controller;
        TOpenFolderDlg page;
        page.setWindowTitle("Open Source");
        page.wimg1->SetSteps(TNTo1Wizard::StepNames(true), 0);
        controller.SetOptions(&options);
        package.BindControls(page);
        controller.SetUIPackage(&package);
        package.edtDataFolder->setText(QString::fromStdString(samples));
        package.cbbFilter->setCurrentText("*.csv");
        TRttiUtil::AsType<TFolderChoiceView>(controller.View())->PreviewAndWait();
        Shoot(page, folder, "open-folder-page");
    }
    {
        TOpenUrlDlg page;
        page.setWindowTitle("Url");
        page.wimg1->SetSteps(T1To1Wizard::StepNames(true), 0);
        // The URL page has no package or controller here; the address is only set on the page.
        page.SetUrl("https://example.org/exports/customers.csv?day=2026-12-13");
        Shoot(page, folder, "open-url-page");
    }
}

} // namespace kestrin
