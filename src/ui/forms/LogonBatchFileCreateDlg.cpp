/*
 * Specialises the batch-file dialog for database logons. The constructor takes a batch-options
 * object from the creator and owns it for the dialog's lifetime; the base class reaches it through
 * Options. It then adds framed source and destination panels that show each database's type and
 * logon parameters, as labelled by the creator. A panel stays hidden when the creator has no logon
 * option for that side. ShowFor builds the dialog over the active window, presets the session file
 * when one is given, and runs the dialog modally.
 */
#include "ui/forms/LogonBatchFileCreateDlg.h"

#include "session/BatchOptions.h"
#include "session/SessionManager.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrin {

namespace {

/// A framed panel with a type label (bold) above a wrapped parameter label.
QFrame* NewLogonPanel(QWidget* parent, QLabel*& typeLabel, const QString& typeName, QLabel*& paramsLabel,
                      const QString& paramsName) {
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(panel);
    // Assigning through the reference sets the dialog's own public label fields, which the
    // constructor fills with text right after the panels are built.
    typeLabel = new QLabel(panel);
    typeLabel->setObjectName(typeName);
    QFont bold = typeLabel->font();
    bold.setBold(true);
    typeLabel->setFont(bold);
    paramsLabel = new QLabel(panel);
    paramsLabel->setObjectName(paramsName);
    paramsLabel->setWordWrap(true);
    paramsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(typeLabel);
    layout->addWidget(paramsLabel);
    return panel;
}

} // namespace

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(const TLogonBatchFileCreator& creator, QWidget* parent)
    : TBatchFileCreateDlg(parent), FOptions(creator.NewBatchOptions()) {
    setObjectName("LogonBatchFileCreateDlg");
    lblSessionFile->setText(QString::fromStdString(creator.SessionLabel()));
    QFrame* source = NewLogonPanel(this, lblSourceDBType, "lblSourceDBType", lblSourceDBOptionString,
                                   "lblSourceDBOptionString");
    QFrame* dest =
        NewLogonPanel(this, lblDestDBType, "lblDestDBType", lblDestDBOptionString, "lblDestDBOptionString");
    // The panels take rows 0 and 1 of column 0 in the base dialog's header grid, source above
    // destination.
    HeaderLayout()->addWidget(source, 0, 0);
    HeaderLayout()->addWidget(dest, 1, 0);
    lblSourceDBType->setText(QString::fromStdString(creator.SourceTypeLabel()));
    lblSourceDBOptionString->setText(QString::fromStdString(creator.SourceParamsLabel()));
    lblDestDBType->setText(QString::fromStdString(creator.DestTypeLabel()));
    lblDestDBOptionString->setText(QString::fromStdString(creator.DestParamsLabel()));
    // This program reads no database: an empty source panel would only puzzle.
    source->setVisible(creator.SourceLogonOption != nullptr);
    // The labels are filled either way; only the panel's visibility depends on whether that side
    // has a logon option.
    dest->setVisible(creator.DestLogonOption != nullptr);
}

TLogonBatchFileCreateDlg::~TLogonBatchFileCreateDlg() = default;

TBatchOptions& TLogonBatchFileCreateDlg::Options() {
    return *FOptions;
}

void TLogonBatchFileCreateDlg::PresetSessionFile(const QString& sessionFile) {
    // Hands the owned options and the session file name to the base class's preset, then refreshes
    // the file names the dialog shows.
    PresetBatchFiles(*FOptions, sessionFile.toStdString());
    ShowFileNames();
}

void TLogonBatchFileCreateDlg::ShowFor(TLogonBatchFileCreator& creator, const std::string& sessionFile) {
    TLogonBatchFileCreateDlg dialog(creator, QApplication::activeWindow());
    // With an empty name the fields keep whatever the newly created options hold.
    if (!sessionFile.empty()) {
        dialog.PresetSessionFile(QString::fromStdString(sessionFile));
    }
    dialog.exec();
}

} // namespace kestrin
