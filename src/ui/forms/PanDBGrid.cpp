/*
 * TSqlResultModel holds a query result as column descriptions plus rows of nullable text values.
 * It is filled by Reset and then by AppendRows in batches. TPanDBGrid shows the model read-only.
 * Clicks on a column header, a row header, a cell or the corner button set a selection mode in
 * FSelectOptions and a highlight in the model. SelectionText turns that mode into tab- and
 * CRLF-separated text, which CopySelection puts on the clipboard. A model reset clears the mode,
 * and the row-number header widens as records arrive.
 */
#include "ui/forms/PanDBGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>

namespace kestrin {
namespace {

// Type identifiers of the bytea and text columns, compared with each column's Type.
constexpr Oid ByteaOid = 17;
constexpr Oid TextOid = 25;

// The server sends byte values as "\x" followed by lower-case hexadecimal.
QString HexOf(const std::string& value) {
    // Latin-1 maps each byte to one character, so the hex digits pass through unchanged. For
    // example, "\x0aff" becomes "0AFF".
    QString text = QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size()));
    if (text.startsWith("\\x"))
        text.remove(0, 2);
    return text.toUpper();
}

} // namespace

// Replaces the columns and drops every row, releasing their storage. A highlight value of -1 means
// no column is highlighted.
void TSqlResultModel::Reset(std::vector<TPgResultColumn> columns) {
    beginResetModel();
    FColumns = std::move(columns);
    FRows.clear();
    FRows.shrink_to_fit();
    FHighlight = -1;
    endResetModel();
}

void TSqlResultModel::AppendRows(std::vector<TPgRow> rows) {
    if (rows.empty())
        return;
    const int first = static_cast<int>(FRows.size());
    // The new rows follow the existing ones. For example, with 100 rows and 50 appended, the
    // inserted range is 100 to 149.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    FRows.insert(FRows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

int TSqlResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TSqlResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

// A null value shows as empty text. Bytea values show as upper-case hex, and every other value
// shows its text unchanged.
QString TSqlResultModel::CellText(int row, int column) const {
    const auto& value = FRows[row][column];
    if (!value)
        return {};
    if (IsBytesColumn(column))
        return HexOf(*value);
    return QString::fromStdString(*value);
}

QString TSqlResultModel::ColumnTitle(int column) const {
    return QString::fromStdString(FColumns[column].Name);
}

bool TSqlResultModel::IsBytesColumn(int column) const {
    return FColumns[column].Type == ByteaOid;
}

bool TSqlResultModel::IsMemoColumn(int column) const {
    return FColumns[column].Type == TextOid;
}

// `column` is a column index, -1 for no highlight, or -2 for the whole grid. The whole grid is
// repainted because the previous highlight may have been anywhere.
void TSqlResultModel::SetHighlight(int column) {
    FHighlight = column;
    if (!FRows.empty() && !FColumns.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant TSqlResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // Highlighted cells are drawn white on blue.
    const bool highlighted = FHighlight == -2 || FHighlight == index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::BackgroundRole:
        return highlighted ? QVariant(QBrush(Qt::blue)) : QVariant();
    case Qt::ForegroundRole:
        return highlighted ? QVariant(QBrush(Qt::white)) : QVariant();
    default:
        return {};
    }
}

QVariant TSqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return ColumnTitle(section);
    // Row headers number the records from 1.
    return section + 1;
}

// The view is read-only and selects one cell at a time. Header clicks are enabled so that columns
// and rows can be chosen through their headers.
TPanDBGrid::TPanDBGrid(QWidget* parent) : QTableView(parent), FModel(new TSqlResultModel(this)) {
    setObjectName("SqlGrid");
    setAccessibleName("Result");
    setModel(FModel);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignTop);
    verticalHeader()->setMinimumWidth(FRowNumberWidth);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->setSectionsClickable(true);

    // Each model reset clears the selection mode, because the old column and row may no longer
    // exist.
    connect(FModel, &QAbstractItemModel::rowsInserted, this, [this] { UpdateRowNumberWidth(); });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        FSelectOptions = {};
        UpdateRowNumberWidth();
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SelectColumn(column); });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) { SelectRow(row); });
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) { SelectCell(index); });
    // The corner button where the two headers meet is found as the view's button child and wired
    // to select everything.
    if (auto* corner = findChild<QAbstractButton*>()) {
        corner->setAccessibleName("Select All");
        connect(corner, &QAbstractButton::clicked, this, [this] { SelectAllCells(); });
    }
}

