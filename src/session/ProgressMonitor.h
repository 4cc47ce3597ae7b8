#pragma once
// Progress of a run shown as a bar and three texts: the counting, the percent and the time
// estimates live here; the window only draws what a monitor hands to its view.

#include <cstdint>
#include <string>

namespace kestrin {

/// What a progress monitor draws on: one progress bar and three labels (status line, percent,
/// message). The window implements it; a monitor without a view only keeps its state.
class TProgressView {
public:
    virtual ~TProgressView() = default;
    virtual void SetBarMaximum(int64_t maximum) = 0;
    virtual void SetBarPosition(int64_t position) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetPercentText(const std::string& text) = 0;
    /// The message line (shown in blue).
    virtual void SetMessageText(const std::string& text) = 0;
};

/// Follows the counts of a run and shows them somewhere.
class TProgressMonitor {
public:
    virtual ~TProgressMonitor() = default;

    /// Millisecond tick at which the counted work began.
    int64_t StartTick = 0;
    /// Plural noun of what is counted.
    std::string UnitName = "records";

    /// Only counts that are a multiple of this interval are shown; never below 1.
    int UpdateInterval() const { return FUpdateInterval; }
    void SetUpdateInterval(int interval) { FUpdateInterval = interval < 1 ? 1 : interval; }
    /// StartTick := now.
    void StartNow();

    /// -1 means the total is not known.
    virtual void SetTotal(int64_t n) = 0;
    virtual void SetProgress(int64_t n) = 0;
    virtual void SetFinal(int64_t n) = 0;
    virtual void Reset() = 0;
    virtual void SetMessage(const std::string& text) = 0;
    virtual void ShowStatus(const std::string& text) = 0;

    /// The interval for a run of `total` items: 1 below 100, the ceiling of total / 100 up to
    /// 10,000, and 100 above, so that a run shows at most about a hundred steps.
    static int UpdateIntervalFor(int64_t total);

private:
    int FUpdateInterval = 1;
};

/// A monitor that shows nothing.
class TMockProgressMonitor : public TProgressMonitor {
public:
    void SetTotal(int64_t) override {}
    void SetProgress(int64_t) override {}
    void SetFinal(int64_t) override {}
    void Reset() override {}
    void SetMessage(const std::string&) override {}
    void ShowStatus(const std::string&) override {}
};

/// The window's monitor: a bar whose maximum is the total (growing with the count when the total
/// is open), the percent, and a status line with the elapsed and the remaining time.
class TGUIProgressMonitor : public TProgressMonitor {
public:
    /// Where the monitor draws (borrowed; may be null).
    void SetView(TProgressView* view);

    void SetTotal(int64_t n) override;
    void SetProgress(int64_t n) override;
    void SetFinal(int64_t n) override;
    void Reset() override;
    void SetMessage(const std::string& text) override;
    void ShowStatus(const std::string& text) override;
    /// Adds "    " + text to the status line.
    void AppendStatus(const std::string& text);

    int64_t Total() const { return FTotal; }
    bool IsOpenTotal() const { return FOpenTotal; }
    int64_t BarMaximum() const { return FBarMaximum; }
    int64_t BarPosition() const { return FBarPosition; }
    const std::string& StatusText() const { return FStatusText; }
    const std::string& PercentText() const { return FPercentText; }
    const std::string& MessageText() const { return FMessageText; }

    /// "%.0f %%" of n * 100 / total.
    static std::string PercentTextFor(int64_t n, int64_t total);
    /// The status line for `n` of `total` after `elapsedMs`: counts with the unit, "Elapsed: " and,
    /// when the total is known, "Remaining: ".
    std::string ProgressStatusText(int64_t n, int64_t elapsedMs) const;

private:
    void SetPosition(int64_t v);
    void SetBarMaximum(int64_t maximum);
    void SetStatusText(const std::string& text);
    void SetPercentText(const std::string& text);

    TProgressView* FView = nullptr;
    int64_t FTotal = 0;
    /// The total is not known: the bar grows with the count.
    bool FOpenTotal = false;
    int64_t FBarMaximum = 0;
    int64_t FBarPosition = 0;
    std::string FStatusText;
    std::string FPercentText;
    std::string FMessageText;
};

} // namespace kestrin
