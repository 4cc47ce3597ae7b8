#pragma once
// Named loggers that fan messages out to appenders with level thresholds; a file appender that
// appends time-stamped lines; a memory appender that keeps a bounded text for error reports.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

enum class TLogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };

/// The tag that prefixes a message of `level`, such as "[error]\t".
std::string_view LogLevelTag(TLogLevel level);

/// The current local time as "yyyy-mm-dd hh:mm:ss:zzz" (milliseconds after a colon).
std::string LogTimeStamp();

/// Appends "[" + time + "] " + line + CR LF to the file, opening and closing it for this one line
/// under a lock shared by every caller. Does nothing for an empty file name. Throws
/// std::runtime_error when the file cannot be created, opened for appending or written.
void AppendLogLine(const std::string& fileName, std::string_view line);

/// Receives the tagged lines of the loggers it is added to.
class TLogAppender {
public:
    virtual ~TLogAppender() = default;
    /// Lowest level accepted.
    TLogLevel Level = TLogLevel::Debug;
    virtual void Append(const std::string& line) = 0;
};

class TFileLogAppender : public TLogAppender {
public:
    explicit TFileLogAppender(std::string fileName = {}) : FileName(std::move(fileName)) {}
    std::string FileName;
    void Append(const std::string& line) override { AppendLogLine(FileName, line); }
};

/// Keeps lines in memory. With a non-zero `MaxLength` the text is cut back, on one append in every
/// 1,001, to "......" followed by its last `MaxLength` - 6 characters.
class TMemoryLogAppender : public TLogAppender {
public:
    explicit TMemoryLogAppender(std::size_t maxLength = 0) : MaxLength(maxLength) {}
    /// Characters kept after a trim; 0 means unlimited.
    std::size_t MaxLength;
    void Append(const std::string& line) override;
    /// The entries joined with CR LF.
    std::string GetText() const;
    void Clear();

private:
    std::string JoinedText() const;
    mutable std::mutex FLock;
    std::vector<std::string> FLines;
    int FCounter = 0;
};

/// An ordered list of borrowed appenders; whoever creates an appender frees it, after removing it
/// or after nothing logs to this logger any more.
class TLogger {
public:
    explicit TLogger(std::string name) : FName(std::move(name)) {}
    const std::string& Name() const { return FName; }

    void AddAppender(TLogAppender* appender);
    void RemoveAppender(TLogAppender* appender);

    void Log(TLogLevel level, std::string_view msg);
    void Debug(std::string_view msg) { Log(TLogLevel::Debug, msg); }
    void Info(std::string_view msg) { Log(TLogLevel::Info, msg); }
    void Warn(std::string_view msg) { Log(TLogLevel::Warn, msg); }
    void Error(std::string_view msg) { Log(TLogLevel::Error, msg); }
    void Fatal(std::string_view msg) { Log(TLogLevel::Fatal, msg); }

private:
    std::string FName;
    std::mutex FLock;
    std::vector<TLogAppender*> FAppenders;
};

/// The process-wide registry of loggers; names are matched without regard to letter case.
class TLog {
public:
    /// The logger registered under `name`, created on first use; it lives until the program ends.
    static TLogger& GetLogger(std::string_view name);
};

/// The logger every part of the program writes to unless told otherwise.
TLogger& Global();

/// Adds an appender to a logger for the lifetime of this object, then takes it off again.
class TScopedAppender {
public:
    TScopedAppender(TLogger& logger, TLogAppender& appender) : FLogger(logger), FAppender(appender) {
        FLogger.AddAppender(&FAppender);
    }
    ~TScopedAppender() { FLogger.RemoveAppender(&FAppender); }
    TScopedAppender(const TScopedAppender&) = delete;
    TScopedAppender& operator=(const TScopedAppender&) = delete;

private:
    TLogger& FLogger;
    TLogAppender& FAppender;
};

} // namespace kestrin
