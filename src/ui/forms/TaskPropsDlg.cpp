/*
 * Edits one scheduled task in a tabbed modal dialog. The dialog copies the task's values into
 * FValues and edits that copy. Only Save writes the copy back through the scheduler, and it
 * accepts the dialog only when the save does not throw. Triggers are edited one at a time: the
 * schedule combo lists them, ShowTrigger loads the chosen one into a shared panel, and
 * StoreShownTrigger copies the panel back into FValues before another trigger is shown or the task
 * is saved. The account button changes FValues.AccountName directly through a separate account
 * dialog.
 */
#include "ui/forms/TaskPropsDlg.h"

#include "app/ErrorReport.h"
#include "ui/forms/TaskAccountForm.h"
#include "ui/forms/TriggerPanels.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kestrin {
namespace {

// Relies on the time-based trigger types being declared first, up to MonthlyDow; any type whose
// value is higher counts as not time-based.
bool IsTimeTrigger(TTriggerType type) {
    return static_cast<int>(type) <= static_cast<int>(TTriggerType::MonthlyDow);
}

QLineEdit* Edit(QWidget* parent, const char* name, const std::string& text) {
    auto* edit = new QLineEdit(QString::fromStdString(text), parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// Zero or a negative time shows "Never"; any other time shows the time of day, then the date, both
// in the locale's long format and joined by a comma.
QString TPropsDlg::RunTimeText(std::time_t time) {
    if (time <= 0) {
        return "Never";
    }
    const QDateTime at = QDateTime::fromSecsSinceEpoch(time);
    const QLocale locale;
    return locale.toString(at.time(), QLocale::LongFormat) + ", " +
           locale.toString(at.date(), QLocale::LongFormat);
}

TPropsDlg::TPropsDlg(TTaskScheduler& scheduler, const TTaskInfo& task, QWidget* parent)
    : QDialog(parent), FScheduler(scheduler), FValues(task.Values) {
    setObjectName("PropsDlg");
    setWindowTitle(QString("%1 Properties").arg(QString::fromStdString(task.Values.Name)));
    setModal(true);
    resize(480, 440);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("pcProps");
    layout->addWidget(tabs, 1);

    // Task.
    auto* taskPage = new QWidget(tabs);
    taskPage->setObjectName("tsTask");
    auto* taskForm = new QFormLayout(taskPage);
    auto* name = Edit(taskPage, "edtName", task.Values.Name);
    name->setReadOnly(true);
    taskForm->addRow("Task &name:", name);
    FProgram = Edit(taskPage, "edtProgram", task.Values.Program);
    FProgram->setReadOnly(true);
    auto* browse = new QPushButton("&Browse...", taskPage);
    browse->setObjectName("btnBrowse");
    auto* programRow = new QHBoxLayout;
    programRow->addWidget(FProgram, 1);
    programRow->addWidget(browse);
    taskForm->addRow("&Run:", programRow);
    // addRow creates the label for a layout row itself, so its buddy is set afterwards to let the
    // "&Run" mnemonic move focus to the program field.
    qobject_cast<QLabel*>(taskForm->labelForField(programRow))->setBuddy(FProgram);
    FParameters = Edit(taskPage, "edtParameters", task.Values.Parameters);
    taskForm->addRow("&Parameters:", FParameters);
    FWorkDir = Edit(taskPage, "edtWorkDir", task.Values.WorkingDirectory);
    taskForm->addRow("&Start in:", FWorkDir);
    FCreator = Edit(taskPage, "edtCreator", task.Values.Creator);
    taskForm->addRow("C&reator:", FCreator);
    auto* account =
        new QPushButton("Run &as " + QString::fromStdString(task.Values.AccountName) + "...", taskPage);
    account->setObjectName("btnAccount");
    taskForm->addRow(account);
    tabs->addTab(taskPage, "Task");
    // The file dialog starts at the current program path; a cancelled dialog returns an empty
    // string and leaves the field as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "Application", FProgram->text(),
                                                          "Applications (*.exe);;All Files (*)", nullptr);
        if (!file.isEmpty()) {
            FProgram->setText(file);
        }
    });
    connect(account, &QPushButton::clicked, this, [this, account] {
        // The account dialog is preset with the current account name and an empty password; the
        // password it returns is not used here.
        TfrmTaskAccount dialog(QString::fromStdString(FValues.AccountName), {}, this);
        if (dialog.exec() == QDialog::Accepted) {
            // Choosing the system account yields an empty name, which is stored as the account and
            // shown as "Run as ...".
            FValues.AccountName = dialog.UserName().toStdString();
            account->setText("Run &as " + dialog.UserName() + "...");
        }
    });

