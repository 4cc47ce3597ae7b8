/*
 * Guesses a file's text encoding from its first bytes, tests bytes for strict UTF-8, and converts
 * single-byte text to UTF-8. The file functions read a short head with ReadHead and pass it to
 * functions on string views, so a buffer already in memory gets the same rules. UTF-8 validation
 * picks an AVX2, SSSE3 or scalar path by what the CPU supports, probed once per process. The
 * scalar check rejects overlong forms, surrogates and code points above U+10FFFF. Both converters
 * use AsciiPrefix to copy runs of bytes below 0x80 in bulk.
 */
#include "textsource/TextEncoding.h"

#include "platform/TextConv.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestrin {

namespace {

// The top bit of each of the eight bytes in a word. A nonzero AND with a word means one of its
// bytes is 0x80 or above.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Reads up to `count` bytes from the start of a file; empty when it cannot be opened.
std::string ReadHead(const std::string& fileName, std::size_t count) {
    // O_CLOEXEC keeps the descriptor from being inherited by a program started while the file is
    // open.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string head(count, '\0');
    std::size_t got = 0;
    // read may return fewer bytes than asked, so it is repeated. End of file or an error stops the
    // loop with what was read so far.
    while (got < count) {
        const ssize_t n = ::read(fd, head.data() + got, count - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Trims the unread part. A 2-byte file read with count 3 gives those 2 bytes.
    head.resize(got);
    return head;
}

// A head shorter than 2 bytes has no mark. The three-byte mark is tested before the two-byte ones.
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

inline bool IsContinuation(unsigned char b) {
    // A continuation byte has 10 as its top two bits, i.e. it lies in 0x80..0xBF.
    return (b & 0xC0) == 0x80;
}

// Number of leading bytes below 0x80, found a vector or a word at a time.
inline std::size_t AsciiPrefix(const unsigned char* p, const unsigned char* end) {
    const unsigned char* q = p;
#if defined(__SSE2__)
    // movemask puts the top bit of each of the 16 bytes into one bit of the mask. ctz of the mask
    // is the index of the first byte at or above 0x80.
    while (end - q >= 16) {
        const auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))));
        if (mask != 0) {
            return static_cast<std::size_t>(q - p) + static_cast<std::size_t>(__builtin_ctz(mask));
        }
        q += 16;
    }
#endif
    while (end - q >= 8) {
        std::uint64_t w;
        std::memcpy(&w, q, 8);
        // memcpy reads the word without an alignment requirement. On a little-endian machine the
        // first byte is the lowest, so for "ab" followed by 0xC3 the lowest set bit is 23, and 23
        // / 8 = 2.
        if ((w & kHighBits) != 0) {
            return static_cast<std::size_t>(q - p) +
                   static_cast<std::size_t>(__builtin_ctzll(w & kHighBits) / 8);
        }
        q += 8;
    }
    while (q < end && *q < 0x80) {
        ++q;
    }
    return static_cast<std::size_t>(q - p);
}

} // namespace

// Any other name, including the ANSI one, selects the Ansi decoder.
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
    // Empty when the file cannot be opened or has no mark.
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
    // Any other input, the empty mark included, gives the ANSI name.
    return std::string(kEncodingAnsi);
}

