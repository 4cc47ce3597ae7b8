#pragma once

#include "tasks/TaskScheduler.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kestrin {

class TTriggerPanels;

/// The properties of one scheduled task; OK stores them through the scheduler.
class TPropsDlg : public QDialog {
    Q_OBJECT
public:
    TPropsDlg(TTaskScheduler& scheduler, const TTaskInfo& task, QWidget* parent = nullptr);
    /// "Never" for 0, else long time, a comma and a blank, long date.
    static QString RunTimeText(std::time_t time);

private:
    TTaskScheduler& FScheduler;
    TTaskValues FValues;
    int FShownTrigger = -1;
    QLineEdit* FProgram;
    QLineEdit* FParameters;
    QLineEdit* FWorkDir;
    QLineEdit* FCreator;
    QComboBox* FSchedule;
    TTriggerPanels* FTrigger;
    QPlainTextEdit* FComments;

    void StoreShownTrigger();
    void ShowTrigger(int index);
    void Save();
};

} // namespace kestrin
