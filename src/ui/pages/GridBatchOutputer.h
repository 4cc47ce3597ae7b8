#pragma once
// The per-file grid of a folder run: each file's status, records and destination in the row that
// names the file.

#include "session/BatchOutputer.h"

#include <QPointer>
#include <QTableWidget>
#include <functional>
#include <memory>

namespace kestrin {

/// Fills cells of the item grid of the execution page. The executor calls it from the run's
/// thread; the cells change on the grid's thread, in the order of the calls.
class TGridBatchOutputer : public TBatchOutputer {
public:
    /// Column indexes of the grid: item name, status, records, destination (-1 for none).
    TGridBatchOutputer(QTableWidget* grid, int nameColumn, int statusColumn, int recordsColumn,
                       int destColumn = -1);

    void SetCurrentItem(const std::string& sourceName) override;
    void SetItemStatus(const std::string& status) override;
    void SetItemRecords(int64_t n) override;
    void SetItemDest(const std::string& name) override;
    /// Clears the status and records of every row.
    void StartBatch() override;
    void SetItemTotal(int64_t) override {}
    void FinishBatch(int64_t) override {}
    void ShowBatchMessage(const std::string&) override {}

    /// The row the item calls write to; -1 for none (grid thread).
    int CurrentRow() const { return FState->CurrentRow; }
    /// The text colour of a status: red "Failed", purple "Partly", green "Success", olive else.
    static QColor StatusColor(const QString& status);

private:
    /// What the grid changes work on; shared with changes still queued when the outputer goes.
    struct TState {
        int NameColumn;
        int StatusColumn;
        int RecordsColumn;
        int DestColumn;
        int CurrentRow = -1;
    };
    /// Runs `change` on the grid's thread: at once there, else queued.
    void OnGrid(std::function<void(QTableWidget&, TState&)> change);
    /// The cell item at (row, column), made when missing.
    static QTableWidgetItem& Cell(QTableWidget& grid, int row, int column);

    QPointer<QTableWidget> FGrid;
    std::shared_ptr<TState> FState;
};

} // namespace kestrin
