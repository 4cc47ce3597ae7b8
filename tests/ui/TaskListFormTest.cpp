// The scheduled-task windows driven offscreen over a real crontab (a throwaway user's when the
// tests run as root, the caller's own otherwise, put back afterwards).

#include "ui/forms/TaskListForm.h"

#include "UiTestApp.h"
#include "support/TestSupport.h"
#include "tasks/CronScheduler.h"
#include "tasks/ProcessRun.h"
#include "tasks/TestCrontab.h"
#include "ui/forms/NewTaskWizard.h"
#include "ui/forms/TaskAccountForm.h"
#include "ui/forms/TaskPropsDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {
namespace {

// Records a non-fatal failure naming the object when it is not found, and returns the pointer
// either way.
template <class T> T* Find(const QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

/// Answers the next message box with `button` once it shows; `text` receives its text.
void AnswerNextMessage(QMessageBox::StandardButton button, QString* text) {
    // A zero-delay timer fires once the event loop turns, which includes the modal box's own loop.
    // It answers the first visible message box; if none is up yet, it schedules itself again, with
    // no retry limit.
    QTimer::singleShot(0, [button, text] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                *text = box->text();
                box->button(button)->click();
                return;
            }
        }
        AnswerNextMessage(button, text); // not up yet
    });
}

class TaskListFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { App = test::MakeTestApplication(); }
    static void TearDownTestSuite() { App.reset(); }

    void SetUp() override {
        // Each test gets its own crontab setup, built over the per-test temporary directory.
        Cron = std::make_unique<test::TTestCrontab>("kcronui", Own.Path());
        User = Cron->User;
        Home = Cron->Home;
        CrontabCmd = Cron->Command();
        // The blank in the script's name checks that program paths containing spaces survive being
        // stored in the crontab.
        Script = Home + "/night load.sh";
        test::WriteFile(Script, "#!/bin/sh\nexit 0\n");
        ::chmod(Script.c_str(), 0755);
        // Installs OwnLines as the crontab by feeding it on standard input, and requires success;
        // the tests then check that these lines survive.
        ASSERT_EQ(RunProcess(Cron->Command({"-"}), OwnLines).ExitCode, 0);
    }
    void TearDown() override { Cron.reset(); }

    std::unique_ptr<TCronScheduler> NewScheduler() const {
        return std::make_unique<TCronScheduler>(TCronOptions{Cron->SchedulerUser(), Home + "/data"});
    }
    // Lists the crontab as it currently stands.
    std::string Crontab() const {
        auto args = CrontabCmd;
        args.push_back("-l");
        return RunProcess(args).Output;
    }

    /// Runs the wizard from "Custom Data" to "Finish" for a weekly task of `name`.
    static void WalkWeekly(TNewTaskWizard& wizard, const std::string& program, const QString& name,
                           const std::string& account) {
        // Page order: Custom Data, then Task Name with schedule index 2, then weekly details, then
        // account, then Finish.
        auto* next = Find<QPushButton>(wizard, "btnNext");
        Find<QLineEdit>(wizard, "edtApplicationName")->setText(QString::fromStdString(program));
        next->click();
        Find<QLineEdit>(wizard, "edtTaskName")->setText(name);
        Find<QComboBox>(wizard, "ComboBox1")->setCurrentIndex(2);
        next->click();
        // Clearing every weekday must disable Next; checking Monday enables it again.
        for (auto* box : wizard.findChildren<QCheckBox*>()) {
            if (box->objectName().startsWith("cbWeekDay")) {
                box->setChecked(false);
            }
        }
        EXPECT_FALSE(next->isEnabled()); // weekly without a day
        Find<QCheckBox>(wizard, "cbWeekDayMonday")->setChecked(true);
        EXPECT_TRUE(next->isEnabled());
        Find<QTimeEdit>(wizard, "dtpWeeklyTime")->setTime(QTime(3, 15));
        next->click();
        // The account page arrives prefilled with the expected account.
        EXPECT_EQ(Find<QLineEdit>(wizard, "edtAccount")->text().toStdString(), account);
        next->click();
    }

    inline static std::unique_ptr<QApplication> App;
    test::TTempDir Own;
    // Members initialise in declaration order, so Own exists before HOME is pointed at its path.
    test::TScopedEnv HomeVar{"HOME", Own.Path()};
    std::string User, Home, Script;
    std::vector<std::string> CrontabCmd;
    std::unique_ptr<test::TTestCrontab> Cron;
    // Cron treats an unescaped % in a command as a line break, so the backslash must be kept when
    // these lines are written back.
    const std::string OwnLines = "# mine\n15 3 * * * echo keep me 100\\%\n";
};

