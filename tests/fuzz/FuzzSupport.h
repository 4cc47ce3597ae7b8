#pragma once
// Helpers the fuzz targets share: drawing options from the fuzz input and handing the rest to the
// engine as a file, because the readers and the session loader work on files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin::fuzz {

/// Takes option values from the front of the input; what is left is the payload.
class TFuzzInput {
public:
    TFuzzInput(const std::uint8_t* data, std::size_t size)
        : FData(reinterpret_cast<const char*>(data), size) {}

    /// One byte (0 when the input is used up).
    std::uint8_t Byte();
    bool Bool() { return (Byte() & 1) != 0; }
    /// A value in [0, count).
    std::size_t Pick(std::size_t count) { return count == 0 ? 0 : Byte() % count; }
    /// Up to `maxLength` bytes, the length taken first.
    std::string_view Short(std::size_t maxLength);
    /// The bytes not taken yet.
    std::string_view Rest() const { return FData; }

private:
    std::string_view FData;
};

/// A file of this process for the target's input, rewritten on every call; its path.
std::string WriteScratchFile(std::string_view name, std::string_view content);
/// The folder of the scratch files (made once per process, under TMPDIR or /tmp).
const std::string& ScratchFolder();

} // namespace kestrin::fuzz
