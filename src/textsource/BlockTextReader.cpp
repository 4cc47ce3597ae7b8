#include "textsource/BlockTextReader.h"

#include "app/Log.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrin {

namespace {

// First CR or LF in [p, end), or end.
inline const char* FindBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '\r') {
        ++p;
    }
    return p;
}

[[noreturn]] void ThrowOpenError(const std::string& fileName, int error) {
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
}

} // namespace

void TBlockTextReader::TBuffer::Reserve(std::size_t capacity) {
    if (capacity <= Capacity) {
        return;
    }
    capacity = std::max(capacity, Capacity + Capacity / 2);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (Size > 0) {
        std::memcpy(grown.get(), Data.get(), Size);
    }
    Data = std::move(grown);
    Capacity = capacity;
}

TBlockTextReader::TBlockTextReader(std::size_t blockSize, std::int64_t inMemoryLimit)
    : FBlockSize(std::max(blockSize, kMinBlockSize)), FInMemoryLimit(inMemoryLimit) {
    FText.Reserve(64);
}

TBlockTextReader::~TBlockTextReader() {
    CloseFile();
}

void TBlockTextReader::CloseFile() {
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    FMemory = TBuffer();
    FInMemory = false;
}

void TBlockTextReader::Open(const std::string& fileName) {
    CloseFile();
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ThrowOpenError(fileName, errno);
    }
    FFd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        CloseFile();
        ThrowOpenError(fileName, error);
    }
    if (S_ISDIR(st.st_mode)) {
        CloseFile();
        ThrowOpenError(fileName, EISDIR);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    FFileName = fileName;
    FFileSize = st.st_size;

    char head[4];
    const std::size_t headSize =
        ReadAt(0, static_cast<std::size_t>(std::min<std::int64_t>(4, FFileSize)), head);
    FGuessedEncoding = GuessEncodingFromHead(std::string_view(head, headSize));
    FBom.clear();
    if (headSize >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0) {
        FBom.assign(head, 3);
    } else if (headSize >= 2 &&
               (std::memcmp(head, "\xFF\xFE", 2) == 0 || std::memcmp(head, "\xFE\xFF", 2) == 0)) {
        FBom.assign(head, 2);
    }
    SetEncodingName(kEncodingAutoDetect);

    if (FFileSize < FInMemoryLimit) {
        // A private copy: what is read no longer depends on the file, which can then be closed.
        TBuffer memory;
        memory.Reserve(static_cast<std::size_t>(FFileSize) + 1);
        memory.Size = ReadAt(0, static_cast<std::size_t>(FFileSize), memory.Data.get());
        FFileSize = static_cast<std::int64_t>(memory.Size);
        ::close(FFd);
        FFd = -1;
        FMemory = std::move(memory);
        FInMemory = true;
    }
    Reset();
}

std::size_t TBlockTextReader::ReadAt(std::int64_t position, std::size_t count, char* dest) {
    if (FInMemory) {
        const auto size = static_cast<std::int64_t>(FMemory.Size);
        const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(size - position, 0, count));
        if (n > 0) {
            std::memcpy(dest, FMemory.Data.get() + position, n);
        }
        return n;
    }
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(FFd, dest + got, count - got, position + static_cast<std::int64_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw std::runtime_error("Cannot read file \"" + FFileName + "\". " + std::strerror(errno));
        }
        if (n == 0) {
            // The file became shorter than it was at Open: it ends here.
            FFileSize = position + static_cast<std::int64_t>(got);
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void TBlockTextReader::SetEncodingName(std::string_view name) {
    if (name.empty() || name == kEncodingAutoDetect) {
        // Without a byte-order mark the file is taken as UTF-16 when its first bytes look so (as
        // the line counter takes it), else as UTF-8; a block that is not valid UTF-8 still falls
        // back to Ansi, so Windows-1252 files read as before.
        FEncodingName = FBom.empty() ? FGuessedEncoding : EncodingNameFromBom(FBom);
    } else {
        FEncodingName = std::string(name);
    }
    FDecoder = DecoderForEncodingName(FEncodingName);
    Global().Debug("BlockTextReader EncodingName " + FEncodingName);
}

void TBlockTextReader::SetStartPosition(std::int64_t position) {
    FStartPosition = std::max<std::int64_t>(position, 0);
    Reset();
}

void TBlockTextReader::Reset() {
    FReadPos = std::min(FStartPosition, FFileSize);
    FText.Size = 0;
    FPos = 0;
    FScan = 0;
    FFirstBlock = true;
    FLine = {};
    FLineNo = 0;
}

void TBlockTextReader::ReadLine() {
    for (;;) {
        const char* const text = FText.Data.get();
        const char* const brk = FindBreak(text + FScan, text + FText.Size);
        const auto at = static_cast<std::size_t>(brk - text);
        const bool more = FReadPos < FFileSize;
        if (at < FText.Size && !(*brk == '\r' && at + 1 == FText.Size && more)) {
            FLine = std::string_view(text + FPos, at - FPos);
            const bool crlf = *brk == '\r' && at + 1 < FText.Size && brk[1] == '\n';
            FPos = FScan = at + (crlf ? 2 : 1);
            break;
        }
        if (!more) {
            // The last line of the file, without a line break (empty past the end).
            FLine = std::string_view(text + FPos, FText.Size - FPos);
            FPos = FScan = FText.Size;
            break;
        }
        // No complete line left, or a CR that may be the first half of CR LF: read on.
        FScan = at;
        LoadBlock();
    }
    ++FLineNo;
}

void TBlockTextReader::LoadBlock() {
    if (FPos > 0) {
        const std::size_t rest = FText.Size - FPos;
        if (rest > 0) {
            std::memmove(FText.Data.get(), FText.Data.get() + FPos, rest);
        }
        FText.Size = rest;
        FScan -= FPos;
        FPos = 0;
    }
    if (FFirstBlock) {
        FFirstBlock = false;
        // Read from the start of the file, the byte-order mark is no text for the UTF-8 decoder
        // (also when a block that is not UTF-8 falls back to Ansi) and for a UTF-16 decoder with a
        // mark of whole code units. A file read as "Ansi" by choice keeps the mark's bytes as
        // characters, as that encoding reads every byte.
        const bool skip = FDecoder == TTextDecoder::Utf8 ? FBom.size() == 3
                                                         : FDecoder != TTextDecoder::Ansi && FBom.size() == 2;
        if (FReadPos == 0 && skip) {
            FReadPos = std::min(static_cast<std::int64_t>(FBom.size()), FFileSize);
        }
    }
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::int64_t>(FFileSize - FReadPos, static_cast<std::int64_t>(FBlockSize)));
    switch (FDecoder) {
    case TTextDecoder::Utf8:
        DecodeUtf8Block(count);
        break;
    case TTextDecoder::Ansi:
        DecodeAnsiBlock(count);
        break;
    case TTextDecoder::Utf16LE:
    case TTextDecoder::Utf16BE:
        DecodeUtf16Block(count);
        break;
    }
}