// For example, 1234 rows in a 9-point font need 4 * 9 + 11 = 47 pixels. When the font is sized in
// pixels, pointSize() is -1 and pixelSize() is used instead.
void TPanDBGrid::UpdateRowNumberWidth() {
    // The widest number shown is the last record's; the column only ever grows.
    const int digits = static_cast<int>(QString::number(FModel->rowCount()).size());
    const int pointSize = font().pointSize() > 0 ? font().pointSize() : font().pixelSize();
    const int needed = digits * pointSize + 11;
    if (needed > FRowNumberWidth) {
        FRowNumberWidth = needed;
        verticalHeader()->setMinimumWidth(FRowNumberWidth);
        updateGeometries();
    }
}

void TPanDBGrid::SelectColumn(int column) {
    if (FModel->columnCount() == 0)
        return;
    FSelectOptions.Mode = TDBGridSelectOptions::smColumn;
    FSelectOptions.SelectedColumn = column;
    setSelectionBehavior(SelectItems);
    FModel->SetHighlight(column);
    clearSelection();
}

void TPanDBGrid::SelectRow(int row) {
    if (FModel->columnCount() == 0)
        return;
    FSelectOptions.Mode = TDBGridSelectOptions::smRow;
    // The row is stored 1-based, so that 0 in SelectionText means no row was chosen and the
    // current row is used instead.
    FSelectOptions.SelectedRow = row + 1;
    FModel->SetHighlight(-1);
    setSelectionBehavior(SelectRows);
    selectRow(row);
}

void TPanDBGrid::SelectCell(const QModelIndex& index) {
    if (!index.isValid())
        return;
    FSelectOptions.Mode = TDBGridSelectOptions::smCell;
    FSelectOptions.SelectedColumn = index.column();
    FSelectOptions.SelectedRow = index.row();
    FModel->SetHighlight(-1);
    setSelectionBehavior(SelectItems);
    // Bytea and text cells are also sent as text through ViewCellText, so a listener can show the
    // whole value.
    if (FModel->IsBytesColumn(index.column()) || FModel->IsMemoColumn(index.column())) {
        emit ViewCellText(FModel->CellText(index.row(), index.column()));
    }
}

void TPanDBGrid::SelectAllCells() {
    // Choosing Select All again when it is already active does nothing.
    if (FModel->columnCount() == 0 || FSelectOptions.Mode == TDBGridSelectOptions::smAll)
        return;
    FSelectOptions.Mode = TDBGridSelectOptions::smAll;
    setSelectionBehavior(SelectItems);
    FModel->SetHighlight(-2);
}

QString TPanDBGrid::RowText(int row) const {
    QStringList values;
    for (int c = 0; c < FModel->columnCount(); ++c)
        values << FModel->CellText(row, c);
    return values.join('\t');
}

QString TPanDBGrid::SelectionText() const {
    const int rows = FModel->rowCount();
    if (FSelectOptions.Mode == TDBGridSelectOptions::smNone || rows == 0)
        return {};
    // With no current index, row 0 is used.
    const int current = currentIndex().isValid() ? currentIndex().row() : 0;
    QString text;
    switch (FSelectOptions.Mode) {
    case TDBGridSelectOptions::smColumn: {
        const int column = FSelectOptions.SelectedColumn;
        text = FModel->ColumnTitle(column) + "\r\n";
        for (int r = 0; r < rows; ++r)
            text += FModel->CellText(r, column) + "\r\n";
        break;
    }
    case TDBGridSelectOptions::smRow:
        text = RowText(FSelectOptions.SelectedRow > 0 ? FSelectOptions.SelectedRow - 1 : current);
        break;
    case TDBGridSelectOptions::smCell:
        // Cell mode copies from the current row together with the chosen column.
        text = FModel->CellText(current, FSelectOptions.SelectedColumn);
        break;
    case TDBGridSelectOptions::smAll: {
        QStringList titles;
        for (int c = 0; c < FModel->columnCount(); ++c)
            titles << FModel->ColumnTitle(c);
        text = titles.join('\t') + "\r\n";
        for (int r = 0; r < rows; ++r)
            text += RowText(r) + "\r\n";
        break;
    }
    case TDBGridSelectOptions::smNone:
        break;
    }
    return text;
}

// With no selection mode or no rows, the clipboard is left untouched.
void TPanDBGrid::CopySelection() {
    if (FSelectOptions.Mode == TDBGridSelectOptions::smNone || FModel->rowCount() == 0)
        return;
    QApplication::clipboard()->setText(SelectionText());
}

} // namespace kestrin
