#pragma once

#include "platform/IniFile.h"

namespace kestrin {

/// The INI reader for session and logon files: a value of up to 307,200 characters comes back
/// whole (longer ones are cut there). Its integer and boolean reads go through the same ReadString.
class TMyIniFile : public TIniFile {
public:
    static constexpr std::size_t LongReadLimit = 307200;

    using TIniFile::TIniFile;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const override {
        return ReadLimited(section, key, defaultValue, LongReadLimit);
    }
};

} // namespace kestrin
