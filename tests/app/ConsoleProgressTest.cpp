#include "app/ConsoleProgress.h"

#include "support/TestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

TEST(ConsoleProgressTest, TheLineCountsWithTheWindowMonitorsArithmetic) {
    // Seven-digit counts at 100,000 rows per second still fit 80 columns.
    EXPECT_LE(TConsoleProgressMonitor::ProgressLine(9999999, 9999999, 100000, "records").size(), 79U);
    struct Case {
        int64_t n, total, elapsedMs;
        std::string line;
    } cases[] = {
        {2500, 10000, 5000, "25 %  2500/10000 records  500 rows/s  00:00:05 elapsed  00:00:15 left"},
        // Percent rounds like "%.0f"; the estimate is elapsed / (n / total) - elapsed.
        {1, 3, 1000, "33 %  1/3 records  1 rows/s  00:00:01 elapsed  00:00:02 left"},
        {7200, 7200, 3600000, "100 %  7200/7200 records  2 rows/s  01:00:00 elapsed  00:00:00 left"},
        // Before the first record nothing can be estimated.
        {0, 500, 0, "0 %  0/500 records  0 rows/s  00:00:00 elapsed  --:--:-- left"},
        // A total that is not known shows neither percent nor remaining time.
        {2500, -1, 5000, "2500 records  500 rows/s  00:00:05 elapsed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TConsoleProgressMonitor::ProgressLine(c.n, c.total, c.elapsedMs, "records"), c.line);
    }
}

/// What a console wrote into a file.
std::string Written(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(c);
    }
    return text;
}

TEST(ConsoleProgressTest, TheProgressLineIsRedrawnInPlaceAndClearedBeforeAWholeLine) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    TConsole console(file);
    EXPECT_FALSE(console.IsTerminal());
    EXPECT_EQ(console.Width(), 80);
    console.ShowProgress("12345");
    console.ShowProgress("123"); // the longer line before is blanked out
    console.WriteLine("error: bad\r\nrow");
    console.ClearProgress(); // nothing shown: nothing written
    // A line wider than the screen is cut, so that it never wraps.
    console.ShowProgress(std::string(100, 'x'));
    EXPECT_EQ(Written(file), "\r12345\r123  \r     \rerror: bad\nrow\n\r" + std::string(79, 'x'));
    std::fclose(file);
}

TEST(ConsoleProgressTest, TheMonitorDrawsOnIntervalCountsAndClearsAtTheEnd) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    TConsole console(file);
    TConsoleProgressMonitor monitor(console);
    monitor.StartNow();
    monitor.SetTotal(1000);
    monitor.SetUpdateInterval(10);
    monitor.SetProgress(5); // not on the interval: nothing
    monitor.SetProgress(0); // the first drawing of an item is never held back
    monitor.SetFinal(1000);
    const std::string text = Written(file);
    EXPECT_TRUE(text.starts_with("\r0 %  0/1000 records  0 rows/s  ")) << text;
    EXPECT_EQ(text.find("5/1000"), std::string::npos) << text;
    const std::string line = text.substr(1, text.find('\r', 1) - 1);
    EXPECT_TRUE(text.ends_with("\r" + std::string(line.size(), ' ') + "\r")) << text;
    std::fclose(file);
}

} // namespace
} // namespace kestrin
