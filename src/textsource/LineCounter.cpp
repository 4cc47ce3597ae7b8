#include "textsource/LineCounter.h"

#include "textsource/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrin {

namespace {

// An open file read front to back; closed when the object goes.
class TSequentialFile {
public:
    explicit TSequentialFile(const std::string& fileName)
        : FFd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (FFd >= 0) {
            ::posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
        }
    }
    ~TSequentialFile() {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }
    TSequentialFile(const TSequentialFile&) = delete;
    TSequentialFile& operator=(const TSequentialFile&) = delete;

    bool IsOpen() const { return FFd >= 0; }

    /// Size in bytes now, 0 when unknown.
    std::int64_t Size() const {
        struct stat st {};
        return ::fstat(FFd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
    }

    /// Up to `size` bytes from `position`, leaving the sequential position alone.
    std::size_t ReadAt(std::int64_t position, char* buffer, std::size_t size) {
        return ReadFully(size, [&](std::size_t got) {
            return ::pread(FFd, buffer + got, size - got, position + static_cast<std::int64_t>(got));
        });
    }

    void Seek(std::int64_t position) { ::lseek(FFd, position, SEEK_SET); }

    /// Fills `buffer` as far as the file allows; fewer than `size` bytes only at the end.
    std::size_t Read(char* buffer, std::size_t size) {
        return ReadFully(size, [&](std::size_t got) { return ::read(FFd, buffer + got, size - got); });
    }

private:
    /// Calls `readSome(got)` (one read of the bytes still wanted, `got` of `size` being in) until
    /// `size` bytes are in, the file ends or a read fails; a read broken off by a signal is tried
    /// again. Returns the bytes read.
    template <typename TReadSome> static std::size_t ReadFully(std::size_t size, TReadSome readSome) {
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = readSome(got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

    int FFd;
};

// Line ends among single bytes: every LF, and every CR not followed by LF. `pendingCr` carries a
// CR that ended the previous buffer (its follower was not known yet) and is set for one that ends
// this buffer.
std::int64_t CountByteLineEnds(const unsigned char* p, std::size_t n, bool& pendingCr) {
    std::int64_t ends = 0;
    if (n == 0) {
        return 0;
    }
    if (pendingCr) {
        pendingCr = false;
        if (p[0] != '\n') {
            ++ends;
        }
    }
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // LF matches are summed byte-wise (a match is -1, subtracted) and folded every 63 rounds,
    // before a byte lane can overflow; CRs are rare and checked one by one.
    while (i + 64 <= n) {
        __m128i acc = _mm_setzero_si128();
        int rounds = 0;
        for (; rounds < 63 && i + 64 <= n; ++rounds, i += 64) {
            const auto* q = reinterpret_cast<const __m128i*>(p + i);
            const __m128i v0 = _mm_loadu_si128(q), v1 = _mm_loadu_si128(q + 1);
            const __m128i v2 = _mm_loadu_si128(q + 2), v3 = _mm_loadu_si128(q + 3);
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(v0, lf));
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(v1, lf));
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(v2, lf));
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(v3, lf));
            const __m128i anyCr = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v0, cr), _mm_cmpeq_epi8(v1, cr)),
                                               _mm_or_si128(_mm_cmpeq_epi8(v2, cr), _mm_cmpeq_epi8(v3, cr)));
            if (_mm_movemask_epi8(anyCr) != 0) {
                // A CR ends a line unless an LF follows it (a file written with CR LF has a CR in
                // almost every round): bit k of each mask stands for byte i + k.
                const auto bits = [](__m128i a, __m128i b, __m128i c, __m128i d) {
                    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(a))) |
                           static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(b))) << 16 |
                           static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(c))) << 32 |
                           static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(d))) << 48;
                };
                const std::uint64_t crs = bits(_mm_cmpeq_epi8(v0, cr), _mm_cmpeq_epi8(v1, cr),
                                               _mm_cmpeq_epi8(v2, cr), _mm_cmpeq_epi8(v3, cr));
                std::uint64_t lfAfter = bits(_mm_cmpeq_epi8(v0, lf), _mm_cmpeq_epi8(v1, lf),
                                             _mm_cmpeq_epi8(v2, lf), _mm_cmpeq_epi8(v3, lf)) >>
                                        1;
                std::uint64_t alone = crs;
                if (i + 64 < n) {
                    lfAfter |= static_cast<std::uint64_t>(p[i + 64] == '\n') << 63;
                } else if (crs >> 63 != 0) {
                    // The buffer's last byte: the next buffer tells.
                    pendingCr = true;
                    alone &= ~(std::uint64_t{1} << 63);
                }
                ends += __builtin_popcountll(alone & ~lfAfter);
            }
        }
        const __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
        ends += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n') {
            ++ends;
        } else if (p[i] == '\r') {
            if (i + 1 < n) {
                ends += p[i + 1] != '\n' ? 1 : 0;
            } else {
                pendingCr = true;
            }
        }
    }
    return ends;
}

