#pragma once
// The controls of the conversion pages that a run reports on.

#include "ui/wizard/UIPackage.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kestrin {

/// The current item's progress and the output memo.
class TOutputUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override;

    QProgressBar* pbConvert = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblNotify = nullptr;
    QLabel* lblPercent = nullptr;
    QPlainTextEdit* memOutput = nullptr;
};

/// The output with the View button.
class TConvertExecuteUIPackage : public TOutputUIPackage {
public:
    void BindControls(QWidget& page) override;

    QPushButton* btnView = nullptr;
};

/// The per-item grid of a run over several items.
class TGridBatchOutputUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override;

    QTableWidget* grdTables = nullptr;
};

/// The progress over the items of a run.
class TProgressBatchOutputUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override;

    QProgressBar* pbBatch = nullptr;
    QLabel* lblBatchMessage = nullptr;
    QLabel* lblBatchNotify = nullptr;
    QLabel* lblBatchPercent = nullptr;
};

/// The output of a run over several items: the per-item grid when the page has one, else the
/// progress over the items.
class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
public:
    void BindControls(QWidget& page) override;

    /// Which of the two the page had; the other stays unbound.
    bool UsesGrid() const { return FUsesGrid; }
    TGridBatchOutputUIPackage& GridPackage() { return FGrid; }
    TProgressBatchOutputUIPackage& ProgressPackage() { return FProgress; }

private:
    TGridBatchOutputUIPackage FGrid;
    TProgressBatchOutputUIPackage FProgress;
    bool FUsesGrid = false;
};

} // namespace kestrin
