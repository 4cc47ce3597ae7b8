/*
 * Shows the scheduled tasks in a modal dialog: a toolbar of five actions, a label naming the
 * target computer, and a multi-select list with one row per task. The form owns its scheduler.
 * When none is passed it tries CreateTaskScheduler, and if that throws it reports the error and
 * runs with no scheduler, leaving New and Refresh disabled. RefreshList rebuilds every row from
 * the scheduler, and UpdateActions works out the enabled actions from the selection count after
 * each change. Rows are matched to tasks by the name in column 0.
 */
#include "ui/forms/TaskListForm.h"

#include "app/ErrorReport.h"
#include "ui/forms/NewTaskWizard.h"
#include "ui/forms/TaskPropsDlg.h"

#include <QAction>
#include <QDateTime>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kestrin {
namespace {

// Zero or a negative time shows "Never"; any other value is shown in the locale's short date-time
// format.
QString DateTimeText(std::time_t time) {
    return time <= 0 ? QString("Never")
                     : QLocale().toString(QDateTime::fromSecsSinceEpoch(time), QLocale::ShortFormat);
}

} // namespace

TTaskListForm::TTaskListForm(QWidget* parent, std::unique_ptr<TTaskScheduler> scheduler)
    : QDialog(parent), FScheduler(std::move(scheduler)) {
    setObjectName("TaskListForm");
    setWindowTitle("Task Scheduler");
    setModal(true);
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("ToolBar1");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action is parented to the dialog and added to the toolbar in call order, which sets the
    // left-to-right order of the buttons.
    const auto action = [&](const char* name, const char* text) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        toolBar->addAction(a);
        return a;
    };
    FNew = action("acNew", "New Task");
    FRun = action("acRun", "Run");
    FDelete = action("acDelete", "Delete");
    FProperties = action("acProperties", "Properties");
    FRefresh = action("acRefresh", "Refresh");
    layout->addWidget(toolBar);
    FTarget = new QLabel(this);
    FTarget->setObjectName("pnlTarget");
    FTarget->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(FTarget);
    FList = new QTreeWidget(this);
    FList->setObjectName("ListView");
    FList->setAccessibleName("Scheduled tasks");
    FList->setRootIsDecorated(false);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setHeaderLabels({"Name", "Schedule", "Next Run Time", "Last Run Time", "Status", "Creator"});
    FList->setContextMenuPolicy(Qt::CustomContextMenu);
    FList->header()->resizeSection(0, 150);
    FList->header()->resizeSection(1, 220);
    layout->addWidget(FList, 1);

    connect(FNew, &QAction::triggered, this, [this] { NewTask(); });
    connect(FRun, &QAction::triggered, this, &TTaskListForm::RunSelected);
    connect(FDelete, &QAction::triggered, this, &TTaskListForm::DeleteSelected);
    connect(FProperties, &QAction::triggered, this, &TTaskListForm::ShowProperties);
    connect(FRefresh, &QAction::triggered, this, &TTaskListForm::RefreshList);
    connect(FList, &QTreeWidget::itemSelectionChanged, this, &TTaskListForm::UpdateActions);
    // A double-click opens properties only when the Properties action is enabled, that is, with a
    // scheduler and exactly one selected row.
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (FProperties->isEnabled()) {
            ShowProperties();
        }
    });
    connect(FList, &QTreeWidget::customContextMenuRequested, this, &TTaskListForm::ShowContextMenu);

    if (!FScheduler) {
        try {
            FScheduler = CreateTaskScheduler();
        } catch (const std::exception& e) {
            ShowErrorReport(e.what());
        }
    }
    FNew->setEnabled(FScheduler != nullptr);
    FRefresh->setEnabled(FScheduler != nullptr);
    RefreshList();
}

TTaskListForm::~TTaskListForm() = default;

void TTaskListForm::ShowTaskList(QWidget* parent) {
    // The form lives on the stack with the default scheduler and is destroyed when exec returns.
    TTaskListForm form(parent);
    form.exec();
}

void TTaskListForm::FillRow(QTreeWidgetItem* item, const TTaskInfo& task) {
    // A single icon provider serves every call; each row shows the icon the system gives the
    // task's program file.
    static QFileIconProvider icons;
    item->setText(0, QString::fromStdString(task.Values.Name));
    item->setIcon(0, icons.icon(QFileInfo(QString::fromStdString(task.Values.Program))));
    item->setText(1, QString::fromStdString(task.TriggerText));
    item->setText(2, DateTimeText(task.NextRunTime));
    item->setText(3, DateTimeText(task.LastRunTime));
    item->setText(4, QString::fromStdString(StatusName(task.Status)));
    item->setText(5, QString::fromStdString(task.Values.Creator));
}

