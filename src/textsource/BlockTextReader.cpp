#include "textsource/BlockTextReader.h"

#include "app/Log.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <set>
#include <sys/mman.h>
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

// Bit i set when p[i] is CR or LF, for 64 bytes.
inline std::uint64_t BreakBits64(const char* p) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        bits |= static_cast<std::uint64_t>(mask) << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i) {
        if (p[i] == '\n' || p[i] == '\r') {
            bits |= std::uint64_t{1} << i;
        }
    }
#endif
    return bits;
}

[[noreturn]] void ThrowOpenError(const std::string& fileName, int error) {
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
}

} // namespace

void TBlockTextReader::TBuffer::TRelease::operator()(char* data) const {
    if (Mapped > 0) {
        ::munmap(data, Mapped);
    } else {
        std::default_delete<char[]>()(data);
    }
}

void TBlockTextReader::TBuffer::Reserve(std::size_t capacity) {
    if (capacity <= Capacity) {
        return;
    }
    constexpr std::size_t kHugePage = 2u << 20;
    capacity = std::max(capacity, Capacity + Capacity / 2);
    std::unique_ptr<char[], TRelease> grown;
    if (capacity >= kHugePage) {
        capacity = (capacity + kHugePage - 1) / kHugePage * kHugePage;
        if (const std::size_t mapped = Data.get_deleter().Mapped; mapped > 0) {
            // A mapping grows by moving its pages, not by copying them: a long line never needs
            // its old and its new copy in memory at once.
            void* const moved = ::mremap(Data.get(), mapped, capacity, MREMAP_MAYMOVE);
            if (moved == MAP_FAILED) {
                throw std::bad_alloc();
            }
            static_cast<void>(Data.release());
            Data = std::unique_ptr<char[], TRelease>(static_cast<char*>(moved), TRelease{capacity});
#if defined(MADV_HUGEPAGE)
            ::madvise(moved, capacity, MADV_HUGEPAGE);
#endif
            Capacity = capacity;
            return;
        }
        void* const mapped =
            ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
#if defined(MADV_HUGEPAGE)
        ::madvise(mapped, capacity, MADV_HUGEPAGE);
#endif
        grown = std::unique_ptr<char[], TRelease>(static_cast<char*>(mapped), TRelease{capacity});
    } else {
        grown = std::unique_ptr<char[], TRelease>(std::make_unique_for_overwrite<char[]>(capacity).release(),
                                                  TRelease{0});
    }
    if (Size > 0) {
        std::memcpy(grown.get(), Data.get(), Size);
    }
    Data = std::move(grown);
    Capacity = capacity;
}

TBlockTextReader::TBlockTextReader(std::size_t blockSize, std::int64_t inMemoryLimit)
    : FBlockSize(std::max(blockSize, kMinBlockSize)), FInMemoryLimit(inMemoryLimit),
      FCarryRoom(std::max<std::size_t>(FBlockSize / 64, 8)) {
    FBlock.Text.Reserve(64);
}

TBlockTextReader::~TBlockTextReader() {
    CloseFile();
}

