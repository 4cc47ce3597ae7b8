#pragma once

#include "tasks/TaskScheduler.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace kestrin {

class TTriggerPanels;

/// Collects a new scheduled task page by page and hands it to the scheduler on Finish.
class TNewTaskWizard : public QDialog {
    Q_OBJECT
public:
    /// `program` presets the program to run; empty runs this program itself.
    explicit TNewTaskWizard(TTaskScheduler& scheduler, const QString& program = {},
                            QWidget* parent = nullptr);
    /// Whether Finish stored a task.
    bool TaskAdded() const { return FAdded; }
    /// The trigger kind of a schedule list entry.
    static TTriggerType EntryType(int entry, bool byWeekday);

private:
    TTaskScheduler& FScheduler;
    TTaskValues FValues;
    bool FAdded = false;

    QStackedWidget* FPages;
    QLabel* FPageTitle;
    QLineEdit* FProgram;
    QLineEdit* FParameters;
    QLineEdit* FWorkDir;
    QLineEdit* FCreator;
    QPlainTextEdit* FComments;
    QCheckBox* FHighest;
    QLineEdit* FTaskName;
    QComboBox* FSchedule;
    QLabel* FScheduleHint;
    QGroupBox* FUserGroup;
    QRadioButton* FSpecificUser;
    QLineEdit* FUser;
    QGroupBox* FConnectionGroup;
    QRadioButton* FLocal;
    TTriggerPanels* FTrigger = nullptr;
    QLineEdit* FAccount;
    QLineEdit* FPassword;
    QLabel* FFinishName;
    QLabel* FFinishTrigger;
    QPushButton* FBack = nullptr;
    QPushButton* FNext = nullptr;
    QPushButton* FCancel;

    TTriggerType ChosenType() const;
    bool IsEventEntry() const;
    void GoTo(int page);
    void Next();
    void Back();
    void UpdateButtons();
};

} // namespace kestrin
