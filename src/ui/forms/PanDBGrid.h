#pragma once
// The result grid of a query window: the rows of a result set with their record numbers, values
// of byte columns in hexadecimal, and the copy modes chosen by where the user clicks.

#include "pgaccess/PgStatementRunner.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <memory>
#include <vector>

namespace kestrin {

/// The rows of one result set, filled chunk by chunk as they arrive.
class TSqlResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void Reset(std::vector<TPgResultColumn> columns);
    void AppendRows(std::vector<TPgRow> rows);
    /// No columns, no rows.
    void Clear() { Reset({}); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// The text a cell shows: byte values in upper-case hexadecimal, NULL empty.
    QString CellText(int row, int column) const;
    QString ColumnTitle(int column) const;
    /// A byte column (bytea).
    bool IsBytesColumn(int column) const;
    /// A long-text column (text): its cells open in the text viewer.
    bool IsMemoColumn(int column) const;

    /// Columns drawn on blue: one column, all (-2) or none (-1).
    void SetHighlight(int column);

private:
    std::vector<TPgResultColumn> FColumns;
    std::vector<TPgRow> FRows;
    int FHighlight = -1;
};

/// What a copy takes from the grid.
class TDBGridSelectOptions {
public:
    enum TMode { smNone = 0, smColumn = 1, smRow = 2, smCell = 3, smAll = 4 };
    TMode Mode = smNone;
    int SelectedColumn = -1;
    /// Record number (1 for the first) in row mode; record number - 1 in cell mode.
    int SelectedRow = -1;
};

class TPanDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TPanDBGrid(QWidget* parent = nullptr);

    TSqlResultModel& ResultModel() { return *FModel; }
    TDBGridSelectOptions& SelectOptions() { return FSelectOptions; }
    /// Width of the record-number column: grows with the numbers drawn, never shrinks.
    int RowNumberWidth() const { return FRowNumberWidth; }

    /// Puts the current selection on the clipboard as text (nothing in mode none or without rows).
    void CopySelection();
    /// The text CopySelection puts on the clipboard.
    QString SelectionText() const;

    void SelectColumn(int column);
    void SelectRow(int row);
    void SelectCell(const QModelIndex& index);
    void SelectAllCells();

signals:
    /// A cell of a long-text or byte column was clicked: the text to show in the viewer.
    void ViewCellText(const QString& text);

private:
    void UpdateRowNumberWidth();
    QString RowText(int row) const;

    TSqlResultModel* FModel;
    TDBGridSelectOptions FSelectOptions;
    int FRowNumberWidth = 30;
};

} // namespace kestrin
