#pragma once
// Single values of the current user's store (the registry of the desktop platform).

#include <string>
#include <string_view>

namespace kestrin {

/// The program's own key.
inline constexpr std::string_view KestrinRegKey = "Software\\Tarnwell\\Kestrin";

/// The value's text. A missing value is created empty and read as the empty string; a store that
/// cannot be read yields the empty string.
std::string ReadRegString(std::string_view keyPath, std::string_view valueName);

/// Writes the value, creating the key when missing; a store that cannot be written is skipped.
void WriteRegString(std::string_view keyPath, std::string_view valueName, std::string_view text);

} // namespace kestrin