TEST_F(TaskListFormTest, TheWizardSchedulesABatchScriptThatTheListShows) {
    auto scheduler = NewScheduler();
    // The name mixes a slash, a semicolon, a shell substitution and quotes; it must be stored and
    // read back literally.
    const QString name = "Night/load; $(rm -rf ~) 'x'";
    {
        TNewTaskWizard wizard(*scheduler, QString::fromStdString(Script));
        wizard.show();
        EXPECT_EQ(wizard.windowTitle(), "Scheduled task wizard");
        EXPECT_EQ(Find<QLabel>(wizard, "lblPageTitle")->text(), "Custom Data");
        EXPECT_EQ(Find<QLineEdit>(wizard, "edtApplicationName")->text().toStdString(), Script);
        EXPECT_FALSE(Find<QPushButton>(wizard, "btnBack")->isEnabled());
        WalkWeekly(wizard, Script, name, scheduler->UserName());
        EXPECT_EQ(Find<QLabel>(wizard, "lblPageTitle")->text(), "Finish");
        EXPECT_EQ(Find<QPushButton>(wizard, "btnNext")->text(), "&Finish");
        EXPECT_EQ(Find<QLabel>(wizard, "lblTaskName")->text(), name);
        EXPECT_TRUE(
            Find<QLabel>(wizard, "lblTriggerText")->text().startsWith("At 03:15 every Mon of every week"));
        Find<QPushButton>(wizard, "btnNext")->click();
        EXPECT_TRUE(wizard.TaskAdded());
    }
    // The user's own lines still open the crontab after the task is added.
    EXPECT_EQ(Crontab().substr(0, OwnLines.size()), OwnLines);
    const auto task = scheduler->Open(name.toStdString());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->Values.Program, Script);
    EXPECT_EQ(task->Values.Parameters, " " + name.toStdString()); // a batch script gets the task name
    EXPECT_EQ(task->Values.Comment, "Type your comments here...");

    // A new scheduler makes the list read its tasks from the crontab, not from the state of the
    // wizard's scheduler.
    TTaskListForm list(nullptr, NewScheduler());
    list.show();
    EXPECT_EQ(list.windowTitle(), "Task Scheduler");
    EXPECT_TRUE(Find<QLabel>(list, "pnlTarget")->text().startsWith(" Scheduled tasks on "));
    auto* view = Find<QTreeWidget>(list, "ListView");
    ASSERT_EQ(view->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = view->topLevelItem(0);
    EXPECT_EQ(row->text(0), name);
    EXPECT_EQ(row->text(1), QString::fromStdString(task->TriggerText));
    EXPECT_NE(row->text(2), "Never");
    EXPECT_EQ(row->text(3), "Never");
    EXPECT_EQ(row->text(4), "Has not run");
    EXPECT_EQ(row->text(5).toStdString(), CurrentUserName());
    auto* run = list.findChild<QAction*>("acRun");
    auto* props = list.findChild<QAction*>("acProperties");
    ASSERT_TRUE(run && props);
    // Run stays disabled until a row is selected.
    EXPECT_FALSE(run->isEnabled());
    view->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(run->isEnabled());
    EXPECT_TRUE(props->isEnabled());

    // Delete asks first, and leaves the user's own lines.
    QString question;
    // The answer is queued before the trigger because the delete blocks inside the question box.
    AnswerNextMessage(QMessageBox::Yes, &question);
    list.findChild<QAction*>("acDelete")->trigger();
    EXPECT_EQ(question, "Are you sure you want to delete the selected task(s)?");
    EXPECT_EQ(view->topLevelItemCount(), 0);
    // Only the user's own lines remain.
    EXPECT_EQ(Crontab(), OwnLines);
}

