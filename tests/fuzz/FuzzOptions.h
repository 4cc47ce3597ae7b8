#pragma once
// Parse options as a session or the parse-options page can set them, drawn from a fuzz input.

#include "FuzzSupport.h"
#include "textsource/TextEncoding.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrin::fuzz {

inline std::string DrawEncoding(TFuzzInput& in) {
    // The names of the list, and the empty name of a session that has none.
    const std::size_t pick = in.Pick(kEncodingNames.size() + 1);
    return pick < kEncodingNames.size() ? std::string(kEncodingNames[pick]) : std::string();
}

/// Common delimiters, characters of two, three and four UTF-8 bytes, and any Latin-1 character.
inline char32_t DrawDelimiter(TFuzzInput& in) {
    static constexpr std::array<char32_t, 10> kCommon = {U',',      U'\t',     U';',          U'|', U' ',
                                                         U'\u00A7', U'\u20AC', U'\U0001F600', U'"', 0};
    const std::uint8_t pick = in.Byte();
    return pick < 128 ? kCommon[pick % kCommon.size()] : static_cast<char32_t>(in.Byte());
}

inline char32_t DrawQuote(TFuzzInput& in) {
    static constexpr std::array<char32_t, 8> kCommon = {0,         U'"',      U'\'', U'[',
                                                        U'\u00AB', U'\u20AC', U',',  U'\t'};
    const std::uint8_t pick = in.Byte();
    return pick < 128 ? kCommon[pick % kCommon.size()] : static_cast<char32_t>(in.Byte());
}

/// Reads every byte of a value so that a view into freed or foreign memory shows.
inline std::size_t Touch(std::string_view value) {
    std::size_t sum = value.size();
    for (char c : value)
        sum += static_cast<unsigned char>(c);
    return sum;
}

inline void Keep(std::size_t value) {
    asm volatile("" : : "r"(value) : "memory");
}

} // namespace kestrin::fuzz