// The same for two-byte units at even offsets of the buffer.
std::int64_t CountUnitLineEnds(const unsigned char* p, std::size_t n, bool bigEndian, bool& pendingCr) {
    std::int64_t ends = 0;
    const std::size_t units = n / 2;
    const auto unitAt = [&](std::size_t k) {
        return bigEndian ? (p[2 * k] << 8) | p[2 * k + 1] : (p[2 * k + 1] << 8) | p[2 * k];
    };
    for (std::size_t k = 0; k < units; ++k) {
        const int u = unitAt(k);
        if (pendingCr) {
            pendingCr = false;
            if (u != '\n') {
                ++ends;
            }
        }
        if (u == '\n') {
            ++ends;
        } else if (u == '\r') {
            pendingCr = true;
        }
    }
    return ends;
}

// What counting a stretch of the file found; the state carried from one buffer to the next.
struct TStretchCount {
    std::int64_t Ends = 0;
    std::int64_t Size = 0;
    bool PendingCr = false;
    unsigned char Last[2] = {0, 0}; // the last two bytes read, Last[1] the very last
};

// Counts on from the file's position until `limit` bytes (or the file's end) in buffers of
// `bufferSize` bytes, continuing `count`.
void CountStretch(TSequentialFile& file, char* buffer, std::size_t bufferSize, std::int64_t limit, bool units,
                  bool bigEndian, TStretchCount& count) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(buffer);
    std::int64_t read = 0;
    while (read < limit) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(limit - read, bufferSize));
        const std::size_t got = file.Read(buffer, want);
        if (got == 0) {
            break;
        }
        count.Ends += units ? CountUnitLineEnds(bytes, got, bigEndian, count.PendingCr)
                            : CountByteLineEnds(bytes, got, count.PendingCr);
        read += static_cast<std::int64_t>(got);
        count.Last[0] = got >= 2 ? bytes[got - 2] : count.Last[1];
        count.Last[1] = bytes[got - 1];
        if (got < want) {
            break;
        }
    }
    count.Size += read;
}

struct TFileStamp {
    std::int64_t MTimeNs = -1;
    std::int64_t Size = -1;
    bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        return {};
    }
    return {static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<std::int64_t>(st.st_size)};
}

struct TCountEntry {
    std::int64_t Count = 0;
    TFileStamp Stamp;
};

} // namespace

TTxtFileLineCounter::TTxtFileLineCounter(std::string fileName, std::size_t bufferSize)
    : FFileName(std::move(fileName)), FBufferSize(std::max<std::size_t>(64, bufferSize + bufferSize % 2)) {}

