/*
 * Reports the items of a run: the base class's ReviseItem replays the four item calls, and
 * TProgressBatchOutputer counts the items that did not fail and shows that count on its own
 * monitor. An item's count is shown only after SetCurrentItem has cleared the old destination and
 * SetItemDest has set a new one.
 */
#include "session/BatchOutputer.h"

namespace kestrin {

void TBatchOutputer::ReviseItem(const std::string& sourceName, const std::string& status, int64_t records,
                                const std::string& destName) {
    SetCurrentItem(sourceName);
    SetItemStatus(status);
    SetItemRecords(records);
    SetItemDest(destName);
}

TProgressBatchOutputer::TProgressBatchOutputer(const std::string& unitName) {
    FMonitor.UnitName = unitName;
    FMonitor.SetUpdateInterval(1);
}

void TProgressBatchOutputer::SetCurrentItem(const std::string& sourceName) {
    FItemName = sourceName;
    FItemDest.clear();
    FItemRecords = 0;
}

void TProgressBatchOutputer::SetItemStatus(const std::string& status) {
    // Any status but the exact text "Failed" counts, so "Success" and "Partly" each add one.
    if (status != "Failed") {
        ++FItemsDone;
    }
    UpdateProgress();
}

void TProgressBatchOutputer::SetItemRecords(int64_t n) {
    FItemRecords = n;
    UpdateProgress();
}

void TProgressBatchOutputer::SetItemDest(const std::string& name) {
    FItemDest = name;
    UpdateProgress();
}

void TProgressBatchOutputer::StartBatch() {
    FMonitor.Reset();
    FMonitor.StartNow();
    FItemName.clear();
    FItemDest.clear();
    FItemRecords = 0;
    FItemsDone = 0;
}

void TProgressBatchOutputer::SetItemTotal(int64_t n) {
    FMonitor.SetTotal(n);
}

void TProgressBatchOutputer::FinishBatch(int64_t totalRecords) {
    FMonitor.AppendStatus("Total Records: " + std::to_string(totalRecords));
}

void TProgressBatchOutputer::ShowBatchMessage(const std::string& text) {
    FMonitor.SetMessage(text);
}

void TProgressBatchOutputer::UpdateProgress() {
    // In ReviseItem's order the status call comes before SetItemDest, so the count appears at the
    // destination call.
    if (!FItemName.empty() && !FItemDest.empty()) {
        FMonitor.SetProgress(FItemsDone);
    }
}

} // namespace kestrin
