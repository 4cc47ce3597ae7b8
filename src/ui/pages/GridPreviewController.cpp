/*
 * Shows the source's sample rows in the summary page's preview grid, each column headed by the
 * destination field it maps to. ShowRows rebuilds the whole grid from the source options and runs
 * on load and on a new source. A new mapping only redoes the headers and hidden columns. HeaderOf
 * and HideUnselected both read the source's selected column indexes, where an empty list stands
 * for every column. Nothing shows until SetSourceDestOptions has given a source.
 */
#include "ui/pages/GridPreviewController.h"

#include "session/DestOptions.h"
#include "session/SourceOptions.h"
#include "ui/pages/GridPreviewUIPackage.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

namespace kestrin {

// The grid's first column (row numbers) and first row (headers) are its vertical and horizontal
// headers; grid column c + 1 of a source column c is table column c.

void TGridPreviewController::SetSourceDestOptions(TSourceOptions* source, TDestOptions* dest) {
    // Only the pointers are kept; the grid follows the options the next time ShowRows or
    // MappingChanged runs.
    FSource = source;
    FDest = dest;
}

QTableWidget& TGridPreviewController::Grid() const {
    return *PackageAs<TGridPreviewUIPackage>().grdPreview;
}

void TGridPreviewController::InitUI() {
    Reset();
}

void TGridPreviewController::Reset() {
    QTableWidget& grid = Grid();
    // clear() drops the items and header items but keeps the counts, so the counts are then set to
    // one blank cell.
    grid.clear();
    grid.setColumnCount(1);
    grid.setRowCount(1);
    grid.setColumnWidth(0, DefaultColumnWidth);
}

void TGridPreviewController::FitColumn(int column, const QString& text) {
    QTableWidget& grid = Grid();
    if (column < 0 || column >= grid.columnCount()) {
        return;
    }
    // The width is the text's width plus 12 pixels, capped at MaxColumnWidth: a 150-pixel text
    // asks for 162 and a 250-pixel one for 200. A column only ever widens here.
    const int wanted = std::min(MaxColumnWidth, grid.fontMetrics().horizontalAdvance(text) + 12);
    if (grid.columnWidth(column) < wanted) {
        grid.setColumnWidth(column, wanted);
    }
}

void TGridPreviewController::ShowRows() {
    Reset();
    // Without column names there is nothing to show, and the blank cell left by Reset stays.
    if (!FSource || FSource->OriginColumnNames.empty()) {
        return;
    }
    QTableWidget& grid = Grid();
    const int columns = FSource->OriginColumnCount();
    grid.setColumnCount(columns);
    // Below, one row is added per sample, and FitColumn widens columns from the default widths set
    // here.
    grid.setRowCount(0);
    for (int c = 0; c < columns; ++c) {
        grid.setColumnWidth(c, DefaultColumnWidth);
    }
    ShowHeaders();
    int row = 0;
    for (const auto& sample : FSource->SampleRows) {
        grid.setRowCount(row + 1);
        grid.setVerticalHeaderItem(row, new QTableWidgetItem(QString::number(row + 1)));
        // A short sample leaves its last cells empty, and values beyond the column count are
        // dropped.
        for (int c = 0; c < columns && c < static_cast<int>(sample.size()); ++c) {
            const QString value = QString::fromStdString(sample[static_cast<std::size_t>(c)]);
            grid.setItem(row, c, new QTableWidgetItem(value));
            FitColumn(c, value);
        }
        ++row;
    }
    grid.verticalHeader()->setMinimumWidth(20);
    // Hiding runs last so that it applies to the columns just made.
    HideUnselected();
}

QString TGridPreviewController::HeaderOf(int column) const {
    if (!FSource || !FDest) {
        return {};
    }
    const auto& selected = FSource->SelectedColumnIndexes;
    const auto& fields = FDest->DestFieldNames;
    std::ptrdiff_t position = -1;
    // A selected column maps to the field at its position in the selection. With selection {2, 0}
    // and fields {"A", "B"}, column 2 gets "A", column 0 gets "B" and column 1 gets no header.
    if (const auto at = std::find(selected.begin(), selected.end(), column); at != selected.end()) {
        position = at - selected.begin();
    } else if (selected.empty() && static_cast<int>(fields.size()) == FSource->OriginColumnCount()) {
        // Nothing chosen means every column in source order.
        position = column;
    }
    // A selection longer than the field list leaves its extra columns without a header.
    if (position < 0 || position >= static_cast<std::ptrdiff_t>(fields.size())) {
        return {};
    }
    return QString::fromStdString(fields[static_cast<std::size_t>(position)]);
}

void TGridPreviewController::ShowHeaders() {
    QTableWidget& grid = Grid();
    if (!FSource) {
        return;
    }
    // The loop stops at the smaller of the grid's and the source's column counts.
    for (int c = 0; c < grid.columnCount() && c < FSource->OriginColumnCount(); ++c) {
        const QString header = HeaderOf(c);
        grid.setHorizontalHeaderItem(c, new QTableWidgetItem(header));
        FitColumn(c, header);
    }
}

void TGridPreviewController::HideUnselected() {
    QTableWidget& grid = Grid();
    if (!FSource) {
        return;
    }
    const auto& selected = FSource->SelectedColumnIndexes;
    for (int c = 0; c < grid.columnCount() && c < FSource->OriginColumnCount(); ++c) {
        // An empty selection imports, and so shows, every column.
        const bool imported =
            selected.empty() || std::find(selected.begin(), selected.end(), c) != selected.end();
        grid.setColumnHidden(c, !imported);
    }
}

void TGridPreviewController::DoLoadSessionOptions() {
    ShowRows();
}

void TGridPreviewController::SourceChanged() {
    ShowRows();
}

void TGridPreviewController::MappingChanged() {
    // The sample rows stay as they are; only the headers and hidden columns follow the new
    // mapping.
    ShowHeaders();
    HideUnselected();
}

} // namespace kestrin
