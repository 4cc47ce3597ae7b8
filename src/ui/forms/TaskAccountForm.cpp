/*
 * Builds the prompt for the account a scheduled task runs as: a user name field, a masked password
 * field, a show-password checkbox, and a system-account checkbox that is enabled only when
 * IsAdministrator() returns true. UpdateState runs on both checkbox toggles and once at the end of
 * construction, so the echo mode and the enabled state of the fields always match the boxes.
 * UserName and Password return empty strings whenever the system box is checked.
 */
#include "ui/forms/TaskAccountForm.h"

#include "tasks/TaskScheduler.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrin {

TfrmTaskAccount::TfrmTaskAccount(const QString& name, const QString& password, QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmTaskAccount");
    setWindowTitle("Task Account Details");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    FName = new QLineEdit(name.isEmpty() ? QString::fromStdString(CurrentUserName()) : name, this);
    FName->setObjectName("edtUserName");
    FPassword = new QLineEdit(password, this);
    FPassword->setObjectName("edtPassword");
    FPassword->setEchoMode(QLineEdit::Password);
    form->addRow("&User name:", FName);
    form->addRow("&Password:", FPassword);
    layout->addLayout(form);
    FShow = new QCheckBox("&Show password", this);
    FShow->setObjectName("ckbShowPassword");
    FSystem = new QCheckBox("Use SYSTEM &account (admin rights required!)", this);
    FSystem->setObjectName("ckbSystemAccount");
    FSystem->setEnabled(IsAdministrator());
    // The system box starts checked only for an administrator, and then only when both presets are
    // empty or the name is "system" in any case; a name of "SYSTEM" with password "x" starts
    // checked.
    FSystem->setChecked(IsAdministrator() && ((name.isEmpty() && password.isEmpty()) ||
                                              name.compare("system", Qt::CaseInsensitive) == 0));
    layout->addWidget(FShow);
    layout->addWidget(FSystem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FShow, &QCheckBox::toggled, this, &TfrmTaskAccount::UpdateState);
    connect(FSystem, &QCheckBox::toggled, this, &TfrmTaskAccount::UpdateState);
    UpdateState();
}

void TfrmTaskAccount::UpdateState() {
    FPassword->setEchoMode(FShow->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    // When the system account is chosen, the name, password and show box are disabled but keep
    // their text.
    const bool own = !FSystem->isChecked();
    FName->setEnabled(own);
    FPassword->setEnabled(own);
    FShow->setEnabled(own);
}

QString TfrmTaskAccount::UserName() const {
    return FSystem->isChecked() ? QString() : FName->text();
}
QString TfrmTaskAccount::Password() const {
    return FSystem->isChecked() ? QString() : FPassword->text();
}

} // namespace kestrin
