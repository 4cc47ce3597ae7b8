/*
 * Supplies the fuzz targets' input reading and scratch files. TFuzzInput hands out option bytes
 * from the front of the input. WriteScratchFile puts the payload in a file under a per-process
 * folder that is made on first use and removed at exit.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace kestrin::fuzz {

std::uint8_t TFuzzInput::Byte() {
    // Running out is not an error: options drawn from a short input all read as 0.
    if (FData.empty())
        return 0;
    const auto value = static_cast<std::uint8_t>(FData.front());
    FData.remove_prefix(1);
    return value;
}

std::string_view TFuzzInput::Short(std::size_t maxLength) {
    // Pick(maxLength + 1) yields 0..maxLength, capped at what is left; with maxLength 24 and a
    // byte of 30 the length is 5. The view points into the caller's input.
    const std::size_t length = std::min<std::size_t>(Pick(maxLength + 1), FData.size());
    const std::string_view value = FData.substr(0, length);
    FData.remove_prefix(length);
    return value;
}

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrin-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make the scratch folder " + pattern);
        // The folder holds a few small files; they go when the process ends.
        static const std::string removeOnExit = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeOnExit, ignored);
        });
        return pattern;
    }();
    return folder;
}

std::string WriteScratchFile(std::string_view name, std::string_view content) {
    const std::string path = ScratchFolder() + "/" + std::string(name);
    // trunc makes each call replace the earlier content of a file with the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

} // namespace kestrin::fuzz