    // Schedule.
    auto* schedulePage = new QWidget(tabs);
    schedulePage->setObjectName("tsSchedule");
    auto* scheduleForm = new QFormLayout(schedulePage);
    auto* lastRun = new QLabel(RunTimeText(task.LastRunTime), schedulePage);
    lastRun->setObjectName("lblLastRunTime");
    scheduleForm->addRow("Last Run Time:", lastRun);
    auto* nextRun = new QLabel(RunTimeText(task.NextRunTime), schedulePage);
    nextRun->setObjectName("lblNextRunTime");
    scheduleForm->addRow("Next Run Time:", nextRun);
    auto* status = new QLabel(QString::fromStdString(StatusName(task.Status)), schedulePage);
    status->setObjectName("lblStatus");
    scheduleForm->addRow("Status:", status);
    FSchedule = new QComboBox(schedulePage);
    FSchedule->setObjectName("cbSchedule");
    for (const auto& t : task.Values.Triggers) {
        FSchedule->addItem(QString::fromStdString(TriggerText(t)));
    }
    scheduleForm->addRow("S&chedule:", FSchedule);
    FTrigger = new TTriggerPanels(schedulePage);
    scheduleForm->addRow(FTrigger);
    tabs->addTab(schedulePage, "Schedule");
    // The order matters: the panel's edits are stored into the trigger shown before, and only then
    // is the panel loaded with the new one.
    connect(FSchedule, &QComboBox::currentIndexChanged, this, [this](int index) {
        StoreShownTrigger();
        ShowTrigger(index);
    });
    // Shows the first trigger; with no triggers the index is -1 and the panel is hidden.
    ShowTrigger(FSchedule->currentIndex());

    // Settings.
    auto* settingsPage = new QWidget(tabs);
    settingsPage->setObjectName("tsSettings");
    auto* settingsLayout = new QVBoxLayout(settingsPage);
    auto* settingsNote =
        new QLabel(QString::fromStdString("The task runs at its times through " + scheduler.BackendName() +
                                          ", whatever the computer's state; each run's start, end and exit "
                                          "status are recorded in the user's data folder."),
                   settingsPage);
    settingsNote->setObjectName("lblSettings");
    settingsNote->setWordWrap(true);
    settingsLayout->addWidget(settingsNote);
    settingsLayout->addStretch();
    tabs->addTab(settingsPage, "Settings");

    // Custom.
    auto* customPage = new QWidget(tabs);
    customPage->setObjectName("tsCustom");
    auto* customForm = new QFormLayout(customPage);
    FComments = new QPlainTextEdit(QString::fromStdString(task.Values.Comment), customPage);
    FComments->setObjectName("memComments");
    customForm->addRow("C&omments:", FComments);
    tabs->addTab(customPage, "Custom");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TPropsDlg::Save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TPropsDlg::ShowTrigger(int index) {
    FShownTrigger = index;
    // A trigger that is not time-based, or no selection at all, hides the panel and leaves its
    // contents unused.
    const bool time = index >= 0 && IsTimeTrigger(FValues.Triggers[static_cast<std::size_t>(index)].Type);
    FTrigger->setVisible(time);
    if (time) {
        FTrigger->Load(FValues.Triggers[static_cast<std::size_t>(index)]);
    }
}

void TPropsDlg::StoreShownTrigger() {
    // Guards against -1 from an empty combo and against any index past the end of the trigger
    // list.
    if (FShownTrigger < 0 || FShownTrigger >= static_cast<int>(FValues.Triggers.size())) {
        return;
    }
    TTaskTrigger& t = FValues.Triggers[static_cast<std::size_t>(FShownTrigger)];
    if (IsTimeTrigger(t.Type)) {
        TTaskTrigger stored = FTrigger->Store(t.Type, t);
        // The panel dates weekly and monthly triggers from today; an unchanged one keeps its own.
        if (t.Type == TTriggerType::Weekly || t.Type == TTriggerType::MonthlyDate ||
            t.Type == TTriggerType::MonthlyDow) {
            stored.BeginDate = t.BeginDate;
        }
        t = stored;
        // The combo text is rebuilt from the stored trigger so the list shows the edited schedule.
        FSchedule->setItemText(FShownTrigger, QString::fromStdString(TriggerText(t)));
    }
}

void TPropsDlg::Save() {
    // Storing the shown trigger first keeps panel edits that no combo change has stored yet.
    StoreShownTrigger();
    FValues.Program = FProgram->text().toStdString();
    FValues.Parameters = FParameters->text().toStdString();
    FValues.WorkingDirectory = FWorkDir->text().toStdString();
    FValues.Creator = FCreator->text().toStdString();
    FValues.Comment = FComments->toPlainText().toStdString();
    try {
        // On an exception the error is reported and the dialog stays open with the edits intact,
        // so the user can correct them and try again.
        FScheduler.Save(FValues);
        accept();
    } catch (const std::exception& e) {
        ShowErrorReport(e.what());
    }
}

} // namespace kestrin
