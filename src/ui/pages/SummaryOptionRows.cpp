/*
 * Builds three grid rows of option controls under one parent widget: how many rows to convert and
 * to skip, how many errors to allow, and a log file path with a browse button. Every control is
 * created with the parent as its owner and given an object name, so other code can find it by that
 * name. Each label is tied to its control as a buddy. Labels go in grid column 0, and each row's
 * controls go in column 1 inside a nested horizontal layout. The log file field is filled from a
 * save dialog that starts from the field's current text.
 */
#include "ui/pages/SummaryOptionRows.h"

#include "session/ConvertOptions.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <climits>

namespace kestrin {

namespace {

// Makes a spin box named `name` that takes any value from `minimum` up to INT_MAX and is at least
// 90 pixels wide.
QSpinBox* NewNumber(QWidget* parent, const char* name, int minimum) {
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(minimum, INT_MAX);
    edit->setMinimumWidth(90);
    return edit;
}

} // namespace

// Fills grid rows `row`, `row + 1` and `row + 2`, so the caller must leave those free. With row 4,
// the row settings land in row 4, the errors in row 5 and the log file in row 6.
void AddSummaryOptionRows(QWidget& parent, QGridLayout& grid, int row) {
    auto* rowsLabel = new QLabel(QObject::tr("Convert Rows "), &parent);
    rowsLabel->setObjectName("lblConvertRows");
    auto* rows = new QHBoxLayout;
    auto* convertRows = new QComboBox(&parent);
    convertRows->setObjectName("cbbConvertRows");
    convertRows->addItems({QObject::tr("All"), QObject::tr("Part")});
    rowsLabel->setBuddy(convertRows);
    // Both counts accept zero, because each spin box is made with a minimum of 0.
    QSpinBox* rowCount = NewNumber(&parent, "edtConvertRows", 0);
    rowCount->setAccessibleName(QObject::tr("Rows to convert"));
    auto* skipLabel = new QLabel(QObject::tr("Skip Rows"), &parent);
    skipLabel->setObjectName("lblSkipRows");
    QSpinBox* skipRows = NewNumber(&parent, "edtSkipRows", 0);
    skipLabel->setBuddy(skipRows);
    rows->addWidget(convertRows);
    rows->addWidget(rowCount);
    rows->addSpacing(12);
    rows->addWidget(skipLabel);
    rows->addWidget(skipRows);
    rows->addStretch(1);
    grid.addWidget(rowsLabel, row, 0);
    grid.addLayout(rows, row, 1);

    auto* errorsLabel = new QLabel(QObject::tr("Errors to allow"), &parent);
    errorsLabel->setObjectName("lblErrorsToAllow");
    QSpinBox* errors = NewNumber(&parent, "edtErrorsToAllow", 0);
    // Only the errors count gets a starting value; the row count and skip count start at 0, the
    // bottom of their range.
    errors->setValue(TConvertMiscOptions::DefaultErrorsToAllow);
    errorsLabel->setBuddy(errors);
    auto* errorsRow = new QHBoxLayout;
    errorsRow->addWidget(errors);
    errorsRow->addStretch(1);
    grid.addWidget(errorsLabel, row + 1, 0);
    grid.addLayout(errorsRow, row + 1, 1);

    auto* logLabel = new QLabel(QObject::tr("Log File"), &parent);
    logLabel->setObjectName("lblLogFile");
    auto* logFile = new QLineEdit(&parent);
    logFile->setObjectName("edtLogFile");
    logLabel->setBuddy(logFile);
    auto* browse = new QToolButton(&parent);
    browse->setObjectName("btnLogFile");
    browse->setText("...");
    browse->setAccessibleName(QObject::tr("Browse Log File"));
    // The tooltip reuses the accessible name, so both show the same translated text.
    browse->setToolTip(browse->accessibleName());
    // The log file is chosen, not typed: the field changes only through this dialog.
    QObject::connect(browse, &QToolButton::clicked, logFile, [logFile] {
        // The dialog is parented to the field's window and opens on the current text; the filter
        // list offers .log files first.
        QFileDialog dialog(logFile->window(), QObject::tr("Log File"), logFile->text(),
                           QObject::tr("Log files (*.log);;All files (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A chosen name without an extension gets ".log" added, so "run" becomes "run.log".
        dialog.setDefaultSuffix("log");
        // An existing log is appended to, never replaced.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // Preselects the current file, so accepting the dialog without a change keeps the same
        // path.
        if (!logFile->text().isEmpty()) {
            dialog.selectFile(logFile->text());
        }
        // Cancelling, or accepting with no file selected, leaves the field unchanged.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            logFile->setText(dialog.selectedFiles().constFirst());
        }
    });
    auto* logRow = new QHBoxLayout;
    // The stretch factor of 1 gives the field all spare width, and the button keeps its own size.
    logRow->addWidget(logFile, 1);
    logRow->addWidget(browse);
    grid.addWidget(logLabel, row + 2, 0);
    grid.addLayout(logRow, row + 2, 1);
}

} // namespace kestrin
