#pragma once
// The conversion page of the one-file wizard: the run's progress, its messages and its output.

#include "ui/wizard/ConvertDlg.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace kestrin {

class TOutputDlg : public TConvertDlg {
    Q_OBJECT
public:
    explicit TOutputDlg(QWidget* parent = nullptr);

    QLabel* lblNotify;
    QProgressBar* pbConvert;
    QLabel* lblPercent;
    QLabel* lblMessage;
    QPlainTextEdit* memOutput;
};

} // namespace kestrin
