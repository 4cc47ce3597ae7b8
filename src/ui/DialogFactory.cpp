/*
 * Opens the program's dialogs modally. ShowStartDialog sets FStartShown on every call, and
 * ShowStartDialogOnce checks that flag and the launch setting, so a direct call also stops any
 * later once-only call.
 */
#include "ui/DialogFactory.h"

#include "app/Settings.h"
#include "ui/forms/AboutDlg.h"
#include "ui/forms/StartTaskDlg.h"

#include <QMessageBox>

namespace kestrin {

void TDialogFactory::ShowStartDialog(const TStartActions& actions, QWidget* parent) {
    FStartShown = true;
    // All four action pointers are dereferenced, so none of them may be null.
    TStartTaskDlg dialog(*actions.WizardFile, *actions.WizardFolder, *actions.SessionFile,
                         *actions.SessionFolder, parent);
    dialog.exec();
}

void TDialogFactory::ShowStartDialogOnce(const TStartActions& actions, QWidget* parent) {
    if (FStartShown || !TAppSettings::ShowLaunch) {
        return;
    }
    ShowStartDialog(actions, parent);
}

void TDialogFactory::ShowAbout(QWidget* parent) {
    TAboutDlg dialog(parent);
    dialog.exec();
}

void TDialogFactory::CheckUpdate(QWidget* parent) {
    // There is no update service for this program: the check says so plainly.
    QMessageBox::information(
        parent, QObject::tr("Check Update"),
        QObject::tr("No update is available. This is Kestrin %1.").arg(TAboutDlg::VersionText()));
}

} // namespace kestrin
