#pragma once
// Standard error as a terminal user sees it: whole lines, and one progress line redrawn in place
// while a session runs.

#include "session/ProgressMonitor.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace kestrin {

/// A text stream that shows whole lines and one progress line below them. The progress line is
/// cleared before a whole line is written, so the two never mix.
class TConsole {
public:
    /// The stream is borrowed.
    explicit TConsole(std::FILE* stream) : FStream(stream) {}
    /// The process's standard error.
    static TConsole& Stderr();

    bool IsTerminal() const;
    /// Characters per line of the terminal; 80 when the stream cannot tell.
    int Width() const;
    /// Writes `line` and a line end (CR LF inside it become LF).
    void WriteLine(const std::string& line);
    /// Shows `text` as the progress line in place of the one shown before; cut to the width so
    /// that it never wraps (a wrapped line cannot be redrawn in place).
    void ShowProgress(const std::string& text);
    /// Takes the progress line away; nothing happens when none is shown.
    void ClearProgress();

private:
    std::FILE* FStream;
    /// Characters of the progress line on the screen.
    std::size_t FShown = 0;
};

/// Shows the record count of a running item as one line on a console: percent of the counted
/// total, rows per second, elapsed and remaining time, with the window monitor's arithmetic.
/// Redrawn at most every `RedrawMs` and only on counts that are a multiple of the update
/// interval; cleared by `SetFinal` and `Reset`.
class TConsoleProgressMonitor : public TProgressMonitor {
public:
    static constexpr int64_t RedrawMs = 250;

    explicit TConsoleProgressMonitor(TConsole& console) : FConsole(console) {}

    void SetTotal(int64_t n) override { FTotal = n; }
    void SetProgress(int64_t n) override;
    void SetFinal(int64_t n) override;
    void Reset() override;
    /// The messages and status lines of a run reach the console as whole lines, not here.
    void SetMessage(const std::string&) override {}
    void ShowStatus(const std::string&) override {}

    /// The line for `n` records of `total` (not positive: not known) after `elapsedMs`.
    static std::string ProgressLine(int64_t n, int64_t total, int64_t elapsedMs, const std::string& unit);

private:
    TConsole& FConsole;
    int64_t FTotal = -1;
    /// When the line was drawn last; -1 before the first drawing of an item.
    int64_t FLastDraw = -1;
};

} // namespace kestrin
