/*
 * Builds a path field as one row: a line edit and a browse button whose dialog writes the chosen
 * path back into the edit. Also holds the modal information box the source pages share.
 */
#include "ui/pages/PageControls.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

namespace kestrin {

QWidget* NewPathField(QWidget* parent, const QString& name, const QString& accessibleName, TPathKind kind,
                      const QString& filter) {
    auto* row = new QWidget(parent);
    auto* edit = new QLineEdit(row);
    edit->setObjectName(name);
    edit->setAccessibleName(accessibleName);
    auto* browse = new QToolButton(row);
    browse->setObjectName(name + "Browse");
    browse->setText("...");
    browse->setAccessibleName(accessibleName + " Browse");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    // The lambda copies the kind, filter and accessible name and uses the edit as context object,
    // so the connection ends when the edit is destroyed.
    QObject::connect(browse, &QToolButton::clicked, edit, [edit, kind, filter, accessibleName] {
        // The dialog starts at the trimmed typed text. An empty text lets the dialog pick its own
        // starting place.
        const QString start = edit->text().trimmed();
        QString chosen;
        // Folder asks for a directory, SaveFile for a new file name, and anything else opens an
        // existing file. The filter applies only to the two file dialogs.
        if (kind == TPathKind::Folder)
            chosen = QFileDialog::getExistingDirectory(edit->window(), accessibleName, start);
        else if (kind == TPathKind::SaveFile)
            chosen = QFileDialog::getSaveFileName(edit->window(), accessibleName, start, filter);
        else
            chosen = QFileDialog::getOpenFileName(edit->window(), accessibleName, start, filter);
        // A cancelled dialog returns an empty string, which leaves the old text in place.
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    return row;
}

void ShowPageMessage(QWidget* page, const std::string& text) {
    // Without a page the box has no parent and falls back to a fixed title.
    QMessageBox::information(page ? page->window() : nullptr,
                             page ? page->window()->windowTitle() : "Kestrin", Q(text));
}

} // namespace kestrin