std::int64_t TTxtFileLineCounter::Count() const {
    TSequentialFile file(FFileName);
    if (!file.IsOpen()) {
        return 0;
    }
    char head[4];
    const std::string encoding = GuessEncodingFromHead(std::string_view(head, file.ReadAt(0, head, 4)));
    const bool units = encoding == kEncodingUnicode || encoding == kEncodingUnicodeBigEndian;
    const bool bigEndian = encoding == kEncodingUnicodeBigEndian;
    const auto buffer = std::make_unique_for_overwrite<char[]>(FBufferSize);

    TStretchCount count;
    const std::int64_t fileSize = file.Size();
    if (fileSize < 4 * static_cast<std::int64_t>(FBufferSize)) {
        CountStretch(file, buffer.get(), FBufferSize, INT64_MAX, units, bigEndian, count);
    } else {
        // A large file is counted in two halves at once, the second on a thread of its own. The
        // cut falls between two-byte units; the second half starts with the bytes before the cut
        // as the ones last read, so that a CR just before the cut is judged by what follows it.
        const std::int64_t cut = fileSize / 4 * 2;
        TStretchCount second;
        bool secondRead = false;
        const auto countSecondHalf = [&] {
            TSequentialFile rest(FFileName);
            if (!rest.IsOpen()) {
                return;
            }
            char before[2];
            if (rest.ReadAt(cut - 2, before, 2) != 2) {
                return;
            }
            second.Last[0] = static_cast<unsigned char>(before[0]);
            second.Last[1] = static_cast<unsigned char>(before[1]);
            const int lastUnit =
                bigEndian ? (second.Last[0] << 8) | second.Last[1] : (second.Last[1] << 8) | second.Last[0];
            second.PendingCr = units ? lastUnit == '\r' : second.Last[1] == '\r';
            const auto otherBuffer = std::make_unique_for_overwrite<char[]>(FBufferSize);
            rest.Seek(cut);
            CountStretch(rest, otherBuffer.get(), FBufferSize, INT64_MAX, units, bigEndian, second);
            secondRead = true;
        };
        std::jthread other([&]() noexcept {
            try {
                countSecondHalf();
            } catch (...) {
                // Left to this thread below.
            }
        });
        CountStretch(file, buffer.get(), FBufferSize, cut, units, bigEndian, count);
        other.join();
        if (count.Size == cut && secondRead) {
            // The second half took over a CR at the end of the first.
            count.Ends += second.Ends;
            count.Size += second.Size;
            count.PendingCr = second.PendingCr;
            std::copy(std::begin(second.Last), std::end(second.Last), std::begin(count.Last));
        } else if (count.Size == cut) {
            // The second half could not be read there: counted on here.
            CountStretch(file, buffer.get(), FBufferSize, INT64_MAX, units, bigEndian, count);
        }
    }
    std::int64_t ends = count.Ends;
    const std::int64_t size = count.Size;
    const bool pendingCr = count.PendingCr;
    const unsigned char* const last = count.Last;
    if (pendingCr) {
        ++ends; // a CR at the very end
    }
    if (size == 0) {
        return 0;
    }
    if (units) {
        const bool odd = size % 2 != 0;
        const int lastUnit = bigEndian ? (last[0] << 8) | last[1] : (last[1] << 8) | last[0];
        const bool endsWithBreak = !odd && size >= 2 && (lastUnit == '\n' || lastUnit == '\r');
        return ends + (endsWithBreak ? 0 : 1);
    }
    const auto isBreak = [](unsigned char b) { return b == '\n' || b == '\r'; };
    if (isBreak(last[1])) {
        return ends;
    }
    // A last line of exactly one space is not a line.
    if (last[1] == ' ' && (size == 1 || isBreak(last[0]))) {
        return ends;
    }
    return ends + 1;
}

std::int64_t CountFileLines(const std::string& fileName) {
    return TTxtFileLineCounter(fileName).Count();
}

std::int64_t FindLineStartOffset(const std::string& fileName, std::int64_t lineNo,
                                 std::string_view encodingName) {
    if (lineNo <= 1) {
        return 0;
    }
    TSequentialFile file(fileName);
    if (!file.IsOpen()) {
        return 0;
    }
    constexpr std::size_t kBufferSize = 1u << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    const auto* const bytes = reinterpret_cast<const unsigned char*>(buffer.get());
    std::size_t got = file.Read(buffer.get(), kBufferSize);
    const std::size_t width =
        encodingName == kEncodingUnicode || encodingName == kEncodingUnicodeBigEndian ? 2 : 1;
    const bool bigEndian = encodingName == kEncodingUnicodeBigEndian;

    const std::int64_t target = lineNo - 1; // line ends before the wanted line
    std::int64_t ends = 0;
    std::int64_t offset = 0; // file offset of bytes[0]
    bool afterCr = false;
    while (got > 0) {
        for (std::size_t i = 0; i + width <= got; i += width) {
            const int u = width == 1  ? bytes[i]
                          : bigEndian ? (bytes[i] << 8) | bytes[i + 1]
                                      : (bytes[i + 1] << 8) | bytes[i];
            const std::int64_t at = offset + static_cast<std::int64_t>(i);
            if (afterCr) {
                afterCr = false;
                ++ends;
                if (u == '\n') {
                    if (ends == target) {
                        return at + static_cast<std::int64_t>(width);
                    }
                    continue;
                }
                if (ends == target) {
                    return at;
                }
            }
            if (u == '\n') {
                if (++ends == target) {
                    return at + static_cast<std::int64_t>(width);
                }
            } else if (u == '\r') {
                afterCr = true;
            }
        }
        offset += static_cast<std::int64_t>(got);
        if (got < kBufferSize) {
            break;
        }
        got = file.Read(buffer.get(), kBufferSize);
    }
    return offset; // the line does not exist (or follows a CR at the very end): start at the end
}

std::int64_t TFileLineCountCache::GetLineCount(const std::string& fileName) {
    static std::mutex lock;
    static std::unordered_map<std::string, TCountEntry> entries;
    const TFileStamp stamp = StampOf(fileName);
    {
        const std::lock_guard guard(lock);
        const auto found = entries.find(fileName);
        if (found != entries.end() && found->second.Stamp == stamp) {
            return found->second.Count;
        }
    }
    const std::int64_t count = CountFileLines(fileName);
    const std::lock_guard guard(lock);
    entries[fileName] = TCountEntry{count, stamp};
    return count;
}

} // namespace kestrin
