/*
 * A modal dialog that collects one scheduled task over five stacked pages and hands it to a
 * TTaskScheduler. The constructor builds every page up front and greys out the schedule entries
 * the scheduler reports it cannot run. Next checks the current page, fills FValues and moves on;
 * event entries skip the Trigger Details page, and Back mirrors that skip. UpdateButtons enables
 * Next according to what the current page requires. Finish saves FValues through the scheduler and
 * closes the dialog with TaskAdded true.
 */
#include "ui/forms/NewTaskWizard.h"

#include "app/ErrorReport.h"
#include "session/BatchOptions.h"
#include "ui/forms/TriggerPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kestrin {
namespace {

// Indexed by page number, so this order must match the enum below and the order in which the
// constructor adds pages to FPages.
const char* const PageTitles[] = {"Custom Data", "Task Name", "Trigger Details", "Account Info", "Finish"};
enum { pgCustomData, pgTaskName, pgTriggerDetails, pgAccountInfo, pgFinish };

QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// Maps a schedule combo index to a trigger kind in list order. The Monthly entry (3) becomes
// MonthlyDow when `byWeekday` is set and MonthlyDate otherwise. Out-of-range entries are clamped,
// so -1 gives Once and 12 gives OnWorkstationUnlock.
TTriggerType TNewTaskWizard::EntryType(int entry, bool byWeekday) {
    static const TTriggerType types[] = {TTriggerType::Once,
                                         TTriggerType::Daily,
                                         TTriggerType::Weekly,
                                         TTriggerType::MonthlyDate,
                                         TTriggerType::AtSystemStart,
                                         TTriggerType::AtLogon,
                                         TTriggerType::OnIdle,
                                         TTriggerType::OnSessionConnect,
                                         TTriggerType::OnSessionDisconnect,
                                         TTriggerType::OnWorkstationLock,
                                         TTriggerType::OnWorkstationUnlock};
    if (entry == 3 && byWeekday) {
        return TTriggerType::MonthlyDow;
    }
    return types[std::clamp(entry, 0, 10)];
}

TNewTaskWizard::TNewTaskWizard(TTaskScheduler& scheduler, const QString& program, QWidget* parent)
    : QDialog(parent), FScheduler(scheduler) {
    setObjectName("NewTaskWizard");
    setWindowTitle("Scheduled task wizard");
    setModal(true);
    resize(520, 420);
    auto* layout = new QVBoxLayout(this);
    FPageTitle = new QLabel(this);
    FPageTitle->setObjectName("lblPageTitle");
    QFont bold = FPageTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    FPageTitle->setFont(bold);
    layout->addWidget(FPageTitle);
    FPages = new QStackedWidget(this);
    FPages->setObjectName("pcWizard");
    layout->addWidget(FPages, 1);
    // The current user's name presets the Creator field.
    const QString user = QString::fromStdString(CurrentUserName());

    // Custom Data.
    auto* custom = new QWidget(FPages);
    custom->setObjectName("tsCustomData");
    auto* customForm = new QFormLayout(custom);
    FProgram = Edit(custom, "edtApplicationName");
    // An empty `program` presets this program's own executable.
    FProgram->setText(program.isEmpty() ? QString::fromStdString(TBatchOptions::GetExeName()) : program);
    auto* browse = new QPushButton("&Browse...", custom);
    browse->setObjectName("btnBrowse");
    auto* programRow = new QHBoxLayout;
    programRow->addWidget(FProgram, 1);
    programRow->addWidget(browse);
    customForm->addRow("&Application:", programRow);
    // This row's field is a layout rather than a widget, so the label's buddy is set by hand; that
    // lets the &A mnemonic focus the program edit.
    qobject_cast<QLabel*>(customForm->labelForField(programRow))->setBuddy(FProgram);
    FParameters = Edit(custom, "edtParameters");
    customForm->addRow("&Parameters:", FParameters);
    FWorkDir = Edit(custom, "edtWorkDir");
    customForm->addRow("&Working folder:", FWorkDir);
    FCreator = Edit(custom, "edtCreator");
    FCreator->setText(user);
    customForm->addRow("C&reator:", FCreator);
    FComments = new QPlainTextEdit("Type your comments here...", custom);
    FComments->setObjectName("memComments");
    customForm->addRow("C&omments:", FComments);
    FHighest = new QCheckBox("Run with highest privileges", custom);
    FHighest->setObjectName("ckbVistaHighestPrivileges");
    // Neither cron nor a user's systemd runs a task with more rights than its user has.
    FHighest->setVisible(false);
    customForm->addRow(FHighest);
    FPages->addWidget(custom);
    // The file dialog starts at the current program path. A cancelled dialog returns an empty
    // string and leaves the field unchanged.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "Application", FProgram->text(),
                                                          "Applications (*.exe);;All Files (*)", nullptr);
        if (!file.isEmpty()) {
            FProgram->setText(file);
        }
    });

    // Task Name.
    auto* name = new QWidget(FPages);
    name->setObjectName("tsTaskName");
    auto* nameLayout = new QFormLayout(name);
    FTaskName = Edit(name, "edtTaskName");
    nameLayout->addRow("Task &name:", FTaskName);
    FSchedule = new QComboBox(name);
    FSchedule->setObjectName("ComboBox1");
    FSchedule->addItems({"One time only", "Daily", "Weekly", "Monthly", "Wen my computer starts",
                         "When I log on", "Wnen Idle", "On connection to user session",
                         "On disconnect from user session", "On workstation lock", "On workstation unlock"});
    // What this system's scheduler cannot run is offered greyed, with the reason.
    QStringList reasons;
    // The combo's default model is a QStandardItemModel, whose items can be disabled one at a
    // time.
    auto* model = qobject_cast<QStandardItemModel*>(FSchedule->model());
    for (int i = 0; i < FSchedule->count(); ++i) {
        // Monthly is tested here as MonthlyDate. A non-empty reason marks the entry as
        // unsupported.
        const std::string reason = FScheduler.TriggerUnsupportedReason(EntryType(i, false));
        if (!reason.empty()) {
            model->item(i)->setEnabled(false);
            model->item(i)->setToolTip(QString::fromStdString(reason));
            // Each distinct reason appears once in the hint, however many entries share it.
            if (!reasons.contains(QString::fromStdString(reason))) {
                reasons << QString::fromStdString(reason);
            }
        }
    }
    nameLayout->addRow("&Schedule:", FSchedule);
    FScheduleHint = new QLabel(reasons.isEmpty() ? QString() : "Greyed entries: " + reasons.join(" "), name);
    FScheduleHint->setObjectName("lblScheduleHint");
    FScheduleHint->setWordWrap(true);
    nameLayout->addRow(FScheduleHint);
    FUserGroup = new QGroupBox("User", name);
    FUserGroup->setObjectName("gbUser");
    auto* userLayout = new QVBoxLayout(FUserGroup);
    auto* anyUser = new QRadioButton("Any User", FUserGroup);
    anyUser->setObjectName("rbAnyUser");
    anyUser->setChecked(true);
    FSpecificUser = new QRadioButton("Specific User", FUserGroup);
    FSpecificUser->setObjectName("rbSpecificUser");
    FUser = Edit(FUserGroup, "edUser");
    FUser->setAccessibleName("Specific User");
    userLayout->addWidget(anyUser);
    userLayout->addWidget(FSpecificUser);
    userLayout->addWidget(FUser);
    nameLayout->addRow(FUserGroup);
    FConnectionGroup = new QGroupBox("Connection", name);
    FConnectionGroup->setObjectName("gbConnection");
    auto* connectionLayout = new QVBoxLayout(FConnectionGroup);
    auto* remote = new QRadioButton("Connection from remote computer", FConnectionGroup);
    remote->setObjectName("rbRemote");
    remote->setChecked(true);
    FLocal = new QRadioButton("Connection from local computer", FConnectionGroup);
    FLocal->setObjectName("rbLocal");
    connectionLayout->addWidget(remote);
    connectionLayout->addWidget(FLocal);
    nameLayout->addRow(FConnectionGroup);
    FPages->addWidget(name);
    // Entries above 3 are event triggers. The User group shows for these except idle (6); the
    // Connection group shows only for session connect and disconnect (7, 8). Both groups stay
    // hidden on the cron backend and for unsupported entries. For example, a supported entry 5
    // (logon) on a non-cron backend shows only the User group.
    const auto showGroups = [this] {
        const int entry = FSchedule->currentIndex();
        // The logon trigger of systemd is the user's own; the others never reach a backend.
        FUserGroup->setVisible(FScheduler.BackendName() != "cron" && entry > 3 && entry != 6 &&
                               FScheduler.TriggerUnsupportedReason(EntryType(entry, false)).empty());
        FConnectionGroup->setVisible(FScheduler.BackendName() != "cron" && (entry == 7 || entry == 8) &&
                                     FScheduler.TriggerUnsupportedReason(EntryType(entry, false)).empty());
        UpdateButtons();
    };
    connect(FSchedule, &QComboBox::currentIndexChanged, this, showGroups);
    connect(FTaskName, &QLineEdit::textChanged, this, &TNewTaskWizard::UpdateButtons);
    // Index 0 is usually already current after addItems, and then no change signal fires, so
    // showGroups is also called directly to set the initial visibility.
    FSchedule->setCurrentIndex(0);
    showGroups();

    // Trigger Details.
    FTrigger = new TTriggerPanels(FPages);
    FTrigger->setObjectName("tsTriggerDetails");
    // The trigger panels report each edit so that Next follows their completeness.
    connect(FTrigger, &TTriggerPanels::Changed, this, &TNewTaskWizard::UpdateButtons);
    FPages->addWidget(FTrigger);

    // Account Info.
    auto* account = new QWidget(FPages);
    account->setObjectName("tsAccountInfo");
    auto* accountForm = new QFormLayout(account);
    FAccount = Edit(account, "edtAccount");
    // The Run-as account starts as the scheduler's user name.
    FAccount->setText(QString::fromStdString(FScheduler.UserName()));
    accountForm->addRow("&Run as:", FAccount);
    FPassword = Edit(account, "edtPassword1");
    FPassword->setEchoMode(QLineEdit::Password);
    accountForm->addRow("&Password:", FPassword);
    auto* accountNote = new QLabel(
        "The task runs in the user's own schedule and needs no password; it is not stored.", account);
    accountNote->setWordWrap(true);
    accountForm->addRow(accountNote);
    connect(FAccount, &QLineEdit::textChanged, this, &TNewTaskWizard::UpdateButtons);
    FPages->addWidget(account);

    // Finish.
    auto* finish = new QWidget(FPages);
    finish->setObjectName("tsFinish");
    auto* finishLayout = new QVBoxLayout(finish);
    finishLayout->addWidget(new QLabel("The task will be created:", finish));
    FFinishName = new QLabel(finish);
    FFinishName->setObjectName("lblTaskName");
    FFinishName->setAccessibleName("Task name");
    FFinishTrigger = new QLabel(finish);
    FFinishTrigger->setObjectName("lblTriggerText");
    FFinishTrigger->setAccessibleName("Schedule");
    FFinishTrigger->setWordWrap(true);
    finishLayout->addWidget(FFinishName);
    finishLayout->addWidget(FFinishTrigger);
    finishLayout->addStretch();
    FPages->addWidget(finish);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    FBack = new QPushButton("< &Back", this);
    FBack->setObjectName("btnBack");
    FNext = new QPushButton("&Next >", this);
    FNext->setObjectName("btnNext");
    FNext->setDefault(true);
    FCancel = new QPushButton("Cancel", this);
    FCancel->setObjectName("btnCancel");
    buttons->addWidget(FBack);
    buttons->addWidget(FNext);
    buttons->addWidget(FCancel);
    layout->addLayout(buttons);
    connect(FBack, &QPushButton::clicked, this, &TNewTaskWizard::Back);
    connect(FNext, &QPushButton::clicked, this, &TNewTaskWizard::Next);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Showing the first page also sets the title, the button caption and the button states.
    GoTo(pgCustomData);
}

