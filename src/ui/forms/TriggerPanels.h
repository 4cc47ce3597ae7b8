#pragma once
// The details of one time trigger, one panel per kind (once, daily, weekly, monthly), shared by
// the new-task wizard and the task properties dialog.

#include "tasks/TaskScheduler.h"

#include <QStackedWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace kestrin {

class TTriggerPanels : public QStackedWidget {
    Q_OBJECT
public:
    explicit TTriggerPanels(QWidget* parent = nullptr);

    /// Brings the panel of the kind to the front (once, daily, weekly, monthly of either kind).
    void ShowKind(TTriggerType type);
    /// Shows the trigger's details on the panel of its kind.
    void Load(const TTaskTrigger& trigger);
    /// A trigger from the panel of its kind: the monthly panel gives monthly by weekday when
    /// "T&he" is chosen, else by date.
    TTaskTrigger Store(TTriggerType type, const TTaskTrigger& base) const;
    /// Weekly: a day ticked; monthly: a month ticked; otherwise always.
    bool IsComplete(TTriggerType type) const;

signals:
    void Changed();

private:
    QTimeEdit* FOnceTime;
    QDateEdit* FOnceDate;
    QTimeEdit* FDailyTime;
    QRadioButton* FEveryDay;
    QRadioButton* FEveryN;
    QSpinBox* FDays;
    QDateEdit* FDailyDate;
    QSpinBox* FWeeks;
    QTimeEdit* FWeeklyTime;
    std::vector<QCheckBox*> FWeekDays;
    QTimeEdit* FMonthlyTime;
    QRadioButton* FByDay;
    QSpinBox* FDayOfMonth;
    QRadioButton* FByWeekday;
    QComboBox* FWhichWeek;
    QComboBox* FWeekday;
    std::vector<QCheckBox*> FMonths;
};

} // namespace kestrin
