/*
 * Builds the start dialog: two headed groups of command-link buttons, each of which triggers one
 * of four borrowed actions and then accepts the dialog. A checkbox writes the show-at-start
 * setting back as soon as it is clicked. Each session link has a "..." button beside it that
 * triggers the same action as the link. Every button copies its action's enabled state only once,
 * at construction, so later changes to the actions do not reach the dialog.
 */
#include "ui/forms/StartTaskDlg.h"

#include "app/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrin {

namespace {

QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    // Scales the current point size by 1.15, so a 9 pt font becomes 10.35 pt and the headings
    // stand out a little from the links.
    font.setPointSizeF(font.pointSizeF() * 1.15);
    label->setFont(font);
    return label;
}

} // namespace

TStartTaskDlg::TStartTaskDlg(QAction& wizardFile, QAction& wizardFolder, QAction& sessionFile,
                             QAction& sessionFolder, QWidget* parent)
    : QDialog(parent), FNotShow(new QCheckBox(tr("Do not show on start"), this)) {
    setObjectName("StartTaskDlg");
    setWindowTitle(tr("Start a task - Kestrin"));
    auto* layout = new QVBoxLayout(this);

    // The click handler captures the action by reference, so the action must outlive the dialog,
    // which holds because the actions are borrowed from the main window.
    const auto link = [this](const char* name, const QString& caption, QAction& action,
                             QStyle::StandardPixmap pixmap) {
        auto* button = new QCommandLinkButton(caption, this);
        button->setObjectName(name);
        button->setIcon(style()->standardIcon(pixmap));
        button->setEnabled(action.isEnabled());
        connect(button, &QCommandLinkButton::clicked, this, [this, &action] { Run(action); });
        return button;
    };
    const auto withArrow = [this](QWidget* linkButton, const char* name, QAction& action,
                                  const QString& what) {
        auto* row = new QHBoxLayout;
        row->addWidget(linkButton, 1);
        auto* arrow = new QToolButton(this);
        arrow->setObjectName(name);
        arrow->setText("...");
        arrow->setAccessibleName(tr("Recent %1").arg(what));
        arrow->setToolTip(tr("Recent %1").arg(what));
        arrow->setEnabled(action.isEnabled());
        connect(arrow, &QToolButton::clicked, this, [this, &action] { Run(action); });
        row->addWidget(arrow);
        return row;
    };

    auto* wizardHeading = Heading(tr("Wizard Import"), this);
    wizardHeading->setObjectName("lblWizard");
    layout->addWidget(wizardHeading);
    layout->addWidget(
        link("lnkWizardFile", tr("Wizard - Import From File"), wizardFile, QStyle::SP_FileIcon));
    layout->addWidget(
        link("lnkWizardFolder", tr("Wizard - Import From Folder "), wizardFolder, QStyle::SP_DirIcon));
    layout->addSpacing(8);
    auto* sessionHeading = Heading(tr("Open Saved Session"), this);
    sessionHeading->setObjectName("lblSession");
    layout->addWidget(sessionHeading);
    layout->addLayout(withArrow(
        link("lnkSessionFile", tr("Session - Import From File"), sessionFile, QStyle::SP_DialogOpenButton),
        "btnRecentFile", sessionFile, tr("file sessions")));
    layout->addLayout(withArrow(
        link("lnkSessionFolder", tr("Session - Import From Folder"), sessionFolder, QStyle::SP_DirOpenIcon),
        "btnRecentFolder", sessionFolder, tr("folder sessions")));
    layout->addStretch();

    FNotShow->setObjectName("chkNotShow");
    // The checkbox is the inverse of TAppSettings::ShowLaunch: checked means the dialog is not
    // shown at start.
    FNotShow->setChecked(!TAppSettings::ShowLaunch);
    // Saving on every click keeps the choice even when the dialog is then closed by running a task
    // rather than by Close.
    connect(FNotShow, &QCheckBox::clicked, this, [](bool checked) {
        TAppSettings::ShowLaunch = !checked;
        TAppSettings::Save();
    });
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName("btnClose");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(FNotShow);
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(440, sizeHint().height());
}

// The action's directly connected slots run before accept() closes the dialog with an Accepted
// result.
void TStartTaskDlg::Run(QAction& action) {
    action.trigger();
    accept();
}

} // namespace kestrin
