#pragma once
// Application-wide settings, each loaded once at program start before the application object.

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

/// Column type for text columns of tables the program creates, in place of the type map's own;
/// whether imports may take the bulk routes ("FastRoutes", default on: Append and Replace through
/// COPY). Off, every import sends the INSERT, UPDATE and upsert statements only.
class TDBImportSettings {
public:
    static inline std::string DefaultFieldType;
    static inline bool FastRoutes = true;
    /// Reads config.ini when it exists; creates no file.
    static void Load();
    /// Writes DefaultFieldType into config.ini, creating the file when missing.
    static void Save();
};

/// Rows fetched per round trip by a database record source.
class TDBReadSettings {
public:
    static inline long long ReadBuffer = 50;
    static void Load();
};

/// Limits of a source download, so that a server that stops answering ends it with an error
/// rather than holding the run for ever: config.ini section "Download", keys "ConnectTimeout"
/// (seconds to connect, TLS included), "LowSpeedLimit" (bytes per second) and "LowSpeedTime"
/// (seconds): a transfer slower than the limit for that long is ended. 0 switches a limit off.
class TDownloadSettings {
public:
    static inline long long ConnectTimeout = 30;
    static inline long long LowSpeedLimit = 1;
    static inline long long LowSpeedTime = 60;
    static void Load();
};

/// The record size limit of text sources (TTextSourceLimits::MaxRecordSize): config.ini section
/// "TextSource", key "MaxRecordSize", in bytes or with a K, M or G suffix; default 256M. A value
/// that is no size leaves the default, with a warning.
class TTextSourceSettings {
public:
    static void Load();
};

/// "1048576", "64K", "256M", "2G" (trimmed, suffix in either case) as bytes; -1 for anything
/// else, zero and negative sizes included.
long long ParseByteSize(std::string_view text);

/// Writing into the database: config.ini section "DBWrite". "ReconnectTries" (default 6) and
/// "ReconnectDelay" (seconds, default 1, doubled after each try up to 30) say how a connection
/// lost during an import is opened again; "LockTimeout" (seconds, default 60, 0 waits for ever)
/// bounds the wait for the table lock that Replace needs to empty the table.
class TDBWriteSettings {
public:
    static inline long long ReconnectTries = 6;
    static inline long long ReconnectDelay = 1;
    static inline long long LockTimeout = 60;
    static void Load();
};

/// Whether the start dialog is shown (stored inverted as "NotShowLaunch").
class TAppSettings {
public:
    static inline bool ShowLaunch = true;
    static void Load();
    static void Save();
};

/// Path of config.ini in the user data folder (the folder is created when missing).
std::string ConfigIniPath();

/// Loads the holders in their start-up order. An unreadable config.ini leaves the defaults and
/// a warning on the global log and in `ConfigWarnings`.
void LoadApplicationSettings();

/// Warnings of the settings load that the command-line log repeats (each once).
std::vector<std::string>& ConfigWarnings();

/// Text read as a boolean: an integer (non-zero true) or "True"/"False" in any letter case;
/// anything else, the empty text included, gives `defaultValue`.
bool TextToBool(const std::string& text, bool defaultValue);

} // namespace kestrin
