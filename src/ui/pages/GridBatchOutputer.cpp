/*
 * Writes a batch run's per-item progress into the cells of a table widget, from whatever thread
 * the run uses. Every call wraps its change in OnGrid, which runs the change at once on the grid's
 * thread and queues it otherwise. TState holds the column indexes and the current row and is
 * shared with the queued changes. SetCurrentItem picks the row whose name cell matches. The
 * status, records and destination calls then write to that row until the next SetCurrentItem or
 * StartBatch.
 */
#include "ui/pages/GridBatchOutputer.h"

#include <QComboBox>
#include <QThread>

namespace kestrin {

TGridBatchOutputer::TGridBatchOutputer(QTableWidget* grid, int nameColumn, int statusColumn,
                                       int recordsColumn, int destColumn)
    : FGrid(grid),
      FState(std::make_shared<TState>(TState{nameColumn, statusColumn, recordsColumn, destColumn})) {}

void TGridBatchOutputer::OnGrid(std::function<void(QTableWidget&, TState&)> change) {
    // Once the grid is destroyed, the QPointer is null and every call does nothing.
    if (!FGrid) {
        return;
    }
    if (QThread::currentThread() == FGrid->thread()) {
        change(*FGrid, *FState);
        return;
    }
    // The grid is the call's context object, so Qt drops the call if the grid is destroyed first.
    // The copied pointer and state let a queued change still run after this outputer is gone.
    QMetaObject::invokeMethod(
        FGrid.data(),
        [grid = FGrid, state = FState, change = std::move(change)] {
            if (grid) {
                change(*grid, *state);
            }
        },
        Qt::QueuedConnection);
}

QTableWidgetItem& TGridBatchOutputer::Cell(QTableWidget& grid, int row, int column) {
    QTableWidgetItem* item = grid.item(row, column);
    if (!item) {
        // setItem hands the new item to the grid, which owns it from then on.
        item = new QTableWidgetItem;
        grid.setItem(row, column, item);
    }
    return *item;
}

QColor TGridBatchOutputer::StatusColor(const QString& status) {
    if (status == "Failed") {
        return Qt::red;
    }
    if (status == "Partly") {
        return QColor(128, 0, 128);
    }
    if (status == "Success") {
        return QColor(0, 128, 0);
    }
    return QColor(128, 128, 0);
}

void TGridBatchOutputer::SetCurrentItem(const std::string& sourceName) {
    OnGrid([name = QString::fromStdString(sourceName)](QTableWidget& grid, TState& state) {
        // This returns the first row whose name cell matches, or -1, and passes over rows with no
        // item in the name column.
        const auto find = [&](Qt::CaseSensitivity cs) {
            for (int row = 0; row < grid.rowCount(); ++row) {
                const QTableWidgetItem* item = grid.item(row, state.NameColumn);
                if (item && item->text().compare(name, cs) == 0) {
                    return row;
                }
            }
            return -1;
        };
        // An exact match wins, and case is ignored only when there is none; "a.csv" finds a row
        // named "A.CSV" only in the second pass. With no match the row stays -1, and the item
        // calls that follow change nothing.
        state.CurrentRow = find(Qt::CaseSensitive);
        if (state.CurrentRow < 0) {
            state.CurrentRow = find(Qt::CaseInsensitive);
        }
    });
}

void TGridBatchOutputer::SetItemStatus(const std::string& status) {
    OnGrid([text = QString::fromStdString(status)](QTableWidget& grid, TState& state) {
        // A negative column index means the grid has no status column.
        if (state.CurrentRow < 0 || state.StatusColumn < 0) {
            return;
        }
        QTableWidgetItem& cell = Cell(grid, state.CurrentRow, state.StatusColumn);
        cell.setText(text);
        cell.setForeground(StatusColor(text));
    });
}

void TGridBatchOutputer::SetItemRecords(int64_t n) {
    OnGrid([n](QTableWidget& grid, TState& state) {
        if (state.CurrentRow >= 0 && state.RecordsColumn >= 0) {
            Cell(grid, state.CurrentRow, state.RecordsColumn).setText(QString::number(n));
        }
    });
}

void TGridBatchOutputer::SetItemDest(const std::string& name) {
    OnGrid([text = QString::fromStdString(name)](QTableWidget& grid, TState& state) {
        if (state.CurrentRow < 0 || state.DestColumn < 0) {
            return;
        }
        // A list column offers the destinations to choose from: the name joins the list.
        if (auto* list = qobject_cast<QComboBox*>(grid.cellWidget(state.CurrentRow, state.DestColumn))) {
            // findText matches whole, case-sensitive text. A new name is appended and selected, so
            // the list keeps every destination named before.
            int index = list->findText(text);
            if (index < 0) {
                list->addItem(text);
                index = list->count() - 1;
            }
            list->setCurrentIndex(index);
            return;
        }
        Cell(grid, state.CurrentRow, state.DestColumn).setText(text);
    });
}

void TGridBatchOutputer::StartBatch() {
    OnGrid([](QTableWidget& grid, TState& state) {
        // With the row reset, item calls before the first SetCurrentItem write nowhere.
        state.CurrentRow = -1;
        for (int row = 0; row < grid.rowCount(); ++row) {
            // Only cells that already have items are emptied, and the destination column keeps its
            // text.
            for (const int column : {state.StatusColumn, state.RecordsColumn}) {
                if (column >= 0 && grid.item(row, column)) {
                    grid.item(row, column)->setText({});
                }
            }
        }
    });
}

} // namespace kestrin
