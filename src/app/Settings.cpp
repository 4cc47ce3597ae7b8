/*
 * Loads each settings group from config.ini in the user's data folder, plus one flag from the user
 * store, and saves the few that are written back. Every Load first restores its defaults, then
 * reads through ReadConfig. ReadConfig skips a missing file and turns any exception into a single
 * logged warning. LoadApplicationSettings runs all groups in a fixed order.
 */
#include "app/Settings.h"

#include "app/Log.h"
#include "app/RegUtil.h"
#include "app/UserFolders.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/TextConv.h"
#include "textsource/BlockTextReader.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>
#include <stdexcept>

namespace kestrin {

std::string ConfigIniPath() {
    return GetUserDataFolder("Kestrin") + "config.ini";
}

namespace {

/// Runs `read` on config.ini when the file exists. A file that cannot be read leaves the
/// defaults: the program still starts, and the reason is logged.
template <class TRead> void ReadConfig(TRead&& read) {
    const std::string path = ConfigIniPath();
    if (!FileExists(path)) {
        return;
    }
    try {
        read(TIniFile(path));
    } catch (const std::exception& e) {
        const std::string warning = std::string(e.what()) + " The default settings are used.";
        auto& warnings = ConfigWarnings();
        // Each distinct warning is kept and logged once, however many groups or loads hit the same
        // failure.
        if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) {
            warnings.push_back(warning);
            Global().Warn(warning);
        }
    }
}

} // namespace

std::vector<std::string>& ConfigWarnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

void TDBImportSettings::Load() {
    FastRoutes = true;
    ReadConfig([](const TIniFile& ini) {
        // Unlike FastRoutes, DefaultFieldType is not reset before the read, so without config.ini
        // it keeps its current value. It is also assigned before FastRoutes is read.
        DefaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
        FastRoutes = ini.ReadBool("DBImport", "FastRoutes", true);
    });
}

void TDBImportSettings::Save() {
    // Only DefaultFieldType is written; FastRoutes stays as the file has it.
    TIniFile(ConfigIniPath()).WriteString("DBImport", "DefaultFieldType", DefaultFieldType);
}

void TDBReadSettings::Load() {
    ReadBuffer = 50;
    ReadConfig([](const TIniFile& ini) {
        long long value = ini.ReadInteger("DBRead", "ReadBuffer", 50);
        // A [DBRead] value of 50, whether read or defaulted, falls back to [Unload]. DBRead
        // missing with Unload=200 gives 200, and so does DBRead=50 with Unload=200.
        if (value == 50) {
            value = ini.ReadInteger("Unload", "ReadBuffer", 50);
        }
        ReadBuffer = value;
    });
}

void TDownloadSettings::Load() {
    ConnectTimeout = 30;
    LowSpeedLimit = 1;
    LowSpeedTime = 60;
    ReadConfig([](const TIniFile& ini) {
        // A negative value is no limit curl could take: the default stays.
        const auto read = [&](const char* key, long long fallback) {
            const long long value = ini.ReadInteger("Download", key, fallback);
            return value < 0 ? fallback : value;
        };
        // All three values are read into locals before any is stored, so an exception midway
        // leaves every default in place; each read's fallback is the default set above.
        const long long connect = read("ConnectTimeout", ConnectTimeout);
        const long long limit = read("LowSpeedLimit", LowSpeedLimit);
        const long long time = read("LowSpeedTime", LowSpeedTime);
        ConnectTimeout = connect;
        LowSpeedLimit = limit;
        LowSpeedTime = time;
    });
}

long long ParseByteSize(std::string_view text) {
    text = TrimView(text);
    int shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
        case 'k':
        case 'K':
            shift = 10;
            break;
        case 'm':
        case 'M':
            shift = 20;
            break;
        case 'g':
        case 'G':
            shift = 30;
            break;
        default:
            break;
        }
        if (shift > 0) {
            // The number is trimmed again, so "64 K" parses like "64K".
            text = TrimView(text.substr(0, text.size() - 1));
        }
    }
    long long value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole remainder must be a positive integer: "64K" gives 65536, while "1.5M", "0", "-5",
    // "+5" and a bare "K" give -1. The shift check rejects values whose shifted result would
    // overflow.
    if (text.empty() || err != std::errc() || end != text.data() + text.size() || value <= 0 ||
        value > (std::numeric_limits<long long>::max() >> shift)) {
        return -1;
    }
    return value << shift;
}

void TTextSourceSettings::Load() {
    TTextSourceLimits::MaxRecordSize = TTextSourceLimits::kDefaultMaxRecordSize;
    ReadConfig([](const TIniFile& ini) {
        const std::string text = ini.ReadString("TextSource", "MaxRecordSize", "");
        if (TrimView(text).empty()) {
            return;
        }
        const long long size = ParseByteSize(text);
        if (size <= 0) {
            // ReadConfig turns this into a warning, and the default set above stays.
            throw std::runtime_error("config.ini: [TextSource] MaxRecordSize \"" + text +
                                     "\" is no size (bytes, or a number with K, M or G).");
        }
        TTextSourceLimits::MaxRecordSize = size;
    });
}

void TDBWriteSettings::Load() {
    ReconnectTries = 6;
    ReconnectDelay = 1;
    LockTimeout = 60;
    ReadConfig([](const TIniFile& ini) {
        const auto read = [&](const char* key, long long fallback) {
            const long long value = ini.ReadInteger("DBWrite", key, fallback);
            return value < 0 ? fallback : value;
        };
        // Same pattern as the download settings: locals first, then all three stored together.
        const long long tries = read("ReconnectTries", ReconnectTries);
        const long long delay = read("ReconnectDelay", ReconnectDelay);
        const long long lock = read("LockTimeout", LockTimeout);
        ReconnectTries = tries;
        ReconnectDelay = delay;
        LockTimeout = lock;
    });
}

bool TextToBool(const std::string& text, bool defaultValue) {
    const std::string_view trimmed = TrimView(text);
    if (SameTextAscii(trimmed, "true")) {
        return true;
    }
    if (SameTextAscii(trimmed, "false")) {
        return false;
    }
    long long value = 0;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // A leading plus is skipped by hand because std::from_chars accepts only a minus.
    if (first != last && *first == '+') {
        ++first;
    }
    const auto [end, err] = std::from_chars(first, last, value);
    // Anything else, including a number out of range for long long, gives the default: "-1" is
    // true, "0" is false, "yes" gives the default.
    if (first == last || err != std::errc() || end != last) {
        return defaultValue;
    }
    return value != 0;
}

void TAppSettings::Load() {
    // A missing value reads as empty, so TextToBool gives false and ShowLaunch is true; Save's
    // "-1" reads back as true and turns ShowLaunch off.
    ShowLaunch = !TextToBool(ReadRegString(KestrinRegKey, "NotShowLaunch"), false);
}

void TAppSettings::Save() {
    WriteRegString(KestrinRegKey, "NotShowLaunch", ShowLaunch ? "0" : "-1");
}

void LoadApplicationSettings() {
    TDBImportSettings::Load();
    TDBReadSettings::Load();
    TDownloadSettings::Load();
    TTextSourceSettings::Load();
    TDBWriteSettings::Load();
    TAppSettings::Load();
}

} // namespace kestrin
