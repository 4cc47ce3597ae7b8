// The session file loader: the input is a session file (its extension drawn from the first byte),
// read as an INI file and loaded as a session, then saved and loaded once more.
#include "FuzzSupport.h"
#include "platform/IniFile.h"
#include "session/ConvertSession.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/SessionClassInit.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool prepared = [] {
        // Settings and stored logons of the run go to the scratch folder, not the user's home.
        ::setenv("HOME", fuzz::ScratchFolder().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", fuzz::ScratchFolder().c_str(), 1);
        ::setenv("XDG_DATA_HOME", fuzz::ScratchFolder().c_str(), 1);
        RegisterSessionClasses();
        return true;
    }();
    (void)prepared;
    fuzz::TFuzzInput in(data, size);
    static const std::array<const char*, 3> kNames = {"session.ldr", "session.ldm", "session.ini"};
    const std::string path = fuzz::WriteScratchFile(kNames[in.Pick(kNames.size())], in.Rest());
    std::size_t total = 0;
    try {
        const TIniFile ini(path);
        for (const auto& section : ini.ReadSections()) {
            for (const auto& [key, value] : ini.ReadSectionValues(section))
                total += key.size() + value.size() + ini.ReadString(section, key, "").size();
        }
    } catch (const std::exception&) {
    }
    try {
        TFerroltSessionObjectFactory factory;
        auto session = factory.LoadConvertSession(path);
        std::string text;
        session->Describe(text);
        total += text.size();
        const std::string copy = fuzz::ScratchFolder() + "/copy" + path.substr(path.rfind('.'));
        std::remove(copy.c_str());
        session->SaveToFile(copy);
        auto loaded = factory.LoadConvertSession(copy);
        total += loaded->SameAs(*session) ? 1 : 0;
    } catch (const std::exception&) {
        // Session files the loader refuses with a message.
    }
    asm volatile("" : : "r"(total) : "memory");
    return 0;
}
