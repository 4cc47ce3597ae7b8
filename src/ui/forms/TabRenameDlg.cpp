/*
 * Builds the rename prompt: a label showing the current name, a line edit preset with it, and OK
 * and Cancel buttons that accept or reject. Callers set the name with SetCurrentName before exec
 * and read NewName afterwards. NewName returns the text exactly as typed, even when it is empty or
 * equal to the current name.
 */
#include "ui/forms/TabRenameDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrin {

TTabRenameDlg::TTabRenameDlg(QWidget* parent)
    : QDialog(parent), FCurrent(new QLabel(this)), FNewName(new QLineEdit(this)) {
    setObjectName("TabRenameDlg");
    setWindowTitle(tr("Rename Tab Name"));
    FCurrent->setObjectName("lblCurrent");
    FNewName->setObjectName("edtNewName");
    auto* newLabel = new QLabel(tr("New Tab name: "), this);
    newLabel->setObjectName("lblNewName");
    newLabel->setBuddy(FNewName);
    FNewName->setAccessibleName(tr("New Tab name:"));

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName("OKBtn");
    // Making OK the default lets Enter in the edit field accept the dialog.
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("CancelBtn");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FCurrent);
    auto* edit = new QHBoxLayout;
    edit->addWidget(newLabel);
    edit->addWidget(FNewName, 1);
    layout->addLayout(edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(360, sizeHint().height());
}

void TTabRenameDlg::SetCurrentName(const QString& name) {
    FCurrent->setText(tr("Current Tab name: ") + name);
    FNewName->setText(name);
    // Selecting the whole preset text means the first keystroke replaces the old name outright.
    FNewName->selectAll();
    FNewName->setFocus();
}

QString TTabRenameDlg::NewName() const {
    return FNewName->text();
}

} // namespace kestrin
