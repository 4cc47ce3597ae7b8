/*
 * Implements the "Save Session" dialog: the user types a session file name or picks one through a
 * save dialog that uses the filter set by SetFileKind. OK and "Save && Make Batch File" both go
 * through TrySave. TrySave passes the typed text and the default extension to
 * TSessionManager::CheckSessionFileName, which either rejects the name with a message or returns
 * the name to use. On success that name is stored, written back to the edit field, Saved and
 * MakeBatch are set, and the dialog is accepted. On failure a warning appears and the dialog stays
 * open.
 */
#include "ui/forms/SessionSaveDlg.h"

#include "session/SessionManager.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrin {

TSessionSaveDlg::TSessionSaveDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("SessionSaveDlg");
    setWindowTitle(tr("Save Session"));

    lblSessionDesc = new QLabel(this);
    lblSessionDesc->setObjectName("lblSessionDesc");
    lblSessionDesc->setWordWrap(true);
    lblSessionFile = new QLabel(tr("Session File"), this);
    lblSessionFile->setObjectName("lblSessionFile");
    edtSessionFile = new QLineEdit(this);
    edtSessionFile->setObjectName("edtSessionFile");
    lblSessionFile->setBuddy(edtSessionFile);
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName("btnBrowseSessionFile");
    btnBrowse->setText("...");
    btnBrowse->setAccessibleName(tr("Browse"));
    btnBrowse->setToolTip(tr("Browse"));

    btnSave = new QPushButton(tr("OK"), this);
    btnSave->setObjectName("btnSave");
    btnSave->setDefault(true);
    btnBatch = new QPushButton(tr("Save && Make Batch File"), this);
    btnBatch->setObjectName("btnBatch");
    // Auto-default is off on these buttons, so Enter in the edit field triggers OK and not
    // whichever button last had focus.
    btnBatch->setAutoDefault(false);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSessionDesc);
    layout->addSpacing(6);
    layout->addWidget(lblSessionFile);
    auto* file = new QHBoxLayout;
    file->setSpacing(2);
    file->addWidget(edtSessionFile, 1);
    file->addWidget(btnBrowse);
    layout->addLayout(file);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnBatch);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnBrowse, &QToolButton::clicked, this, [this] { Browse(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { TrySave(false); });
    connect(btnBatch, &QPushButton::clicked, this, [this] { TrySave(true); });
    // Cancel rejects without touching Saved or MakeBatch.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, sizeHint().height());
}

void TSessionSaveDlg::SetDescription(const std::string& text) {
    lblSessionDesc->setText(QString::fromStdString(text));
}

void TSessionSaveDlg::SetSessionFile(const std::string& fileName) {
    edtSessionFile->setText(QString::fromStdString(fileName));
}

void TSessionSaveDlg::SetFileKind(const std::string& filter, const std::string& defaultExt) {
    FFilter = filter;
    // An empty extension keeps the previous one, which starts as "ldr".
    if (!defaultExt.empty()) {
        FDefaultExt = defaultExt;
    }
}

// Turns "description|patterns|description|patterns" pairs into Qt's ";;"-separated filter list.
// "Text|*.txt;*.log" becomes "Text (*.txt *.log)". "Load File(*.ldr)|*.ldr" keeps its description
// as it is because it already contains '('. A trailing item without a partner fails the i + 1
// check and is dropped, and an empty filter gives an empty string.
QString TSessionSaveDlg::QtFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        // A description that names its patterns already is read as it is.
        filters << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return filters.join(";;");
}

void TSessionSaveDlg::Browse() {
    QFileDialog dialog(this, tr("Save Session"), edtSessionFile->text(), QtFileFilter(FFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added when the chosen name has none.
    dialog.setDefaultSuffix(QString::fromStdString(FDefaultExt));
    // If the file dialog is cancelled, the typed name is left as it was.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        edtSessionFile->setText(dialog.selectedFiles().first());
    }
}

void TSessionSaveDlg::TrySave(bool makeBatch) {
    std::string fileName;
    std::string errorMsg;
    // The checker may return a name different from the typed text, and that returned name is the
    // one kept.
    if (!TSessionManager::CheckSessionFileName(edtSessionFile->text().toStdString(), FDefaultExt, fileName,
                                               errorMsg)) {
        QMessageBox::warning(this, tr("Save Session"), QString::fromStdString(errorMsg));
        edtSessionFile->setFocus();
        return;
    }
    FFileName = fileName;
    // Writing the name back lets the user see the name that will actually be used.
    edtSessionFile->setText(QString::fromStdString(fileName));
    Saved = true;
    MakeBatch = makeBatch;
    accept();
}

} // namespace kestrin
