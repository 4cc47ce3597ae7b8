#pragma once
// The counters and events of one record loop run, shared by the converter and its outputers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kestrin {

/// One per converter, reused for every item. Outputers bind the events; unset events are skipped.
class TConvertStatus {
public:
    using TEvent = std::function<void(TConvertStatus&)>;

    /// Rows expected; -1 when the source cannot say.
    int64_t TotalRows = -1;
    int64_t ConvertedRows = 0;
    /// Records that failed.
    int64_t ErrorRows = 0;
    int64_t StartTick = 0;
    int64_t EndTick = 0;
    /// Why the loop stopped early (set only by the error limit).
    std::string Message;
    std::string LastError;
    std::string SourceDesc;
    std::string DestDesc;
    /// The writer failed at the end of the item (sending its last rows, closing its file, ending
    /// its run) without naming rejected rows: the failure is recorded in `LastError`, and the item
    /// did not fully succeed even when `ErrorRows` is 0, so its source must not be treated as
    /// done. After `TGridDataConverter::FinishSet` it tells whether ending the set's writer failed.
    bool WriterFailed = false;

    TEvent OnStart;
    TEvent OnEnd;
    TEvent OnError;
    TEvent OnMessage;
    TEvent OnProgress;

    /// Milliseconds of a steady clock.
    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    int64_t ElapsedMs() const { return Now() - StartTick; }

    void Start() {
        ConvertedRows = 0;
        ErrorRows = 0;
        Message.clear();
        LastError.clear();
        WriterFailed = false;
        StartTick = Now();
        Fire(OnStart);
    }
    void Finish() {
        EndTick = Now();
        Fire(OnEnd);
    }
    /// Unbinds the five events, so that the status calls into no outputer any more.
    void ClearEvents() {
        OnStart = nullptr;
        OnEnd = nullptr;
        OnError = nullptr;
        OnMessage = nullptr;
        OnProgress = nullptr;
    }
    void Fire(const TEvent& event) {
        if (event) {
            event(*this);
        }
    }
};

} // namespace kestrin