std::string GuessEncodingFromHead(std::string_view head) {
    const std::string_view bom = BomOf(head);
    if (!bom.empty()) {
        return EncodingNameFromBom(bom);
    }
    // Without a mark, zero bytes at even offsets suggest big-endian UTF-16 of characters below
    // U+0100, and zero bytes at odd offsets suggest little-endian UTF-16. "A\0B\0" gives
    // kEncodingUnicode. Shorter or other heads fall through to UTF-8.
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

bool LooksLikeTextHead(std::string_view head) {
    const std::string encoding = GuessEncodingFromHead(head);
    // For a single-byte or UTF-8 guess, any NUL byte means binary. For UTF-16 only a whole zero
    // unit does, so "A\0B\0" still counts as text.
    if (encoding != kEncodingUnicode && encoding != kEncodingUnicodeBigEndian)
        return head.find('\0') == std::string_view::npos;
    // Whole two-byte units only; the byte-order mark holds no zero unit.
    for (std::size_t i = 0; i + 1 < head.size(); i += 2) {
        // A trailing odd byte is not examined.
        if (head[i] == '\0' && head[i + 1] == '\0')
            return false;
    }
    return true;
}

bool LooksLikeText(const std::string& fileName) {
    // Judges the file by its first 64 KiB.
    return LooksLikeTextHead(ReadHead(fileName, 65536));
}

namespace {

bool IsStrictUtf8Scalar(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    // Skips ASCII runs, then checks one multi-byte sequence chosen by its lead byte. C0, C1,
    // F5..FF and a stray continuation byte reach the final else and fail. C3 A9 passes as two
    // bytes; C3 followed by 41 fails.
    while (p < end) {
        p += AsciiPrefix(p, end);
        if (p == end) {
            break;
        }
        const unsigned char c = *p;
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

#if defined(__x86_64__)
// The lookup-table validation of Keiser and Lemire ("Validating UTF-8 In Less Than One
// Instruction Per Byte"): each byte is classified together with the one before it by three
// 16-entry tables; any error leaves a bit set. Runs 16 bytes at a time with SSSE3.
constexpr std::uint8_t kTooShort = 1 << 0;
constexpr std::uint8_t kTooLong = 1 << 1;
constexpr std::uint8_t kOverlong3 = 1 << 2;
constexpr std::uint8_t kTooLarge = 1 << 3;
constexpr std::uint8_t kSurrogate = 1 << 4;
constexpr std::uint8_t kOverlong2 = 1 << 5;
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
constexpr std::uint8_t kOverlong4 = 1 << 6;
constexpr std::uint8_t kTwoConts = 1 << 7;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// _mm_setr_epi8 puts b0 in the lowest byte, so _mm_shuffle_epi8 with an index n in 0..15 picks bn.
// Each nibble thus looks up its entry.
__attribute__((target("ssse3"))) inline __m128i
Table(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5,
      std::uint8_t b6, std::uint8_t b7, std::uint8_t b8, std::uint8_t b9, std::uint8_t b10, std::uint8_t b11,
      std::uint8_t b12, std::uint8_t b13, std::uint8_t b14, std::uint8_t b15) {
    return _mm_setr_epi8(
        static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
        static_cast<char>(b4), static_cast<char>(b5), static_cast<char>(b6), static_cast<char>(b7),
        static_cast<char>(b8), static_cast<char>(b9), static_cast<char>(b10), static_cast<char>(b11),
        static_cast<char>(b12), static_cast<char>(b13), static_cast<char>(b14), static_cast<char>(b15));
}

__attribute__((target("ssse3"))) inline __m128i HighNibbles(__m128i v) {
    // SSE has no 8-bit shift. The 16-bit shift moves bits of the upper byte into the lower one,
    // and the mask removes them.
    return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
}

// The three classification tables, and the largest byte that may end a chunk in each place
// without starting a sequence the chunk does not finish.
struct TUtf8Tables {
    __m128i Byte1High, Byte1Low, Byte2High, IncompleteMax;
};

// What one chunk hands to the next.
struct TUtf8State {
    __m128i Error, Previous, PreviousIncomplete;
};

__attribute__((target("ssse3"))) TUtf8Tables MakeUtf8Tables() {
    constexpr std::uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;
    constexpr std::uint8_t kCont = kTooLong | kOverlong2 | kTwoConts;
    return {
        Table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
              kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
              kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
        Table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
              kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
              kLarge | kSurrogate, kLarge, kLarge),
        Table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
              kCont | kOverlong3 | kTooLarge1000 | kOverlong4, kCont | kOverlong3 | kTooLarge,
              kCont | kSurrogate | kTooLarge, kCont | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort,
              kTooShort),
        Table(255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1)};
}

__attribute__((target("ssse3"))) inline void CheckUtf8Chunk(const TUtf8Tables& t, TUtf8State& s,
                                                            __m128i input) {
    // An all-ASCII chunk can only be wrong because the previous chunk ended in an unfinished
    // sequence, so that chunk's PreviousIncomplete is added to Error.
    if (_mm_movemask_epi8(input) == 0) {
        s.Error = _mm_or_si128(s.Error, s.PreviousIncomplete);
        s.Previous = input;
        s.PreviousIncomplete = _mm_setzero_si128();
        return;
    }
    // Each byte paired with the one before it. The previous chunk's last byte fills position 0.
    const __m128i prev1 = _mm_alignr_epi8(input, s.Previous, 15);
    // The three lookups are ANDed, so an error bit survives only when the previous byte's high
    // nibble, its low nibble and this byte's high nibble all flag it.
    const __m128i special =
        _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(t.Byte1High, HighNibbles(prev1)),
                                    _mm_shuffle_epi8(t.Byte1Low, _mm_and_si128(prev1, _mm_set1_epi8(0x0F)))),
                      _mm_shuffle_epi8(t.Byte2High, HighNibbles(input)));
    const __m128i prev2 = _mm_alignr_epi8(input, s.Previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(input, s.Previous, 13);
    // The saturating subtraction leaves a value of 0x80 or more only where the byte two places
    // back is at least 0xE0, or the byte three places back is at least 0xF0. Those positions must
    // hold a continuation byte.
    const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i mustContinue =
        _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    // mustContinue and kTwoConts share bit 7. XOR clears the bit where a required continuation
    // follows a continuation, and sets it where either condition holds alone.
    s.Error = _mm_or_si128(s.Error, _mm_xor_si128(mustContinue, special));
    // Nonzero only where a byte is above its position's limit in IncompleteMax. The lower limits
    // at the last three positions flag a lead byte the chunk ends too soon to finish. Only the
    // next chunk's ASCII path reads this; a non-ASCII next chunk sees the cut sequence through
    // prev1..prev3.
    s.PreviousIncomplete = _mm_subs_epu8(input, t.IncompleteMax);
    s.Previous = input;
}

__attribute__((target("ssse3"))) bool IsStrictUtf8Ssse3(std::string_view bytes) {
    // The tables are built on the first call and shared by later calls.
    static const TUtf8Tables tables = MakeUtf8Tables();
    TUtf8State state{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (; end - p >= 16; p += 16) {
        CheckUtf8Chunk(tables, state, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // The rest padded with zeros: ASCII, which also exposes a sequence cut by the end.
    alignas(16) char tail[16] = {};
    if (end > p) {
        std::memcpy(tail, p, static_cast<std::size_t>(end - p));
    }
    // A remainder of 0 gives an all-zero tail, which then only flushes PreviousIncomplete. Empty
    // input passes as two ASCII chunks with Error zero.
    CheckUtf8Chunk(tables, state, _mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
    // This all-zero chunk takes the ASCII path and so adds the tail's PreviousIncomplete to Error.
    CheckUtf8Chunk(tables, state, _mm_setzero_si128());
    // True only when every byte of Error is zero.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(state.Error, _mm_setzero_si128())) == 0xFFFF;
}

__attribute__((target("avx2"))) inline __m256i HighNibbles256(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// The same check 32 bytes at a time; each 128-bit lane uses the tables as they are.
struct TUtf8State256 {
    __m256i Error, Previous, PreviousIncomplete;
};

__attribute__((target("avx2"))) inline void CheckUtf8Chunk256(const __m256i (&t)[4], TUtf8State256& s,
                                                              __m256i input) {
    // The previous chunk's upper half followed by this chunk's lower half, to shift bytes in from.
    const __m256i joined = _mm256_permute2x128_si256(s.Previous, input, 0x21);
    // alignr shifts within each 128-bit lane. joined therefore gives the low lane the previous
    // chunk's upper half as its predecessor, and the high lane this chunk's lower half.
    const __m256i prev1 = _mm256_alignr_epi8(input, joined, 15);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(t[0], HighNibbles256(prev1)),
                         _mm256_shuffle_epi8(t[1], _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(t[2], HighNibbles256(input)));
    const __m256i prev2 = _mm256_alignr_epi8(input, joined, 14);
    const __m256i prev3 = _mm256_alignr_epi8(input, joined, 13);
    const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m256i mustContinue =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    s.Error = _mm256_or_si256(s.Error, _mm256_xor_si256(mustContinue, special));
    s.PreviousIncomplete = _mm256_subs_epu8(input, t[3]);
    s.Previous = input;
}

__attribute__((target("avx2"))) bool IsStrictUtf8Avx2(std::string_view bytes) {
    static const TUtf8Tables tables = MakeUtf8Tables();
    // The limits of the fourth entry are built for the full 32 bytes rather than broadcast. A
    // chunk can end unfinished only at its last three bytes, not at the end of each lane.
    const __m256i t[4] = {
        _mm256_broadcastsi128_si256(tables.Byte1High), _mm256_broadcastsi128_si256(tables.Byte1Low),
        _mm256_broadcastsi128_si256(tables.Byte2High),
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                         static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1))};
    TUtf8State256 state{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (; end - p >= 32; p += 32) {
        CheckUtf8Chunk256(t, state, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    alignas(32) char tail[32] = {};
    if (end > p) {
        std::memcpy(tail, p, static_cast<std::size_t>(end - p));
    }
    CheckUtf8Chunk256(t, state, _mm256_load_si256(reinterpret_cast<const __m256i*>(tail)));
    CheckUtf8Chunk256(t, state, _mm256_setzero_si256());
    // testz returns 1 only when Error has no bit set.
    return _mm256_testz_si256(state.Error, state.Error) != 0;
}
#endif

} // namespace

int Utf8CheckLevels() {
#if defined(__x86_64__)
    // 3 means AVX2, 2 SSSE3, 1 scalar. The CPU is probed once and the result kept in the static.
    static const int levels = __builtin_cpu_supports("avx2") ? 3 : __builtin_cpu_supports("ssse3") ? 2 : 1;
    return levels;
#else
    return 1;
#endif
}

bool IsStrictUtf8With(std::string_view bytes, int level) {
#if defined(__x86_64__)
    // A requested level above what the CPU supports falls to the next lower path. Level 3 on an
    // SSSE3-only CPU runs the SSSE3 check, and level 1 or less always runs the scalar one.
    if (level >= 3 && Utf8CheckLevels() >= 3) {
        return IsStrictUtf8Avx2(bytes);
    }
    if (level >= 2 && Utf8CheckLevels() >= 2) {
        return IsStrictUtf8Ssse3(bytes);
    }
#endif
    (void)level;
    return IsStrictUtf8Scalar(bytes);
}

bool IsStrictUtf8(std::string_view bytes) {
    // Fixed on the first call for the rest of the process.
    static const int level = Utf8CheckLevels();
    return IsStrictUtf8With(bytes, level);
}

std::size_t AnsiToUtf8(std::string_view bytes, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    char* const start = out;
    // out needs at least three bytes per input byte, as the string overload provides. Returns the
    // number of bytes written.
    while (p < end) {
        const std::size_t ascii = AsciiPrefix(p, end);
        std::memcpy(out, p, ascii);
        p += ascii;
        out += ascii;
        if (p == end) {
            break;
        }
        const unsigned char b = *p++;
        // 0x80..0x9F go through Cp1252High; 0xA0..0xFF become the code point of the same value, so
        // 0xE9 becomes U+00E9, written as C3 A9.
        out = PutUtf8(out, b < 0xA0 ? Cp1252High[b - 0x80] : char32_t{b});
    }
    return static_cast<std::size_t>(out - start);
}

std::size_t Utf8WithAnsiFallback(std::string_view bytes, char* out, std::size_t& invalid,
                                 std::size_t& firstInvalid) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto* const end = p + bytes.size();
    char* const start = out;
    std::size_t count = 0;
    // Valid sequences are copied unchanged. A byte that does not start one is converted alone as
    // single-byte text, and the scan resumes at the next byte. For "a", 0xE9, "b" the 0xE9 fails
    // (left is 2), is written as C3 A9, and invalid becomes 1 with firstInvalid 1.
    while (p < end) {
        const std::size_t ascii = AsciiPrefix(p, end);
        std::memcpy(out, p, ascii);
        p += ascii;
        out += ascii;
        if (p == end) {
            break;
        }
        const unsigned char c = *p;
        const std::ptrdiff_t left = end - p;
        std::size_t length = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = left >= 2 && IsContinuation(p[1]) ? 2 : 0;
        } else if (c >= 0xE0 && c <= 0xEF) {
            const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
            length = left >= 3 && p[1] >= lo && p[1] <= hi && IsContinuation(p[2]) ? 3 : 0;
        } else if (c >= 0xF0 && c <= 0xF4) {
            const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
            const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
            length =
                left >= 4 && p[1] >= lo && p[1] <= hi && IsContinuation(p[2]) && IsContinuation(p[3]) ? 4 : 0;
        }
        if (length > 0) {
            std::memcpy(out, p, length);
            out += length;
            p += length;
            continue;
        }
        // firstInvalid is written only for the first bad byte and is left unchanged when there is
        // none.
        if (count++ == 0) {
            firstInvalid = static_cast<std::size_t>(p - begin);
        }
        out = PutUtf8(out, c < 0xA0 ? Cp1252High[c - 0x80] : char32_t{c});
        ++p;
    }
    invalid = count;
    return static_cast<std::size_t>(out - start);
}

std::string AnsiToUtf8(std::string_view bytes) {
    // Three bytes per input byte bound the output; the resize trims to the length written.
    std::string out(3 * bytes.size(), '\0');
    out.resize(AnsiToUtf8(bytes, out.data()));
    return out;
}

} // namespace kestrin
