#pragma once
// What a run on a worker thread shows in the window: a progress bar with its three labels and the
// output memo. The run's thread only records the latest state; the window draws it through a
// queued call, at most about ten times a second, so a fast run never floods the event loop.

#include "session/ProgressMonitor.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace kestrin {

/// Marks a state as changed from any thread and has `Apply` run on the object's own thread: at
/// once when nothing is pending, else once the pause after the last drawing has passed.
class TQueuedUpdates : public QObject {
    Q_OBJECT
public:
    /// Milliseconds between two drawings.
    static constexpr int IntervalMs = 100;

    explicit TQueuedUpdates(QObject* parent = nullptr);
    /// Draws what is pending now (own thread), e.g. once the run has ended.
    void Flush();

protected:
    /// Any thread: the state changed (call after releasing the state's lock).
    void MarkChanged();
    /// Own thread: take the state under its lock and draw it.
    virtual void Apply() = 0;

private:
    void Deliver();

    std::atomic<bool> FDirty = false;
    std::atomic<bool> FPending = false;
};

/// A progress monitor's view whose bar and labels are drawn on the window's thread.
class TQueuedProgressView : public TQueuedUpdates, public TProgressView {
    Q_OBJECT
public:
    /// Any of the controls may be null. The message label is shown in blue; every text is also
    /// the control's hint.
    TQueuedProgressView(QProgressBar* bar, QLabel* status, QLabel* percent, QLabel* message,
                        QObject* parent = nullptr);

    void SetBarMaximum(int64_t maximum) override;
    void SetBarPosition(int64_t position) override;
    void SetStatusText(const std::string& text) override;
    void SetPercentText(const std::string& text) override;
    void SetMessageText(const std::string& text) override;

protected:
    void Apply() override;

private:
    struct TState {
        int64_t Maximum = 0;
        int64_t Position = 0;
        std::string Status;
        std::string Percent;
        std::string Message;
    };
    std::mutex FLock;
    TState FState;
    QPointer<QProgressBar> FBar;
    QPointer<QLabel> FStatus;
    QPointer<QLabel> FPercent;
    QPointer<QLabel> FMessage;
};

/// Output lines of a run, added to a memo on the window's thread in batches.
class TQueuedMemo : public TQueuedUpdates {
    Q_OBJECT
public:
    explicit TQueuedMemo(QPlainTextEdit* memo, QObject* parent = nullptr);

    /// Any thread.
    void AddLine(const std::string& line);
    /// Any thread: the memo is emptied before the lines that follow.
    void Clear();

protected:
    void Apply() override;

private:
    std::mutex FLock;
    QStringList FLines;
    bool FCleared = false;
    QPointer<QPlainTextEdit> FMemo;
};

} // namespace kestrin