TEST_F(TaskListFormTest, TheWizardRefusesWhatCannotRunAndAsksBeforeReplacing) {
    auto scheduler = NewScheduler();
    TNewTaskWizard wizard(*scheduler);
    wizard.show();
    auto* next = Find<QPushButton>(wizard, "btnNext");
    // A program that does not exist keeps the wizard on its first page.
    Find<QLineEdit>(wizard, "edtApplicationName")->setText("/no/such/script.sh");
    next->click();
    EXPECT_EQ(Find<QLabel>(wizard, "lblPageTitle")->text(), "Custom Data");

    Find<QLineEdit>(wizard, "edtApplicationName")->setText(QString::fromStdString(Script));
    next->click();
    EXPECT_FALSE(next->isEnabled()); // no name yet
    auto* schedule = Find<QComboBox>(wizard, "ComboBox1");
    // Eleven schedule choices; only the first five (indexes 0 to 4) are enabled and carry no
    // tooltip, while the rest are disabled with an explanatory tooltip. The item texts are checked
    // exactly as spelled.
    ASSERT_EQ(schedule->count(), 11);
    EXPECT_EQ(schedule->itemText(4), "Wen my computer starts");
    EXPECT_EQ(schedule->itemText(6), "Wnen Idle");
    const auto* model = qobject_cast<QStandardItemModel*>(schedule->model());
    for (int i = 0; i < schedule->count(); ++i) {
        SCOPED_TRACE(i);
        const bool cronRunsIt = i <= 4;
        EXPECT_EQ(model->item(i)->isEnabled(), cronRunsIt);
        EXPECT_EQ(model->item(i)->toolTip().isEmpty(), cronRunsIt);
    }
    EXPECT_FALSE(Find<QLabel>(wizard, "lblScheduleHint")->text().isEmpty());

    // At system start: no trigger details, straight to the account.
    TTaskValues existing;
    existing.Name = "nightly";
    existing.Program = Script;
    existing.Triggers = {NewTrigger(TTriggerType::Daily, std::time(nullptr))};
    // Saving a task named nightly beforehand forces the replace question on the name page.
    scheduler->Save(existing);
    Find<QLineEdit>(wizard, "edtTaskName")->setText("nightly");
    schedule->setCurrentIndex(4);
    QString question;
    // Answering No keeps the wizard on the Task Name page.
    AnswerNextMessage(QMessageBox::No, &question);
    next->click();
    EXPECT_EQ(question, "A task with the name nightly already exists.  Do you want to replace it?");
    EXPECT_EQ(Find<QLabel>(wizard, "lblPageTitle")->text(), "Task Name");
    AnswerNextMessage(QMessageBox::Yes, &question);
    // Yes moves on, and because the schedule is system startup, the trigger-details page is
    // skipped.
    next->click();
    EXPECT_EQ(Find<QLabel>(wizard, "lblPageTitle")->text(), "Account Info");
    Find<QPushButton>(wizard, "btnBack")->click();
    EXPECT_EQ(Find<QLabel>(wizard, "lblPageTitle")->text(), "Task Name");
    // Going back and then forward again asks the replace question again.
    AnswerNextMessage(QMessageBox::Yes, &question);
    // The three clicks pass the name page, the account page and Finish.
    next->click();
    next->click();
    next->click();
    EXPECT_TRUE(wizard.TaskAdded());
    ASSERT_EQ(scheduler->Count(), 1);
    // One task in total: the existing task was replaced, not added alongside the new one.
    EXPECT_EQ(scheduler->Task(0).TriggerText, "At system startup");
}

TEST_F(TaskListFormTest, PropertiesChangeTheScheduleAndTheAccountDialogShowsTheUser) {
    auto scheduler = NewScheduler();
    TTaskValues v;
    v.Name = "weekly load";
    v.Program = Script;
    TTaskTrigger weekly = NewTrigger(TTriggerType::Weekly, std::time(nullptr));
    // Trigger days form a bitmask; checking Friday below adds bit 32 to the existing 2.
    weekly.DaysOfWeek = 2;
    v.Triggers = {weekly};
    scheduler->Save(v);

    TPropsDlg dialog(*scheduler, *scheduler->Open(v.Name));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "weekly load Properties");
    const auto* tabs = Find<QTabWidget>(dialog, "pcProps");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0) + tabs->tabText(1) + tabs->tabText(2) + tabs->tabText(3),
              "TaskScheduleSettingsCustom");
    EXPECT_EQ(Find<QLabel>(dialog, "lblLastRunTime")->text(), "Never");
    EXPECT_NE(Find<QLabel>(dialog, "lblNextRunTime")->text(), "Never");
    EXPECT_EQ(Find<QComboBox>(dialog, "cbSchedule")->currentText().toStdString(), TriggerText(weekly));
    Find<QCheckBox>(dialog, "cbWeekDayFriday")->setChecked(true);
    Find<QTimeEdit>(dialog, "dtpWeeklyTime")->setTime(QTime(23, 5));
    Find<QPushButton>(dialog, "btnOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto saved = scheduler->Open(v.Name);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->Values.Triggers.size(), 1u);
    EXPECT_EQ(saved->Values.Triggers[0].DaysOfWeek, 2u | 32u);
    EXPECT_EQ(saved->Values.Triggers[0].StartHour, 23);
    // Editing the schedule keeps the trigger's original begin date.
    EXPECT_EQ(saved->Values.Triggers[0].BeginDate, weekly.BeginDate);
    EXPECT_EQ(Crontab().substr(0, OwnLines.size()), OwnLines);

    // Built with empty presets: an administrator gets the system account enabled and checked, and
    // unchecking it enables the user-name field.
    TfrmTaskAccount account({}, {});
    account.show();
    EXPECT_EQ(account.windowTitle(), "Task Account Details");
    auto* name = Find<QLineEdit>(account, "edtUserName");
    auto* password = Find<QLineEdit>(account, "edtPassword");
    auto* system = Find<QCheckBox>(account, "ckbSystemAccount");
    EXPECT_EQ(name->text().toStdString(), CurrentUserName());
    EXPECT_EQ(system->isEnabled(), IsAdministrator());
    EXPECT_EQ(system->isChecked(), IsAdministrator()); // preset empty: the system account
    system->setChecked(false);
    EXPECT_TRUE(name->isEnabled());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // Show password switches the field from masked to plain text.
    Find<QCheckBox>(account, "ckbShowPassword")->setChecked(true);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(account.UserName().toStdString(), CurrentUserName());
}

} // namespace
} // namespace kestrin