void TBlockTextReader::CloseFile() {
    FReadAhead.Stop();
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
    FFileStamp = std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                 std::to_string(st.st_mtim.tv_nsec);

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

std::size_t TBlockTextReader::ReadAt(std::int64_t position, std::size_t count, char* dest) const {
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
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void TBlockTextReader::SetEncodingName(std::string_view name) {
    // Blocks read ahead were decoded the old way; reading goes on from FReadPos.
    FReadAhead.Stop();
    if (name.empty() || name == kEncodingAutoDetect) {
        // Without a byte-order mark the file is taken as UTF-16 when its first bytes look so (as
        // the line counter takes it), else as UTF-8; bytes that are not UTF-8 are read as
        // Windows-1252 one by one, so Windows-1252 files read as before.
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
    FReadAhead.Stop();
    FMarkedFrom = SIZE_MAX;
    FReadPos = std::min(FStartPosition, FFileSize);
    FBlock.Text.Size = 0;
    FPos = 0;
    FScan = 0;
    FFirstBlock = true;
    FLine = {};
    FLineBreak = {};
    FLineNo = 0;
    FInvalidCount = 0;
    FFirstInvalid = -1;
}

std::string TTextSourceLimits::SizeText(std::int64_t size) {
    constexpr std::int64_t kMiB = 1 << 20;
    return size % kMiB == 0 ? std::to_string(size / kMiB) + " MiB" : std::to_string(size) + " bytes";
}

void TBlockTextReader::ThrowLineTooLong() const {
    throw ERecordTooLong("Line " + std::to_string(FileLineNo() + 1) + " of \"" + FFileName +
                         "\" is longer than " + TTextSourceLimits::SizeText(FMaxLineSize) +
                         ", the most one record may hold (config.ini [TextSource] MaxRecordSize). "
                         "Reading stops there.");
}

void TBlockTextReader::CheckWholeRead(const TBlock& block, std::size_t count, std::size_t got) const {
    if (got >= count) {
        return;
    }
    throw EFileShrunk("The file \"" + FFileName + "\" became shorter while it was read: it had " +
                      std::to_string(block.FileSize) + " bytes when it was opened and ends at byte " +
                      std::to_string(block.ReadPos + static_cast<std::int64_t>(got)) +
                      " now. Reading stops there.");
}

void TBlockTextReader::ReadLine() {
    for (;;) {
        const TBuffer& buffer = FBlock.Text;
        const char* const text = buffer.Data.get();
        const std::size_t at = NextBreak(FScan);
        const char* const brk = text + at;
        const bool more = FReadPos < FFileSize;
        // Checked before more is read: a line without end holds at most the limit and a block.
        if (static_cast<std::int64_t>(std::min(at, buffer.Size) - FPos) > FMaxLineSize) {
            ThrowLineTooLong();
        }
        if (at < buffer.Size && !(*brk == '\r' && at + 1 == buffer.Size && more)) {
            FLine = std::string_view(text + FPos, at - FPos);
            const bool crlf = *brk == '\r' && at + 1 < buffer.Size && brk[1] == '\n';
            FLineBreak = crlf           ? std::string_view("\r\n")
                         : *brk == '\r' ? std::string_view("\r")
                                        : std::string_view("\n");
            FPos = FScan = at + (crlf ? 2 : 1);
            break;
        }
        if (!more) {
            // The last line of the file, without a line break (empty past the end).
            FLine = std::string_view(text + FPos, buffer.Size - FPos);
            FLineBreak = {};
            FPos = FScan = buffer.Size;
            break;
        }
        // No complete line left, or a CR that may be the first half of CR LF: read on.
        FScan = at;
        LoadBlock();
    }
    ++FLineNo;
}

void TBlockTextReader::LoadBlock() {
    if (FReadAhead.Running()) {
        TakeReadAheadBlock();
        return;
    }
    DropReturnedText();
    const bool firstBlock = FFirstBlock;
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
    FBlock.ReadPos = FReadPos;
    FBlock.FileSize = FFileSize;
    DecodeBlock(FBlock);
    FMarkedFrom = SIZE_MAX;
    FReadPos = FBlock.ReadPos;
    FFileSize = FBlock.FileSize;
    NoteInvalidBytes(FBlock);
    // From the second block on, the blocks after it are read ahead. A file of one block, and a
    // preview of its first lines, need no second thread.
    if (!firstBlock && FReadPos < FFileSize) {
        StartReadAhead();
    }
}

void TBlockTextReader::DropReturnedText() {
    if (FPos == 0) {
        return;
    }
    TBuffer& text = FBlock.Text;
    const std::size_t rest = text.Size - FPos;
    if (rest > 0) {
        std::memmove(text.Data.get(), text.Data.get() + FPos, rest);
    }
    text.Size = rest;
    FScan -= FPos;
    FPos = 0;
}

void TBlockTextReader::StartReadAhead() {
    FReadAhead.Start(
        [this, readPos = FReadPos, fileSize = FFileSize](TBlock& block) mutable {
            block.Text.Reserve(FCarryRoom);
            block.Text.Size = FCarryRoom;
            block.ReadPos = readPos;
            block.FileSize = fileSize;
            DecodeBlock(block);
            MarkBreaks(block, FCarryRoom);
            readPos = block.ReadPos;
            fileSize = block.FileSize;
            return readPos < fileSize;
        },
        TBlock());
}

void TBlockTextReader::TakeReadAheadBlock() {
    TBlock next = FReadAhead.Take();
    const std::size_t rest = FBlock.Text.Size - FPos;
    const std::size_t scanned = FScan - FPos;
    if (rest <= FCarryRoom) {
        // The usual case: the unfinished line moves into the room in front of the new text.
        const std::size_t pos = FCarryRoom - rest;
        if (rest > 0) {
            std::memcpy(next.Text.Data.get() + pos, FBlock.Text.Data.get() + FPos, rest);
        }
        std::swap(FBlock, next);
        FPos = pos;
        FMarkedFrom = FCarryRoom;
    } else {
        // A long unfinished line: the new text is appended to it.
        DropReturnedText();
        TBuffer& text = FBlock.Text;
        const std::size_t size = next.Text.Size - FCarryRoom;
        text.Reserve(text.Size + size);
        std::memcpy(text.Data.get() + text.Size, next.Text.Data.get() + FCarryRoom, size);
        text.Size += size;
        FBlock.ReadPos = next.ReadPos;
        FBlock.FileSize = next.FileSize;
        FMarkedFrom = SIZE_MAX;
    }
    FScan = FPos + scanned;
    FReadPos = FBlock.ReadPos;
    FFileSize = FBlock.FileSize;
    // After the swap `next` holds the old block: the new one's counts are FBlock's.
    NoteInvalidBytes(rest <= FCarryRoom ? FBlock : next);
    FReadAhead.Give(std::move(next));
}

void TBlockTextReader::MarkBreaks(TBlock& block, std::size_t from) {
    const std::size_t size = block.Text.Size;
    const char* const text = block.Text.Data.get();
    block.Breaks.resize(size / 64 + 1);
    std::uint64_t* const bits = block.Breaks.data();
    const auto markOne = [&](std::size_t i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        if (text[i] == '\n' || text[i] == '\r') {
            bits[i / 64] |= bit;
        } else {
            bits[i / 64] &= ~bit;
        }
    };
    std::size_t i = from;
    for (; i < size && i % 64 != 0; ++i) {
        markOne(i);
    }
    for (; i + 64 <= size; i += 64) {
        bits[i / 64] = BreakBits64(text + i);
    }
    for (; i < size; ++i) {
        markOne(i);
    }
}

std::size_t TBlockTextReader::NextBreak(std::size_t from) const {
    const char* const text = FBlock.Text.Data.get();
    const std::size_t size = FBlock.Text.Size;
    if (from < FMarkedFrom) {
        const std::size_t end = std::min(FMarkedFrom, size);
        const auto at = static_cast<std::size_t>(FindBreak(text + from, text + end) - text);
        if (at < end || end == size) {
            return at;
        }
        from = end;
    }
    const std::uint64_t* const bits = FBlock.Breaks.data();
    // Bits past the text's end may be left from earlier text: a break found there is none.
    std::uint64_t word = bits[from / 64] & (~std::uint64_t{0} << (from % 64));
    for (std::size_t w = from / 64;;) {
        if (word != 0) {
            return std::min(w * 64 + static_cast<std::size_t>(__builtin_ctzll(word)), size);
        }
        if (++w * 64 >= size) {
            return size;
        }
        word = bits[w];
    }
}

void TBlockTextReader::NoteInvalidBytes(const TBlock& block) {
    if (block.InvalidCount > 0) {
        if (FFirstInvalid < 0) {
            FFirstInvalid = block.FirstInvalid;
        }
        FInvalidCount += block.InvalidCount;
    }
    if (FInvalidCount == 0 || FReadPos < FFileSize) {
        return;
    }
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!reported.insert(FFileName + "\n" + FFileStamp).second) {
            return;
        }
    }
    const std::string message = "Not valid UTF-8: " + std::to_string(FInvalidCount) +
                                " bytes read as Windows-1252, the first at line " +
                                std::to_string(LineNumberAt(FFirstInvalid)) + ", byte offset " +
                                std::to_string(FFirstInvalid) + ", file: " + FFileName;
    Global().Warn(message);
    // The command-line run's log file: the one record a user of an unattended run sees.
    TLog::GetLogger("cmdline").Warn(message);
}

std::int64_t TBlockTextReader::LineNumberAt(std::int64_t offset) const {
    std::int64_t breaks = 0;
    bool lastWasCr = false;
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::int64_t>(offset, 1 << 20)) + 1);
    for (std::int64_t at = 0; at < offset;) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(offset - at, static_cast<std::int64_t>(chunk.size())));
        const std::size_t got = ReadAt(at, want, chunk.data());
        if (got == 0) {
            break;
        }
        for (std::size_t i = 0; i < got; ++i) {
            const char c = chunk[i];
            // CR LF is one break: the LF after a CR adds none.
            if (c == '\r' || (c == '\n' && !lastWasCr)) {
                ++breaks;
            }
            lastWasCr = c == '\r';
        }
        at += static_cast<std::int64_t>(got);
    }
    return breaks + 1;
}

