#pragma once
// The conversion page of the folder wizard: the current file's progress above the progress over
// the folder's files, then the output.

#include "ui/wizard/ConvertDlg.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace kestrin {

class TOutputAllDlg : public TConvertDlg {
    Q_OBJECT
public:
    explicit TOutputAllDlg(QWidget* parent = nullptr);

    QLabel* lblNotify;
    QProgressBar* pbConvert;
    QLabel* lblPercent;
    QLabel* lblMessage;
    QProgressBar* pbBatch;
    QLabel* lblBatchPercent;
    QLabel* lblBatchMessage;
    QLabel* lblBatchNotify;
    QPlainTextEdit* memOutput;
};

} // namespace kestrin
