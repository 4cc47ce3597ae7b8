/*
 * Base dialog for writing an unattended shell script that runs a saved session. Subclasses supply
 * the TBatchOptions through Options() and may add panels above the three file fields through
 * HeaderLayout(). OK and "Create && Schedule Task" both go through TakeFields, which copies the
 * trimmed names into the options, runs their Check, and writes the script. Only if that succeeds
 * do they call the OpenInEditor or ScheduleTask hook, set FResult and close. Cancel clears
 * FResult.
 */
#include "ui/forms/BatchFileCreateDlg.h"

#include "session/BatchOptions.h"
#include "ui/forms/TaskListForm.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

namespace kestrin {

namespace {

// Picks whether a browse button asks for an existing file or for a name to save under.
enum class TBrowse { Open, Save };

/// A file-name field with a browse button.
QLineEdit* AddFileField(QGridLayout& grid, int row, QLabel* label, const QString& name, TBrowse browse,
                        const QString& filter, const QString& suffix) {
    // The edit, its browse button and the label fill columns 0 to 2 of the given row. The edit
    // becomes the label's buddy, so the label's shortcut focuses it.
    auto* edit = new QLineEdit(grid.parentWidget());
    edit->setObjectName(name);
    label->setBuddy(edit);
    auto* button = new QToolButton(grid.parentWidget());
    button->setText("...");
    button->setAccessibleName(QObject::tr("Browse") + " " + label->text());
    button->setToolTip(button->accessibleName());
    // The file dialog opens where the field's current text points and preselects that file.
    // Cancelling, or accepting with nothing selected, leaves the field unchanged. The suffix is
    // added when a typed name has no extension.
    QObject::connect(button, &QToolButton::clicked, edit, [edit, browse, filter, suffix] {
        QFileDialog dialog(edit->window(), {}, edit->text(), filter);
        dialog.setAcceptMode(browse == TBrowse::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(browse == TBrowse::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setDefaultSuffix(suffix);
        if (!edit->text().isEmpty()) {
            dialog.selectFile(edit->text());
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            edit->setText(dialog.selectedFiles().constFirst());
        }
    });
    grid.addWidget(label, row, 0);
    grid.addWidget(edit, row, 1);
    grid.addWidget(button, row, 2);
    return edit;
}

} // namespace

TBatchFileCreateDlg::TBatchFileCreateDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("BatchFileCreateDlg");
    setWindowTitle(tr("Create Batch File"));
    resize(460, 367);

    auto* layout = new QVBoxLayout(this);
    // Empty here; subclasses put their database panels into it through HeaderLayout(), above the
    // file fields.
    FHeaderLayout = new QGridLayout;
    layout->addLayout(FHeaderLayout);

    auto* files = new QGridLayout;
    files->setColumnStretch(1, 1);
    layout->addLayout(files);
    lblSessionFile = new QLabel(tr("Session File"), this);
    lblSessionFile->setObjectName("lblSessionFile");
    edtSessionFile = AddFileField(*files, 0, lblSessionFile, "edtSessionFile", TBrowse::Open,
                                  tr("Session files (*.ldr *.ldm);;All files (*)"), {});
    edtLogFile = AddFileField(*files, 1, new QLabel(tr("Log File"), this), "edtLogFile", TBrowse::Save,
                              tr("Log files (*.log);;All files (*)"), "log");
    edtBatchFile = AddFileField(*files, 2, new QLabel(tr("Batch File"), this), "edtBatchFile", TBrowse::Save,
                                tr("Batch files (*.sh)"), "sh");
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    // "&&" shows one literal ampersand, since a single "&" would mark a shortcut letter. The
    // accessible name therefore carries the plain text.
    btnScheduleTask = new QPushButton(tr("Create && Schedule Task"), this);
    btnScheduleTask->setObjectName("btnScheduleTask");
    btnScheduleTask->setAccessibleName(tr("Create & Schedule Task"));
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    for (QPushButton* button : {btnOK, btnScheduleTask, btnCancel}) {
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    // Both hooks are public and replaceable; an empty hook is skipped, and the script is still
    // written.
    OpenInEditor = [](const QString& fileName) { QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); };
    // Opens the task list as a modal window with a new task already started for the script. This
    // returns only when that window closes.
    ScheduleTask = [this](const QString& fileName) {
        TTaskListForm list(this);
        list.NewTask(fileName);
        list.exec();
    };
    connect(btnOK, &QPushButton::clicked, this, &TBatchFileCreateDlg::Ok);
    connect(btnScheduleTask, &QPushButton::clicked, this, &TBatchFileCreateDlg::Schedule);
    // Clears the result so Result() answers false however the dialog had been used before.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        FResult = false;
        reject();
    });
}

void TBatchFileCreateDlg::ShowFileNames() {
    const TBatchOptions& options = Options();
    edtSessionFile->setText(QString::fromStdString(options.SessionFile));
    edtLogFile->setText(QString::fromStdString(options.LogFile));
    edtBatchFile->setText(QString::fromStdString(options.BatchFile));
}

bool TBatchFileCreateDlg::TakeFields() {
    TBatchOptions& options = Options();
    // Each name is trimmed before it is checked, so a name made only of blanks reaches Check as
    // empty.
    options.SessionFile = edtSessionFile->text().trimmed().toStdString();
    options.LogFile = edtLogFile->text().trimmed().toStdString();
    options.BatchFile = edtBatchFile->text().trimmed().toStdString();
    // When Check fails, its ErrorMsg is shown and nothing is written. The caller keeps the dialog
    // open.
    if (!options.Check()) {
        QMessageBox::information(this, windowTitle(), QString::fromStdString(options.ErrorMsg));
        return false;
    }
    try {
        // Errors while writing, such as a folder that cannot be written to, come back as
        // exceptions. They are shown as a critical message, and the dialog stays open.
        options.CreateBatchFile();
    } catch (const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

// Nothing written keeps the dialog open with what was entered, so the name can be corrected.
void TBatchFileCreateDlg::Ok() {
    if (!TakeFields()) {
        return;
    }
    // The name is read back from the options after TakeFields, so it is the trimmed name that was
    // written.
    const QString fileName = QString::fromStdString(Options().BatchFile);
    QMessageBox::information(this, windowTitle(), tr("File ") + fileName + tr(" Created."));
    if (OpenInEditor) {
        OpenInEditor(fileName);
    }
    // FResult is set only after the message and the editor hook have run, just before the dialog
    // closes.
    FResult = true;
    accept();
}

void TBatchFileCreateDlg::Schedule() {
    // Writes the script the same way OK does. The task hook runs only after the file exists.
    if (!TakeFields()) {
        return;
    }
    if (ScheduleTask) {
        ScheduleTask(QString::fromStdString(Options().BatchFile));
    }
    FResult = true;
    accept();
}

} // namespace kestrin