void TBlockTextReader::DecodeBlock(TBlock& block) const {
    block.InvalidCount = 0;
    block.FirstInvalid = -1;
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::int64_t>(block.FileSize - block.ReadPos, static_cast<std::int64_t>(FBlockSize)));
    switch (FDecoder) {
    case TTextDecoder::Utf8:
        DecodeUtf8Block(block, count);
        break;
    case TTextDecoder::Ansi:
        DecodeAnsiBlock(block, count);
        break;
    case TTextDecoder::Utf16LE:
    case TTextDecoder::Utf16BE:
        DecodeUtf16Block(block, count);
        break;
    }
}

void TBlockTextReader::DecodeUtf8Block(TBlock& block, std::size_t count) const {
    TBuffer& text = block.Text;
    text.Reserve(text.Size + count);
    char* const dest = text.Data.get() + text.Size;
    const std::size_t got = ReadAt(block.ReadPos, count, dest);
    CheckWholeRead(block, count, got);
    std::string_view bytes(dest, got);
    // Never end a block inside a character: a sequence cut by the block end waits for the next.
    const bool atEnd = block.ReadPos + static_cast<std::int64_t>(got) >= block.FileSize;
    const std::size_t keep = atEnd ? got : Utf8CompletePrefix(bytes);
    if (keep > 0 && IsStrictUtf8(bytes.substr(0, keep))) {
        text.Size += keep;
        block.ReadPos += static_cast<std::int64_t>(keep);
        return;
    }
    // Not all UTF-8: the characters that are stay as they are, each byte that is not is read as
    // Windows-1252. A character cut by the block end still waits for the next block.
    const std::size_t take = keep > 0 ? keep : got;
    block.Bytes.Reserve(take);
    std::memcpy(block.Bytes.Data.get(), dest, take);
    text.Reserve(text.Size + 3 * take);
    std::size_t invalid = 0;
    std::size_t first = 0;
    text.Size += Utf8WithAnsiFallback(std::string_view(block.Bytes.Data.get(), take),
                                      text.Data.get() + text.Size, invalid, first);
    if (invalid > 0) {
        block.InvalidCount = static_cast<std::int64_t>(invalid);
        block.FirstInvalid = block.ReadPos + static_cast<std::int64_t>(first);
    }
    block.ReadPos += static_cast<std::int64_t>(take);
}

