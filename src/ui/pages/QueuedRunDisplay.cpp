/*
 * Carries run state from a worker thread to widgets. Setters store the newest values under a mutex
 * and call MarkChanged, which queues one Deliver on the object's thread. Deliver draws through the
 * subclass's Apply and then waits IntervalMs; changes that arrive during the wait only set the
 * dirty flag and are drawn together once it ends. The progress view keeps a snapshot of bar and
 * label values, and the memo keeps a list of new lines plus a cleared flag, which Apply takes over
 * and resets.
 */
#include "ui/pages/QueuedRunDisplay.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace kestrin {

TQueuedUpdates::TQueuedUpdates(QObject* parent) : QObject(parent) {}

void TQueuedUpdates::MarkChanged() {
    FDirty = true;
    // exchange sets the pending flag and returns its old value, so when several threads mark at
    // once only the first queues a call. While pending stays true, later marks only leave FDirty
    // set.
    if (!FPending.exchange(true)) {
        QMetaObject::invokeMethod(this, &TQueuedUpdates::Deliver, Qt::QueuedConnection);
    }
}

void TQueuedUpdates::Deliver() {
    // FDirty is cleared before Apply, so a change made while drawing sets it again and is drawn
    // after the pause.
    FDirty = false;
    Apply();
    // Changes made in the pause are drawn together after it.
    QTimer::singleShot(IntervalMs, this, [this] {
        // Pending drops here for a moment. A mark landing now queues its own Deliver, and the
        // exchange below then fails, so only one of the two draws.
        FPending = false;
        if (FDirty && !FPending.exchange(true)) {
            Deliver();
        }
    });
}

void TQueuedUpdates::Flush() {
    // Flush draws without touching FPending, so a pending timer or queued call may still draw once
    // more afterwards.
    FDirty = false;
    Apply();
}

// ---- TQueuedProgressView

TQueuedProgressView::TQueuedProgressView(QProgressBar* bar, QLabel* status, QLabel* percent, QLabel* message,
                                         QObject* parent)
    : TQueuedUpdates(parent), FBar(bar), FStatus(status), FPercent(percent), FMessage(message) {
    if (FMessage) {
        FMessage->setStyleSheet("color: blue");
    }
}

void TQueuedProgressView::SetBarMaximum(int64_t maximum) {
    {
        const std::lock_guard guard(FLock);
        FState.Maximum = maximum;
    }
    MarkChanged();
}

void TQueuedProgressView::SetBarPosition(int64_t position) {
    {
        const std::lock_guard guard(FLock);
        FState.Position = position;
    }
    MarkChanged();
}

void TQueuedProgressView::SetStatusText(const std::string& text) {
    {
        const std::lock_guard guard(FLock);
        FState.Status = text;
    }
    MarkChanged();
}

void TQueuedProgressView::SetPercentText(const std::string& text) {
    {
        const std::lock_guard guard(FLock);
        FState.Percent = text;
    }
    MarkChanged();
}

void TQueuedProgressView::SetMessageText(const std::string& text) {
    {
        const std::lock_guard guard(FLock);
        FState.Message = text;
    }
    MarkChanged();
}

void TQueuedProgressView::Apply() {
    TState state;
    {
        const std::lock_guard guard(FLock);
        // The state is copied under the lock, so widgets are updated without holding it and the
        // run's setters never wait for drawing.
        state = FState;
    }
    if (FBar) {
        // The bar counts in int: very large totals are drawn in steps.
        const int64_t scale = state.Maximum > INT_MAX ? state.Maximum / INT_MAX + 1 : 1;
        // An empty range would make the bar a busy indicator.
        const int maximum = static_cast<int>(std::max<int64_t>(1, state.Maximum / scale));
        FBar->setRange(0, maximum);
        // Clamping keeps a negative position, or one past the maximum, inside the bar's range.
        FBar->setValue(static_cast<int>(std::clamp<int64_t>(state.Position / scale, 0, maximum)));
    }
    const auto show = [](QLabel* label, const std::string& text) {
        if (label) {
            const QString value = QString::fromStdString(text);
            label->setText(value);
            label->setToolTip(value);
        }
    };
    show(FStatus, state.Status);
    show(FPercent, state.Percent);
    show(FMessage, state.Message);
}

// ---- TQueuedMemo

TQueuedMemo::TQueuedMemo(QPlainTextEdit* memo, QObject* parent) : TQueuedUpdates(parent), FMemo(memo) {}

void TQueuedMemo::AddLine(const std::string& line) {
    {
        const std::lock_guard guard(FLock);
        FLines.append(QString::fromStdString(line));
    }
    MarkChanged();
}

void TQueuedMemo::Clear() {
    {
        const std::lock_guard guard(FLock);
        FLines.clear();
        FCleared = true;
    }
    MarkChanged();
}

void TQueuedMemo::Apply() {
    QStringList lines;
    bool cleared = false;
    {
        const std::lock_guard guard(FLock);
        // The swap takes every line added since the last drawing and leaves an empty list for the
        // run's thread.
        lines.swap(FLines);
        cleared = FCleared;
        FCleared = false;
    }
    // The lines have already been taken, so when the memo is gone they are dropped.
    if (!FMemo) {
        return;
    }
    // Clear empties the list when it sets the flag, so only lines added after the clear are
    // appended below.
    if (cleared) {
        FMemo->clear();
    }
    if (!lines.isEmpty()) {
        // The whole batch is appended at once, joined by newlines, rather than one call per line.
        FMemo->appendPlainText(lines.join('\n'));
    }
}

} // namespace kestrin
