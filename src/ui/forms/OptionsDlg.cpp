/*
 * A small dialog that lets the user pick the default field type from the target's column types. On
 * OK it stores the choice in TDBImportSettings and saves it, and it stays open if saving fails.
 */
#include "ui/forms/OptionsDlg.h"

#include "app/Settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <exception>

namespace kestrin {

TOptionsDlg::TOptionsDlg(const std::vector<std::string>& types, const std::string& current, QWidget* parent)
    : QDialog(parent), FFieldType(new QComboBox(this)) {
    setObjectName("OptionsDlg");
    setWindowTitle(tr("Options"));
    FFieldType->setObjectName("cbbDefaultFieldType");
    for (const std::string& type : types) {
        FFieldType->addItem(QString::fromStdString(type));
    }
    // findText returns -1 when `current` is not among `types`, and the combo then shows no
    // selection.
    FFieldType->setCurrentIndex(FFieldType->findText(QString::fromStdString(current)));
    auto* label = new QLabel(tr("Default Field Type"), this);
    label->setObjectName("lblDefaultFieldType");
    label->setBuddy(FFieldType);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &TOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(label, FFieldType);
    layout->addRow(buttons);
    resize(360, sizeHint().height());
}

void TOptionsDlg::accept() {
    // The in-memory setting is assigned before Save runs, so it holds the new value even when Save
    // throws.
    TDBImportSettings::DefaultFieldType = FFieldType->currentText().toStdString();
    try {
        TDBImportSettings::Save();
    } catch (const std::exception& e) {
        // On failure the dialog stays open, so the user can retry or cancel.
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(e.what()));
        return;
    }
    QDialog::accept();
}

} // namespace kestrin