void TTaskListForm::RefreshList() {
    FList->clear();
    if (!FScheduler) {
        // Without a scheduler the label names the local computer and the list stays empty.
        FTarget->setText(" Scheduled tasks on " +
                         QString::fromStdString(TTaskScheduler::LocalComputerName()));
        UpdateActions();
        return;
    }
    FTarget->setText(
        QString(" Scheduled tasks on %1").arg(QString::fromStdString(FScheduler->TargetComputer())));
    try {
        FScheduler->Refresh();
        // The try block covers both the refresh and the row loop, so an exception stops the
        // filling, keeps the rows already added, and is reported.
        for (int i = 0; i < FScheduler->Count(); ++i) {
            FillRow(new QTreeWidgetItem(FList), FScheduler->Task(i));
        }
    } catch (const std::exception& e) {
        ShowErrorReport(e.what());
    }
    UpdateActions();
}

void TTaskListForm::UpdateActions() {
    // Properties needs exactly one selected row, Run and Delete need at least one, and all three
    // need a scheduler.
    const auto selected = FList->selectedItems().size();
    FProperties->setEnabled(FScheduler && selected == 1);
    FRun->setEnabled(FScheduler && selected > 0);
    FDelete->setEnabled(FScheduler && selected > 0);
}

bool TTaskListForm::NewTask(const QString& program) {
    if (!FScheduler) {
        return false;
    }
    TNewTaskWizard wizard(*FScheduler, program, this);
    wizard.exec();
    if (wizard.TaskAdded()) {
        RefreshList();
    }
    return wizard.TaskAdded();
}

void TTaskListForm::DeleteSelected() {
    if (QMessageBox::warning(this, windowTitle(), "Are you sure you want to delete the selected task(s)?",
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    // Walking backwards keeps the indices of the rows not yet visited valid as rows are taken out.
    for (int i = FList->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = FList->topLevelItem(i);
        if (!item->isSelected()) {
            continue;
        }
        try {
            FScheduler->Delete(item->text(0).toStdString());
            // takeTopLevelItem hands ownership of the row to the caller, and wrapping it in a
            // temporary unique_ptr deletes it at once.
            std::unique_ptr<QTreeWidgetItem>(FList->takeTopLevelItem(i)); // the row the list owned
        } catch (const std::exception&) {
            // That task stays in the list; the others go.
        }
    }
    UpdateActions();
}

void TTaskListForm::RunSelected() {
    try {
        // Tasks start in selection order; the first failure is reported and stops the remaining
        // ones.
        for (const auto* item : FList->selectedItems()) {
            FScheduler->RunNow(item->text(0).toStdString());
        }
    } catch (const std::exception& e) {
        ShowErrorReport(e.what());
    }
}

void TTaskListForm::ShowProperties() {
    const auto items = FList->selectedItems();
    if (items.size() != 1) {
        return;
    }
    // Reopening by name fetches current task data; a null result means no task by that name could
    // be opened, so the list is rebuilt instead.
    const auto task = FScheduler->Open(items.front()->text(0).toStdString());
    if (!task) {
        RefreshList();
        return;
    }
    TPropsDlg dialog(*FScheduler, *task, this);
    if (dialog.exec() == QDialog::Accepted) {
        // After a save, the task is reopened under its name and only its row is rewritten; if the
        // reopen fails or the dialog was cancelled, the whole list is refreshed.
        if (const auto saved = FScheduler->Open(task->Values.Name)) {
            FillRow(items.front(), *saved);
            return;
        }
    }
    RefreshList();
}

void TTaskListForm::ShowContextMenu(const QPoint& at) {
    QMenu menu(this);
    // With a selection the menu offers the per-task actions, otherwise New and Refresh; each
    // action keeps its own enabled state.
    if (!FList->selectedItems().isEmpty()) {
        menu.addAction(FRun);
        menu.addSeparator();
        menu.addAction(FDelete);
        menu.addAction(FProperties);
    } else {
        menu.addAction(FNew);
        menu.addSeparator();
        menu.addAction(FRefresh);
    }
    menu.exec(FList->viewport()->mapToGlobal(at));
}

} // namespace kestrin
