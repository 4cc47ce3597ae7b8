/*
 * Draws one progress line in place on a stream, writes whole lines around it, and turns record
 * counts into that progress line. TConsole keeps in FShown the width of the progress line now on
 * screen. ShowProgress uses it to blank what a shorter redraw leaves behind, and WriteLine and
 * ClearProgress use it to wipe the line before other text goes out. TConsoleProgressMonitor
 * throttles its calls by the update interval and by RedrawMs, then passes the text of ProgressLine
 * to the console. SetFinal and Reset clear the line and re-arm the first draw.
 */
#include "app/ConsoleProgress.h"

#include "pgaccess/DBUtil.h"
#include "session/ConvertStatus.h"

#include <algorithm>
#include <cmath>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kestrin {

TConsole& TConsole::Stderr() {
    static TConsole console(stderr);
    return console;
}

bool TConsole::IsTerminal() const {
    return ::isatty(::fileno(FStream)) == 1;
}

int TConsole::Width() const {
    winsize size{};
    // TIOCGWINSZ fails on a pipe or a plain file, and a zero column count is treated the same way,
    // so both fall back to 80.
    if (::ioctl(::fileno(FStream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

void TConsole::WriteLine(const std::string& line) {
    ClearProgress();
    std::string text;
    text.reserve(line.size() + 1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Only the CR of a CR LF pair is dropped; a lone CR is kept as it stands.
        if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') {
            continue;
        }
        text += line[i];
    }
    text += '\n';
    std::fputs(text.c_str(), FStream);
    std::fflush(FStream);
}

void TConsole::ShowProgress(const std::string& text) {
    // The last column is left free: a terminal that wraps there would move the cursor on.
    const std::size_t room = static_cast<std::size_t>(std::max(Width() - 1, 1));
    std::string line = text.substr(0, room);
    const std::size_t shown = line.size();
    // A shorter text is padded with spaces over the old one: if 30 characters were shown and 20
    // come now, 10 spaces wipe the old tail.
    if (shown < FShown) {
        line.append(FShown - shown, ' ');
    }
    std::fputs(("\r" + line).c_str(), FStream);
    std::fflush(FStream);
    // Keeping the widest width drawn so far lets ClearProgress blank every column that was ever
    // used.
    FShown = std::max(shown, FShown);
}

void TConsole::ClearProgress() {
    if (FShown == 0) {
        return;
    }
    std::fputs(("\r" + std::string(FShown, ' ') + "\r").c_str(), FStream);
    std::fflush(FStream);
    FShown = 0;
}

void TConsoleProgressMonitor::SetProgress(int64_t n) {
    if (n % UpdateInterval() != 0) {
        return;
    }
    const int64_t now = TConvertStatus::Now();
    // A FLastDraw of -1 lets the first call of an item draw at once; after that, redraws come at
    // least RedrawMs apart.
    if (FLastDraw >= 0 && now - FLastDraw < RedrawMs) {
        return;
    }
    FLastDraw = now;
    FConsole.ShowProgress(ProgressLine(n, FTotal, now - StartTick, UnitName));
}

void TConsoleProgressMonitor::SetFinal(int64_t) {
    Reset();
}

void TConsoleProgressMonitor::Reset() {
    FLastDraw = -1;
    FConsole.ClearProgress();
}

std::string TConsoleProgressMonitor::ProgressLine(int64_t n, int64_t total, int64_t elapsedMs,
                                                  const std::string& unit) {
    // Short enough for 80 columns with seven-digit counts.
    const std::string count = std::to_string(n);
    std::string line;
    if (total > 0) {
        line = TGUIProgressMonitor::PercentTextFor(n, total) + "  " + count + "/" + std::to_string(total) +
               " " + unit;
    } else {
        line = count + " " + unit;
    }
    // For example, 5000 records in 2000 ms give 2500 rows/s; zero elapsed time gives 0 instead of
    // a division by zero.
    const long long perSecond =
        elapsedMs > 0 ? std::llround(static_cast<double>(n) * 1000.0 / static_cast<double>(elapsedMs)) : 0;
    line += "  " + std::to_string(perSecond) + " rows/s  " + FormatElapsed(elapsedMs) + " elapsed";
    if (total > 0) {
        // Nothing can be estimated before the first record.
        const double remaining = EstimateRemaining(static_cast<double>(n), static_cast<double>(total),
                                                   static_cast<double>(elapsedMs));
        line += "  " + (n > 0 ? FormatElapsed(std::max(0LL, std::llround(remaining))) : "--:--:--") + " left";
    }
    return line;
}

} // namespace kestrin
