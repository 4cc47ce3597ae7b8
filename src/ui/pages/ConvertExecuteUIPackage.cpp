/*
 * Binds the named controls of the conversion output pages to the typed fields of each package.
 * Each BindControls records the page and then looks up its controls by object name. The
 * single-item package adds the View button to the output controls. The several-item package also
 * binds exactly one of two inner packages, chosen by whether the page has a grid.
 */
#include "ui/pages/ConvertExecuteUIPackage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

namespace kestrin {

void TOutputUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    pbConvert = FindControl<QProgressBar>(page, "pbConvert");
    lblMessage = FindControl<QLabel>(page, "lblMessage");
    lblNotify = FindControl<QLabel>(page, "lblNotify");
    lblPercent = FindControl<QLabel>(page, "lblPercent");
    memOutput = FindControl<QPlainTextEdit>(page, "memOutput");
}

void TConvertExecuteUIPackage::BindControls(QWidget& page) {
    // The base output controls are bound first; the button lookup is added on top.
    TOutputUIPackage::BindControls(page);
    btnView = FindControl<QPushButton>(page, "btnView");
}

void TGridBatchOutputUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    grdTables = FindControl<QTableWidget>(page, "grdTables");
}

void TProgressBatchOutputUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    pbBatch = FindControl<QProgressBar>(page, "pbBatch");
    lblBatchMessage = FindControl<QLabel>(page, "lblBatchMessage");
    lblBatchNotify = FindControl<QLabel>(page, "lblBatchNotify");
    lblBatchPercent = FindControl<QLabel>(page, "lblBatchPercent");
}

void TNItemConvertExecuteUIPackage::BindControls(QWidget& page) {
    TConvertExecuteUIPackage::BindControls(page);
    // The grid is looked up as optional, and finding it sends the page to the grid package, not
    // finding it to the progress package. The package not chosen keeps null pointers, so callers
    // must check UsesGrid before using one.
    FUsesGrid = FindOptionalControl<QTableWidget>(page, "grdTables") != nullptr;
    if (FUsesGrid) {
        FGrid.BindControls(page);
    } else {
        FProgress.BindControls(page);
    }
}

} // namespace kestrin
