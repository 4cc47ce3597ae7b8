/*
 * Runs page handlers with their errors shown in a message box, and shows page messages; both boxes
 * are titled with the application's display name.
 */
#include "ui/pages/DestPageUtil.h"

#include "ui/wizard/WizardDlg.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace kestrin::destpage {

void RunGuarded(QWidget* page, const std::function<void()>& handler) {
    // A wizard page's own RunHandler deals with the error instead.
    if (auto* wizardPage = dynamic_cast<TWizardDlg*>(page)) {
        wizardPage->RunHandler(handler);
        return;
    }
    try {
        handler();
    } catch (const std::exception& e) {
        QMessageBox::critical(page, QApplication::applicationDisplayName(), QString::fromStdString(e.what()));
    }
}

void ShowPageMessage(QWidget* page, const QString& text) {
    QMessageBox::information(page, QApplication::applicationDisplayName(), text);
}

} // namespace kestrin::destpage
