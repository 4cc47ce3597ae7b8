#pragma once

#include "tasks/TaskScheduler.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrin {

/// The scheduled tasks of the user: list, new, run, delete, properties.
class TTaskListForm : public QDialog {
    Q_OBJECT
public:
    /// With no scheduler given, the one this system offers.
    explicit TTaskListForm(QWidget* parent = nullptr, std::unique_ptr<TTaskScheduler> scheduler = nullptr);
    ~TTaskListForm() override;
    /// Shows the task list modally.
    static void ShowTaskList(QWidget* parent);
    /// Runs the wizard with `program` preset; refreshes the list when a task was added.
    bool NewTask(const QString& program = {});
    void RefreshList();
    TTaskScheduler* Scheduler() const { return FScheduler.get(); }

private:
    std::unique_ptr<TTaskScheduler> FScheduler;
    QLabel* FTarget;
    QTreeWidget* FList;
    QAction* FNew;
    QAction* FRun;
    QAction* FDelete;
    QAction* FProperties;
    QAction* FRefresh;

    void FillRow(QTreeWidgetItem* item, const TTaskInfo& task);
    void UpdateActions();
    void DeleteSelected();
    void RunSelected();
    void ShowProperties();
    void ShowContextMenu(const QPoint& at);
};

} // namespace kestrin