// Looks up the weekday radio button inside the trigger panels by object name. If it is absent,
// Monthly is read as MonthlyDate.
TTriggerType TNewTaskWizard::ChosenType() const {
    const auto* byWeekday = FTrigger->findChild<QRadioButton*>("rbMonthWeekday");
    return EntryType(FSchedule->currentIndex(), byWeekday && byWeekday->isChecked());
}

// Entries after Monthly (index 3) are event triggers that have no Trigger Details page.
bool TNewTaskWizard::IsEventEntry() const {
    return FSchedule->currentIndex() > 3;
}

// `page` must be one of the page enum values, because it indexes PageTitles directly.
void TNewTaskWizard::GoTo(int page) {
    FPages->setCurrentIndex(page);
    FPageTitle->setText(PageTitles[page]);
    FNext->setText(page == pgFinish ? "&Finish" : "&Next >");
    UpdateButtons();
}

void TNewTaskWizard::UpdateButtons() {
    // Signals sent during construction, such as showGroups and the edits' text changes, arrive
    // before FTrigger and FNext exist. Their header defaults are null, so this check catches that
    // case.
    if (!FNext || !FTrigger) {
        return; // still being built
    }
    const int page = FPages->currentIndex();
    bool next = true;
    // Task Name needs a name and a trigger the scheduler can run, with Monthly resolved through
    // the weekday choice. Trigger Details asks the panels whether they are complete. Account Info
    // needs a non-empty account. Every other page always allows Next.
    if (page == pgTaskName) {
        next = FSchedule->currentIndex() >= 0 && !FTaskName->text().isEmpty() &&
               FScheduler.TriggerUnsupportedReason(ChosenType()).empty();
    } else if (page == pgTriggerDetails) {
        next = FTrigger->IsComplete(ChosenType());
    } else if (page == pgAccountInfo) {
        next = !FAccount->text().isEmpty();
    }
    FNext->setEnabled(next);
    FBack->setEnabled(page != pgCustomData);
}

