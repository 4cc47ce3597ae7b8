/*
 * Formats level tags and time stamps, appends single lines to files, and fans messages out from
 * loggers to appenders. TLogger::Log tags a message and hands it to each appender whose threshold
 * it reaches; memory appenders keep lines under their own lock and trim them now and then. Loggers
 * live in a case-insensitive registry for the whole run.
 */
#include "app/Log.h"

#include "platform/TextConv.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace kestrin {

std::string_view LogLevelTag(TLogLevel level) {
    switch (level) {
    case TLogLevel::Fatal:
        return "[fatal]\t";
    case TLogLevel::Error:
        return "[error]\t";
    case TLogLevel::Warn:
        return "[warn]\t";
    case TLogLevel::Info:
        return "[info]\t";
    case TLogLevel::Debug:
        // Debug breaks out to the shared return, so a value outside the enumeration also gets the
        // debug tag.
        break;
    }
    return "[debug]\t";
}

std::string LogTimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the current second: the count since the epoch modulo 1000, so 1234 ms
    // gives 234.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char buffer[128]; // room for any int the compiler can imagine, so no truncation is possible
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d:%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return buffer;
}

namespace {

std::mutex& AppendLock() {
    static std::mutex lock;
    return lock;
}

[[noreturn]] void ThrowIoError(const std::string& fileName, int err) {
    throw std::runtime_error("I/O error " + std::to_string(err) + " on \"" + fileName +
                             "\": " + std::strerror(err));
}

} // namespace

void AppendLogLine(const std::string& fileName, std::string_view line) {
    if (fileName.empty()) {
        return;
    }
    std::string text = "[" + LogTimeStamp() + "] ";
    text += line;
    text += "\r\n";

    // The lock covers only callers in this process; O_APPEND puts each write at the file's current
    // end.
    const std::lock_guard guard(AppendLock());
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        ThrowIoError(fileName, errno);
    }
    const char* data = text.data();
    std::size_t left = text.size();
    int err = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        // A write interrupted by a signal is retried, and a short write goes on with the rest. A
        // zero return counts as EIO, so the loop cannot spin.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // The descriptor is closed before any throw; a close error is reported only when the writes
    // themselves succeeded.
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err != 0) {
        ThrowIoError(fileName, err);
    }
}

void TMemoryLogAppender::Append(const std::string& line) {
    const std::lock_guard guard(FLock);
    FLines.push_back(LogTimeStamp() + "\t" + line);
    if (MaxLength == 0) {
        return;
    }
    // The length check runs on one append in 1,001: the counter climbs to 1000, then the next
    // append resets it and measures.
    if (FCounter < 1000) {
        ++FCounter;
        return;
    }
    FCounter = 0;
    std::string text = JoinedText();
    const std::size_t length = Utf8Length(text);
    if (length <= MaxLength) {
        return;
    }
    // With MaxLength 524288 the last 524282 characters are kept, so "......" plus the tail is
    // exactly 524288 long, and the whole history collapses into one entry.
    const std::size_t keep = MaxLength > 6 ? MaxLength - 6 : 0;
    FLines.assign(1, "......" + text.substr(Utf8Offset(text, length - keep)));
}

std::string TMemoryLogAppender::JoinedText() const {
    std::string text;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (i > 0) {
            text += "\r\n";
        }
        text += FLines[i];
    }
    return text;
}

std::string TMemoryLogAppender::GetText() const {
    const std::lock_guard guard(FLock);
    return JoinedText();
}

void TMemoryLogAppender::Clear() {
    const std::lock_guard guard(FLock);
    FLines.clear();
    FCounter = 0;
}

void TLogger::AddAppender(TLogAppender* appender) {
    const std::lock_guard guard(FLock);
    FAppenders.push_back(appender);
}

void TLogger::RemoveAppender(TLogAppender* appender) {
    const std::lock_guard guard(FLock);
    FAppenders.erase(std::remove(FAppenders.begin(), FAppenders.end(), appender), FAppenders.end());
}

void TLogger::Log(TLogLevel level, std::string_view msg) {
    std::vector<TLogAppender*> appenders;
    {
        const std::lock_guard guard(FLock);
        // The list is copied under the lock and the appenders are called outside it, so an
        // appender may log or add and remove appenders without deadlocking.
        appenders = FAppenders;
    }
    for (TLogAppender* appender : appenders) {
        // Levels run from Debug 0 to Fatal 4, so an appender at Warn receives Warn, Error and
        // Fatal.
        if (level >= appender->Level) {
            std::string line(LogLevelTag(level));
            line += msg;
            appender->Append(line);
        }
    }
}

TLogger& TLog::GetLogger(std::string_view name) {
    // Loggers are never removed, so references handed out stay valid for the whole run.
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<TLogger>> loggers;
    const std::lock_guard guard(lock);
    // The key is the lower-cased name, so "global" and "Global" share one logger, which keeps the
    // spelling of the first request.
    auto& slot = loggers[AsciiLower(name)];
    if (!slot) {
        slot = std::make_unique<TLogger>(std::string(name));
    }
    return *slot;
}

TLogger& Global() {
    static TLogger& global = TLog::GetLogger("Global");
    return global;
}

} // namespace kestrin
