#include "textsource/TextEncoding.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestrin {

namespace {

// Windows-1252 0x80..0x9F; the five undefined bytes map to the C1 controls of the same value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Reads up to `count` bytes from the start of a file; empty when it cannot be opened.
std::string ReadHead(const std::string& fileName, std::size_t count) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string head(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, head.data() + got, count - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    head.resize(got);
    return head;
}

std::string_view BomOf(std::string_view head) {
    if (head.size() < 2) {
        return {};
    }
    if (head.size() >= 3 && head.substr(0, 3) == "\xEF\xBB\xBF") {
        return head.substr(0, 3);
    }
    if (head.substr(0, 2) == "\xFE\xFF" || head.substr(0, 2) == "\xFF\xFE") {
        return head.substr(0, 2);
    }
    return {};
}

inline char* PutUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

inline bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

} // namespace

TTextDecoder DecoderForEncodingName(std::string_view name) {
    if (name == kEncodingUtf8) {
        return TTextDecoder::Utf8;
    }
    if (name == kEncodingUnicode) {
        return TTextDecoder::Utf16LE;
    }
    if (name == kEncodingUnicodeBigEndian) {
        return TTextDecoder::Utf16BE;
    }
    return TTextDecoder::Ansi;
}

std::string ReadBom(const std::string& fileName) {
    return std::string(BomOf(ReadHead(fileName, 3)));
}

std::string EncodingNameFromBom(std::string_view bom) {
    if (bom == "\xEF\xBB\xBF") {
        return std::string(kEncodingUtf8);
    }
    if (bom == "\xFF\xFE") {
        return std::string(kEncodingUnicode);
    }
    if (bom == "\xFE\xFF") {
        return std::string(kEncodingUnicodeBigEndian);
    }
    return std::string(kEncodingAnsi);
}

std::string GuessEncodingFromHead(std::string_view head) {
    const std::string_view bom = BomOf(head);
    if (!bom.empty()) {
        return EncodingNameFromBom(bom);
    }
    if (head.size() >= 4) {
        if (head[0] == '\0' && head[2] == '\0') {
            return std::string(kEncodingUnicodeBigEndian);
        }
        if (head[1] == '\0' && head[3] == '\0') {
            return std::string(kEncodingUnicode);
        }
    }
    return std::string(kEncodingUtf8);
}

std::string GuessFileEncoding(const std::string& fileName) {
    return GuessEncodingFromHead(ReadHead(fileName, 4));
}

bool IsStrictUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        while (end - p >= 16) {
            std::uint64_t a, b;
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + 8, 8);
            if (((a | b) & kHighBits) != 0) {
                break;
            }
            p += 16;
        }
        if (p == end) {
            break;
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        const std::ptrdiff_t left = end - p;
        if (c >= 0xC2 && c <= 0xDF) {
            if (left < 2 || !IsContinuation(p[1])) {
                return false;
            }
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // E0 excludes overlong forms, ED the UTF-16 surrogates.
            const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
            if (left < 3 || p[1] < lo || p[1] > hi || !IsContinuation(p[2])) {
                return false;
            }
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // F0 excludes overlong forms, F4 anything above U+10FFFF.
            const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
            const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || p[1] < lo || p[1] > hi || !IsContinuation(p[2]) || !IsContinuation(p[3])) {
                return false;
            }
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

std::size_t AnsiToUtf8(std::string_view bytes, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    char* const start = out;
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if ((w & kHighBits) == 0) {
                std::memcpy(out, p, 8);
                p += 8;
                out += 8;
                continue;
            }
        }
        const unsigned char b = *p++;
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
        } else {
            out = PutUtf8(out, b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b});
        }
    }
    return static_cast<std::size_t>(out - start);
}

std::size_t Utf16ToUtf8(std::string_view bytes, bool bigEndian, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    const auto unitAt = [&](std::size_t i) -> char32_t {
        const unsigned char b0 = p[2 * i], b1 = p[2 * i + 1];
        return bigEndian ? char32_t((b0 << 8) | b1) : char32_t((b1 << 8) | b0);
    };
    char* const start = out;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unitAt(i);
        if (u < 0x80) {
            *out++ = static_cast<char>(u);
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unitAt(i + 1) >= 0xDC00 &&
                   unitAt(i + 1) <= 0xDFFF) {
            out = PutUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out = PutUtf8(out, 0xFFFD);
        } else {
            out = PutUtf8(out, u);
        }
    }
    if (bytes.size() % 2 != 0) {
        out = PutUtf8(out, 0xFFFD);
    }
    return static_cast<std::size_t>(out - start);
}

std::string AnsiToUtf8(std::string_view bytes) {
    std::string out(3 * bytes.size(), '\0');
    out.resize(AnsiToUtf8(bytes, out.data()));
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out(3 * (bytes.size() / 2) + 3, '\0');
    out.resize(Utf16ToUtf8(bytes, bigEndian, out.data()));
    return out;
}

} // namespace kestrin