void TNewTaskWizard::Next() {
    try {
        switch (FPages->currentIndex()) {
        case pgCustomData:
            // CheckTaskProgram and CheckTaskName report problems by throwing. The catch at the end
            // shows the message, and the wizard stays on the current page.
            CheckTaskProgram(FProgram->text().toStdString());
            GoTo(pgTaskName);
            return;
        case pgTaskName: {
            const std::string name = FTaskName->text().toStdString();
            CheckTaskName(name);
            // Open returning true means a task with this name already exists. Answering No keeps
            // the user on this page.
            if (FScheduler.Open(name)) {
                const auto answer = QMessageBox::question(
                    this, windowTitle(),
                    QString("A task with the name %1 already exists.  Do you want to replace it?")
                        .arg(FTaskName->text()),
                    QMessageBox::Yes | QMessageBox::No);
                if (answer != QMessageBox::Yes) {
                    return;
                }
            }
            // FValues is rebuilt from scratch each time this page is passed, so stepping back here
            // and forward again discards the earlier trigger and account choices.
            FValues = {};
            FValues.Name = name;
            FValues.Program = FProgram->text().toStdString();
            // Unless the program is this program's own executable, a space and the task name are
            // appended to the parameters.
            const bool self = FValues.Program == TBatchOptions::GetExeName();
            FValues.Parameters = FParameters->text().toStdString() + (self ? "" : " " + name);
            FValues.WorkingDirectory = FWorkDir->text().toStdString();
            FValues.Comment = FComments->toPlainText().toStdString();
            FValues.Creator = FCreator->text().toStdString();
            // The new trigger starts from the current time.
            TTaskTrigger trigger = NewTrigger(ChosenType(), std::time(nullptr));
            // Event entries skip Trigger Details. Their user and connection choices go straight
            // into the trigger, with ConnectionKind 1 for local and 2 for remote.
            if (IsEventEntry()) {
                trigger.UserName = FSpecificUser->isChecked() ? FUser->text().toStdString() : std::string();
                trigger.ConnectionKind = FLocal->isChecked() ? 1 : 2;
                FValues.Triggers = {trigger};
                GoTo(pgAccountInfo);
            } else {
                FValues.Triggers = {trigger};
                // The panels switch to the fields that this trigger kind uses.
                FTrigger->ShowKind(trigger.Type);
                GoTo(pgTriggerDetails);
            }
            return;
        }
        case pgTriggerDetails:
            // Store fills a fresh trigger from the panel values, replacing the trigger set on the
            // Task Name page.
            FValues.Triggers = {FTrigger->Store(ChosenType(), NewTrigger(ChosenType(), std::time(nullptr)))};
            GoTo(pgAccountInfo);
            return;
        case pgAccountInfo: {
            // A blank or whitespace-only account keeps the wizard on this page.
            const QString account = FAccount->text().trimmed();
            if (account.isEmpty()) {
                return;
            }
            FValues.AccountName = account.toStdString();
            FValues.Password.clear(); // neither backend keeps one
            FFinishName->setText(QString::fromStdString(FValues.Name));
            // The Finish page shows the task name and a text rendering of the trigger list.
            FFinishTrigger->setText(QString::fromStdString(TriggerText(FValues.Triggers)));
            GoTo(pgFinish);
            return;
        }
        case pgFinish:
            // If Save throws, the dialog stays open on Finish and TaskAdded stays false.
            FScheduler.Save(FValues);
            FAdded = true;
            accept();
            return;
        }
    } catch (const std::exception& e) {
        ShowErrorReport(e.what());
    }
}

// From Account Info, an event entry returns to Task Name, mirroring the skip in Next. Other pages
// step back one, and the first page does nothing.
void TNewTaskWizard::Back() {
    const int page = FPages->currentIndex();
    if (page == pgAccountInfo && IsEventEntry()) {
        GoTo(pgTaskName);
    } else if (page > pgCustomData) {
        GoTo(page - 1);
    }
}

} // namespace kestrin
