#include "app/Settings.h"

#include "app/RegUtil.h"
#include "app/UserFolders.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/TextConv.h"

#include <charconv>

namespace kestrin {

std::string ConfigIniPath() {
    return GetUserDataFolder("Kestrin") + "config.ini";
}

void TDBImportSettings::Load() {
    const std::string path = ConfigIniPath();
    if (!FileExists(path)) {
        return;
    }
    DefaultFieldType = TIniFile(path).ReadString("DBImport", "DefaultFieldType", "");
}

void TDBImportSettings::Save() {
    TIniFile(ConfigIniPath()).WriteString("DBImport", "DefaultFieldType", DefaultFieldType);
}

void TDBReadSettings::Load() {
    ReadBuffer = 50;
    const std::string path = ConfigIniPath();
    if (!FileExists(path)) {
        return;
    }
    const TIniFile ini(path);
    ReadBuffer = ini.ReadInteger("DBRead", "ReadBuffer", 50);
    if (ReadBuffer == 50) {
        ReadBuffer = ini.ReadInteger("Unload", "ReadBuffer", 50);
    }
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
    if (first != last && *first == '+') {
        ++first;
    }
    const auto [end, err] = std::from_chars(first, last, value);
    if (first == last || err != std::errc() || end != last) {
        return defaultValue;
    }
    return value != 0;
}

void TAppSettings::Load() {
    ShowLaunch = !TextToBool(ReadRegString(KestrinRegKey, "NotShowLaunch"), false);
}

void TAppSettings::Save() {
    WriteRegString(KestrinRegKey, "NotShowLaunch", ShowLaunch ? "0" : "-1");
}

void LoadApplicationSettings() {
    TDBImportSettings::Load();
    TDBReadSettings::Load();
    TAppSettings::Load();
}

} // namespace kestrin
