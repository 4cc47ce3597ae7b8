#pragma once
// Per-item reporting of a multi-item run: which item runs, how it ended, how many records it
// converted and where they went.

#include "session/ProgressMonitor.h"

#include <cstdint>
#include <string>

namespace kestrin {

/// Told about every item of a run by the executor.
class TBatchOutputer {
public:
    virtual ~TBatchOutputer() = default;

    /// The item about to be reported, by its source file name without folder.
    virtual void SetCurrentItem(const std::string& sourceName) = 0;
    /// "Success", "Partly" or "Failed".
    virtual void SetItemStatus(const std::string& status) = 0;
    virtual void SetItemRecords(int64_t n) = 0;
    virtual void SetItemDest(const std::string& name) = 0;
    virtual void StartBatch() = 0;
    virtual void SetItemTotal(int64_t n) = 0;
    virtual void FinishBatch(int64_t totalRecords) = 0;
    virtual void ShowBatchMessage(const std::string& text) = 0;
    /// Corrects an item reported before (rows its destination rejected after its end): by default
    /// the four item calls again, records included whatever the status.
    virtual void ReviseItem(const std::string& sourceName, const std::string& status, int64_t records,
                            const std::string& destName);
};

/// Counts the finished items on a progress monitor of its own (one step per item).
class TProgressBatchOutputer : public TBatchOutputer {
public:
    /// `unitName` is the plural noun of the items, such as "files".
    explicit TProgressBatchOutputer(const std::string& unitName = "files");

    TGUIProgressMonitor& Monitor() { return FMonitor; }
    /// Items that did not fail so far.
    int64_t ItemsDone() const { return FItemsDone; }

    void SetCurrentItem(const std::string& sourceName) override;
    void SetItemStatus(const std::string& status) override;
    void SetItemRecords(int64_t n) override;
    void SetItemDest(const std::string& name) override;
    void StartBatch() override;
    void SetItemTotal(int64_t n) override;
    void FinishBatch(int64_t totalRecords) override;
    void ShowBatchMessage(const std::string& text) override;
    /// The item stays counted as it was: only the statuses other than "Failed" are revised, and
    /// they count alike.
    void ReviseItem(const std::string&, const std::string&, int64_t, const std::string&) override {}

private:
    /// Shows the count once the current item has both a name and a destination.
    void UpdateProgress();

    TGUIProgressMonitor FMonitor;
    std::string FItemName;
    std::string FItemDest;
    int64_t FItemRecords = 0;
    int64_t FItemsDone = 0;
};

} // namespace kestrin
