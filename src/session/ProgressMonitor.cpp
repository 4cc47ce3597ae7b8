/*
 * Works out what a progress bar and its three labels show, keeps that state, and passes each
 * change to a view when one is set. SetTotal fixes the bar's maximum, or marks the total open so
 * that SetPosition keeps the maximum one past each count. SetProgress updates only on counts that
 * are multiples of the interval. SetFinal sets the last count and closes an open bar at it.
 * SetView replays the kept state, so a view attached during a run shows it at once.
 */
#include "session/ProgressMonitor.h"

#include "pgaccess/DBUtil.h"
#include "session/ConvertStatus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrin {

void TProgressMonitor::StartNow() {
    StartTick = TConvertStatus::Now();
}

int TProgressMonitor::UpdateIntervalFor(int64_t total) {
    if (total < 100) {
        // Examples: 50 gives 1, 250 gives 3 (the ceiling of 2.5), 10,000 gives 100, and any larger
        // total stays at 100.
        return 1;
    }
    if (total <= 10000) {
        return static_cast<int>((total + 99) / 100);
    }
    return 100;
}

void TGUIProgressMonitor::SetView(TProgressView* view) {
    FView = view;
    if (FView) {
        FView->SetBarMaximum(FBarMaximum);
        FView->SetBarPosition(FBarPosition);
        FView->SetStatusText(FStatusText);
        FView->SetPercentText(FPercentText);
        FView->SetMessageText(FMessageText);
    }
}

void TGUIProgressMonitor::SetTotal(int64_t n) {
    FTotal = n;
    // A negative total, such as -1 for unknown, makes the bar's maximum 0 until counts arrive.
    FOpenTotal = n < 0;
    SetBarMaximum(FOpenTotal ? 0 : n);
}

void TGUIProgressMonitor::SetProgress(int64_t n) {
    // Count 0 always passes this check, so the first call after a start is shown.
    if (n % UpdateInterval() != 0) {
        return;
    }
    SetPosition(n);
    // The percent needs a positive total; with 0 or an open total it keeps its last text.
    if (FTotal > 0) {
        SetPercentText(PercentTextFor(n, FTotal));
    }
    SetStatusText(ProgressStatusText(n, TConvertStatus::Now() - StartTick));
}

void TGUIProgressMonitor::SetFinal(int64_t n) {
    SetPosition(n);
    if (FOpenTotal) {
        // On an open total the final count becomes the maximum, so the bar ends full rather than
        // one short.
        SetBarMaximum(n);
    }
    if (FTotal > 0) {
        SetPercentText(PercentTextFor(n, FTotal));
    }
}

void TGUIProgressMonitor::Reset() {
    SetPosition(0);
    SetStatusText({});
    SetPercentText({});
    SetMessage({});
}

void TGUIProgressMonitor::SetMessage(const std::string& text) {
    FMessageText = text;
    if (FView) {
        FView->SetMessageText(text);
    }
}

void TGUIProgressMonitor::ShowStatus(const std::string& text) {
    SetStatusText(text);
}

void TGUIProgressMonitor::AppendStatus(const std::string& text) {
    SetStatusText(FStatusText + "    " + text);
}

std::string TGUIProgressMonitor::PercentTextFor(int64_t n, int64_t total) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f %%",
                  static_cast<double>(n) * 100.0 / static_cast<double>(total));
    return buffer;
}

std::string TGUIProgressMonitor::ProgressStatusText(int64_t n, int64_t elapsedMs) const {
    const std::string count = std::to_string(n);
    // With no positive total, the total is shown as "> " + count, e.g. "40 records / > 40
    // records".
    const std::string total = FTotal > 0 ? std::to_string(FTotal) : "> " + count;
    std::string text =
        count + " " + UnitName + " / " + total + " " + UnitName + "    Elapsed: " + FormatElapsed(elapsedMs);
    // With an open total nothing can be estimated, so the remaining time is left out.
    if (!FOpenTotal) {
        const double remaining = EstimateRemaining(static_cast<double>(n), static_cast<double>(FTotal),
                                                   static_cast<double>(elapsedMs));
        // The estimate is rounded and held at 0 or above.
        text += "    Remaining: " + FormatElapsed(std::max(0LL, std::llround(remaining)));
    }
    return text;
}

void TGUIProgressMonitor::SetPosition(int64_t v) {
    if (FOpenTotal) {
        // Keeping the maximum one ahead means an open bar is never quite full while counting goes
        // on.
        SetBarMaximum(v + 1);
    }
    // The position is held between 0 and the maximum, and a negative maximum counts as 0.
    FBarPosition = std::clamp<int64_t>(v, 0, std::max<int64_t>(FBarMaximum, 0));
    if (FView) {
        FView->SetBarPosition(FBarPosition);
    }
}

void TGUIProgressMonitor::SetBarMaximum(int64_t maximum) {
    FBarMaximum = maximum;
    if (FView) {
        FView->SetBarMaximum(FBarMaximum);
    }
    // Lowering the maximum pulls the position down with it.
    if (FBarPosition > FBarMaximum) {
        FBarPosition = std::max<int64_t>(FBarMaximum, 0);
        if (FView) {
            FView->SetBarPosition(FBarPosition);
        }
    }
}

void TGUIProgressMonitor::SetStatusText(const std::string& text) {
    FStatusText = text;
    if (FView) {
        FView->SetStatusText(text);
    }
}

void TGUIProgressMonitor::SetPercentText(const std::string& text) {
    FPercentText = text;
    if (FView) {
        FView->SetPercentText(text);
    }
}

} // namespace kestrin