void TBlockTextReader::DecodeUtf8Block(std::size_t count) {
    FText.Reserve(FText.Size + count);
    char* const dest = FText.Data.get() + FText.Size;
    const std::size_t got = ReadAt(FReadPos, count, dest);
    std::string_view bytes(dest, got);
    // Never end a block inside a character: a sequence cut by the block end waits for the next.
    const bool atEnd = FReadPos + static_cast<std::int64_t>(got) >= FFileSize;
    const std::size_t keep = atEnd ? got : Utf8CompletePrefix(bytes);
    if (keep > 0 && IsStrictUtf8(bytes.substr(0, keep))) {
        FText.Size += keep;
        FReadPos += static_cast<std::int64_t>(keep);
        return;
    }
    // Not UTF-8: this block is Windows-1252 text, held-back bytes included.
    FBytes.Reserve(got);
    std::memcpy(FBytes.Data.get(), dest, got);
    FText.Reserve(FText.Size + 3 * got);
    FText.Size += AnsiToUtf8(std::string_view(FBytes.Data.get(), got), FText.Data.get() + FText.Size);
    FReadPos += static_cast<std::int64_t>(got);
}

void TBlockTextReader::DecodeAnsiBlock(std::size_t count) {
    FBytes.Reserve(count);
    const std::size_t got = ReadAt(FReadPos, count, FBytes.Data.get());
    FText.Reserve(FText.Size + 3 * got);
    FText.Size += AnsiToUtf8(std::string_view(FBytes.Data.get(), got), FText.Data.get() + FText.Size);
    FReadPos += static_cast<std::int64_t>(got);
}

void TBlockTextReader::DecodeUtf16Block(std::size_t count) {
    const bool bigEndian = FDecoder == TTextDecoder::Utf16BE;
    // Whole code units only: an odd block takes one more byte.
    if (count % 2 != 0 && FReadPos + static_cast<std::int64_t>(count) < FFileSize) {
        ++count;
    }
    FBytes.Reserve(count);
    std::size_t got = ReadAt(FReadPos, count, FBytes.Data.get());
    const bool atEnd = FReadPos + static_cast<std::int64_t>(got) >= FFileSize;
    if (!atEnd && got >= 4) {
        // A high surrogate at the end waits for its partner in the next block.
        const auto* last = reinterpret_cast<const unsigned char*>(FBytes.Data.get() + got - 2);
        const unsigned hi = bigEndian ? last[0] : last[1];
        if (hi >= 0xD8 && hi <= 0xDB) {
            got -= 2;
        }
    }
    FText.Reserve(FText.Size + 3 * (got / 2) + 3);
    FText.Size +=
        Utf16ToUtf8(std::string_view(FBytes.Data.get(), got), bigEndian, FText.Data.get() + FText.Size);
    FReadPos += static_cast<std::int64_t>(got);
}

void ReadFirstLines(const std::string& fileName, std::size_t count, std::vector<std::string>& target,
                    std::string_view encodingName, std::size_t skip) {
    target.clear();
    // Streamed, not copied into memory: only the first block or so is read.
    TBlockTextReader reader(TBlockTextReader::kBlockStep, 0);
    reader.Open(fileName);
    reader.SetEncodingName(encodingName);
    reader.SetStartPosition(0);
    for (; skip > 0 && reader.HasMoreLines(); --skip) {
        reader.ReadLine();
    }
    while (target.size() < count && reader.HasMoreLines()) {
        reader.ReadLine();
        std::string_view line = reader.Line();
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') {
            line.remove_suffix(1);
        }
        target.emplace_back(line);
    }
}

} // namespace kestrin
