/*
 * Checks the logging layer: loggers found by name without regard to case, appenders attached for a
 * scope with a threshold of their own, the file appender's time-stamped lines, the size-limited
 * memory appender, and the debug helper fed by the global logger. Appenders that are neither file
 * nor memory appenders get a line as the level tag in brackets, a tab and the message, with no
 * time stamp.
 */
#include "app/Log.h"

#include "app/DebugHelper.h"
#include "support/TestSupport.h"

#include <algorithm>

namespace kestrin {
namespace {

using test::ReadFile;

// The text with every digit replaced by '9', so time stamps compare against a fixed shape.
std::string MaskDigits(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }, '9');
    return text;
}

/// Collects what reaches it.
class TRecorder : public TLogAppender {
public:
    // Left at its default Level, a recorder receives debug lines as well, as the debug recorder
    // below shows.
    std::vector<std::string> Lines;
    void Append(const std::string& line) override { Lines.push_back(line); }
};

TEST(LogTest, ThresholdsAndTags) {
    TLogger& logger = TLog::GetLogger("threshold-test");
    TRecorder debug, info, error;
    // Each appender filters by its own Level, so one Error call reaches all three recorders and a
    // Debug call reaches only the first.
    info.Level = TLogLevel::Info;
    error.Level = TLogLevel::Error;
    const TScopedAppender a(logger, debug), b(logger, info), c(logger, error);

    logger.Debug("d");
    logger.Info("i");
    logger.Error("e");
    EXPECT_EQ(debug.Lines, (std::vector<std::string>{"[debug]\td", "[info]\ti", "[error]\te"}));
    EXPECT_EQ(info.Lines, (std::vector<std::string>{"[info]\ti", "[error]\te"}));
    EXPECT_EQ(error.Lines, std::vector<std::string>{"[error]\te"});
}

TEST(LogTest, LoggersAreFoundWithoutRegardToCase) {
    EXPECT_EQ(&TLog::GetLogger("cmdline"), &TLog::GetLogger("CmdLine"));
    EXPECT_EQ(&Global(), &TLog::GetLogger("GLOBAL"));
    EXPECT_NE(&TLog::GetLogger("cmdline"), &Global());
}

TEST(LogTest, FileLinesHaveTheFixedFormatAndAreAppended) {
    test::TTempDir dir;
    const std::string file = dir.File("run.log");
    test::WriteFile(file, "existing line\r\n");
    TFileLogAppender appender(file);
    TLogger& logger = TLog::GetLogger("file-test");
    const TScopedAppender scoped(logger, appender);
    logger.Info("Start Convert");
    logger.Error("failed");

    // Old content stays in front; each new line is the bracketed time stamp with milliseconds
    // after a colon, the level tag, a tab, the message and CRLF.
    EXPECT_EQ(MaskDigits(ReadFile(file)), "existing line\r\n"
                                          "[9999-99-99 99:99:99:999] [info]\tStart Convert\r\n"
                                          "[9999-99-99 99:99:99:999] [error]\tfailed\r\n");
}

TEST(LogTest, EmptyFileNameIsSilentAndUnwritableFileThrows) {
    EXPECT_NO_THROW(AppendLogLine("", "nothing"));
    // A default-constructed appender has no file name and, like the empty name above, writes
    // nothing and does not throw.
    TFileLogAppender silent;
    EXPECT_NO_THROW(silent.Append("nothing"));
    EXPECT_THROW(AppendLogLine("/nonexistent-folder/x.log", "line"), std::runtime_error);
}

// The limit of 1024 is checked only on every thousand-and-first append: 1,000 lines of 100
// characters pass 100,000 characters unchecked, and the next append cuts the text to exactly
// 1,024, starting with dots and ending with the newest entry.
TEST(LogTest, MemoryLogIsTrimmedOnTheThousandAndFirstAppend) {
    TMemoryLogAppender memory(1024);
    const std::string line(100, 'x');
    for (int i = 0; i < 1000; ++i) {
        memory.Append(line);
    }
    EXPECT_GT(memory.GetText().size(), 100000u); // no check yet
    memory.Append("last line");
    const std::string text = memory.GetText();
    EXPECT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.substr(0, 6), "......");
    EXPECT_EQ(text.substr(text.size() - 9), "last line");

    // The counter starts again: the next 1,000 appends grow the text unchecked.
    for (int i = 0; i < 1000; ++i) {
        memory.Append(line);
    }
    EXPECT_GT(memory.GetText().size(), 1024u);
    memory.Append(line);
    EXPECT_EQ(memory.GetText().size(), 1024u);
}

TEST(LogTest, UnlimitedMemoryLogAndClear) {
    TMemoryLogAppender memory;
    for (int i = 0; i < 1500; ++i) {
        memory.Append("entry");
    }
    const std::string text = memory.GetText();
    // Entries are joined by CRLF, not ended by it: 23 characters of time stamp, a tab, five
    // characters of text and CRLF make the first 31, and 1,500 entries hold 1,499 line feeds.
    EXPECT_EQ(MaskDigits(text.substr(0, 31)), "9999-99-99 99:99:99:999\tentry\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1499);
    memory.Clear();
    EXPECT_EQ(memory.GetText(), "");
}

TEST(LogTest, DebugHelperKeepsTheDebugLogAndDescribedFiles) {
    TDebugHelper::Initialize();
    Global().Debug("helper test line");
    EXPECT_NE(TDebugHelper::GetDebugLog().find("[debug]\thelper test line"), std::string::npos);
    TDebugHelper::MarkDescribed("/data/a.csv");
    EXPECT_TRUE(TDebugHelper::IsDescribed("/data/a.csv"));
    EXPECT_FALSE(TDebugHelper::IsDescribed("/data/b.csv"));
    // Clearing the debug log also forgets which files were marked as described.
    TDebugHelper::ClearDebugLog();
    EXPECT_EQ(TDebugHelper::GetDebugLog(), "");
    EXPECT_FALSE(TDebugHelper::IsDescribed("/data/a.csv"));
    TDebugHelper::Finalize();
}

} // namespace
} // namespace kestrin
