/*
 * Builds one descriptive line from the os-release PRETTY_NAME, or "Linux", followed by the uname
 * system name, release and version and a word size guessed from the machine name.
 */
#include "platform/SystemInfo.h"

#include "platform/TextConv.h"

#include <fstream>
#include <string_view>
#include <sys/utsname.h>

namespace kestrin {

namespace {

// PRETTY_NAME of os-release, else "Linux".
std::string DistributionName() {
    // The first file that has the key wins; a file that cannot be opened yields no lines, and the
    // next one is tried.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            constexpr std::string_view key = "PRETTY_NAME=";
            if (line.rfind(key, 0) == 0) {
                std::string value = Trim(line.substr(key.size()));
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                    value = value.substr(1, value.size() - 2);
                }
                return value;
            }
        }
    }
    return "Linux";
}

} // namespace

std::string OperatingSystemDescription() {
    std::string text = DistributionName();
    utsname names{};
    if (::uname(&names) == 0) {
        const std::string_view machine = names.machine;
        // Machine names such as "x86_64" or "aarch64" contain "64"; "s390x" does not, so it is
        // named separately.
        const bool is64 = machine.find("64") != std::string_view::npos || machine == "s390x";
        text += std::string(", ") + names.sysname + " " + names.release + " " + names.version;
        text += is64 ? ", 64-bit" : ", 32-bit";
    }
    return text;
}

} // namespace kestrin