void TBlockTextReader::DecodeAnsiBlock(TBlock& block, std::size_t count) const {
    block.Bytes.Reserve(count);
    const std::size_t got = ReadAt(block.ReadPos, count, block.Bytes.Data.get());
    CheckWholeRead(block, count, got);
    TBuffer& text = block.Text;
    text.Reserve(text.Size + 3 * got);
    text.Size += AnsiToUtf8(std::string_view(block.Bytes.Data.get(), got), text.Data.get() + text.Size);
    block.ReadPos += static_cast<std::int64_t>(got);
}

void TBlockTextReader::DecodeUtf16Block(TBlock& block, std::size_t count) const {
    const bool bigEndian = FDecoder == TTextDecoder::Utf16BE;
    // Whole code units only: an odd block takes one more byte.
    if (count % 2 != 0 && block.ReadPos + static_cast<std::int64_t>(count) < block.FileSize) {
        ++count;
    }
    block.Bytes.Reserve(count);
    std::size_t got = ReadAt(block.ReadPos, count, block.Bytes.Data.get());
    CheckWholeRead(block, count, got);
    const bool atEnd = block.ReadPos + static_cast<std::int64_t>(got) >= block.FileSize;
    if (!atEnd && got >= 4) {
        // A high surrogate at the end waits for its partner in the next block.
        const auto* last = reinterpret_cast<const unsigned char*>(block.Bytes.Data.get() + got - 2);
        const unsigned hi = bigEndian ? last[0] : last[1];
        if (hi >= 0xD8 && hi <= 0xDB) {
            got -= 2;
        }
    }
    TBuffer& text = block.Text;
    text.Reserve(text.Size + 3 * (got / 2) + 3);
    text.Size +=
        Utf16ToUtf8(std::string_view(block.Bytes.Data.get(), got), bigEndian, text.Data.get() + text.Size);
    block.ReadPos += static_cast<std::int64_t>(got);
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
