#pragma once
// TBlockTextReader: the lines of one text file, decoded to UTF-8 from any of the five encodings,
// read a block at a time so that files of many gigabytes need only a few megabytes of memory.

#include "textsource/DataReader.h"
#include "textsource/ReadAhead.h"
#include "textsource/TextEncoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

/// Raised when a file cannot be opened for reading.
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The most decoded text (bytes of UTF-8) one line, and one record of the text reader, may hold.
/// It bounds the memory that a file without line breaks, or a quote that is never closed in a
/// multi-line file, can take: about this much plus a few blocks. Set at program start from
/// config.ini, [TextSource] MaxRecordSize (bytes, or with a K, M or G suffix).
struct TTextSourceLimits {
    static constexpr std::int64_t kDefaultMaxRecordSize = std::int64_t{256} << 20;
    static inline std::int64_t MaxRecordSize = kDefaultMaxRecordSize;
    /// The limit as the messages show it: "256 MiB", or a byte count when not whole MiB.
    static std::string SizeText(std::int64_t size);
};

/// A line or record longer than the record size limit. Nothing after it can be read as records,
/// so reading stops there.
class ERecordTooLong : public ESourceStopError {
public:
    using ESourceStopError::ESourceStopError;
};

/// The file became shorter while it was read (cut by another program): what followed the place it
/// now ends is gone, and the text up to there may end in the middle of a record, so reading stops
/// before the block that came up short.
class EFileShrunk : public ESourceStopError {
public:
    using ESourceStopError::ESourceStopError;
};

/// Splits a text file into lines. A line ends at LF, CR LF or a lone CR; a break at the very end
/// of the file adds no empty line. Bytes are read in blocks of `BlockSize` and decoded with the
/// decoder named by `EncodingName`; the text after the last break of a block is carried into the
/// next one, so lines crossing block boundaries (and CR LF pairs split by one) come out whole and
/// once. Block ends never fall inside a UTF-8 sequence, a UTF-16 code unit or a surrogate pair.
/// Under "UTF-8" a byte that is not part of a well-formed UTF-8 character is decoded as "Ansi"
/// (Windows-1252) by itself, everything around it staying UTF-8; once the end of the file is read,
/// where this happened is logged once per file as a warning. Files smaller than
/// the in-memory limit are copied into memory when opened, so later changes to them are not seen.
/// Once a second block is needed, the blocks after it are read and decoded on a second thread,
/// one block ahead of the lines being returned (see TReadAhead); Reset, SetStartPosition,
/// SetEncodingName, Open and the destructor stop that thread and drop what it read ahead.
class TBlockTextReader {
public:
    static constexpr std::size_t kBlockStep = 4194304;
    static constexpr std::int64_t kInMemoryLimit = 104857600;
    /// Smallest block accepted: room for any UTF-8 sequence or UTF-16 surrogate pair.
    static constexpr std::size_t kMinBlockSize = 4;

    explicit TBlockTextReader(std::size_t blockSize = kBlockStep,
                              std::int64_t inMemoryLimit = kInMemoryLimit);
    ~TBlockTextReader();
    TBlockTextReader(const TBlockTextReader&) = delete;
    TBlockTextReader& operator=(const TBlockTextReader&) = delete;

    /// Opens the file (closing any previous one), reads its byte-order mark, sets the encoding as
    /// "Auto Detect" and rewinds to `StartPosition`. Throws EFOpenError when it cannot be read.
    void Open(const std::string& fileName);

    /// "" or "Auto Detect" resolve to the byte-order mark's encoding; for a file without one, to
    /// "Unicode" or "Unicode Big Endian" when GuessEncodingFromHead says so, else "UTF-8". Any
    /// other name is kept as given (unknown names decode as "Ansi").
    void SetEncodingName(std::string_view name);

    /// Byte offset where reading starts; rewinds the reader there (as Reset).
    void SetStartPosition(std::int64_t position);

    /// Starts again from `StartPosition`: the next ReadLine returns its first line, LineNo is 0.
    void Reset();

    /// True while a line remains to be returned.
    bool HasMoreLines() const { return FPos < FBlock.Text.Size || FReadPos < FFileSize; }

    /// Makes the next line current and counts it; past the end `Line` becomes empty. Throws
    /// ERecordTooLong, before holding much more than the limit, for a line longer than
    /// MaxLineSize; the reader stays on that line.
    void ReadLine();

    /// Longest line accepted, in bytes of decoded text (TTextSourceLimits::MaxRecordSize unless
    /// set).
    std::int64_t MaxLineSize() const { return FMaxLineSize; }
    void SetMaxLineSize(std::int64_t size) { FMaxLineSize = std::max<std::int64_t>(size, 1); }
    /// Lines of the file before StartPosition, for the line numbers of messages.
    void SetLinesBeforeStart(std::int64_t lines) { FLinesBefore = lines; }
    /// Line number in the file of the current line (LineNo counted from the file's start).
    std::int64_t FileLineNo() const { return FLinesBefore + FLineNo; }

    /// The line of the last ReadLine, valid until the next ReadLine, Reset, SetStartPosition or Open.
    std::string_view Line() const { return FLine; }
    /// The line break that ended that line as the file has it: "\n", "\r\n", "\r", or empty for
    /// a last line without one.
    std::string_view LineBreak() const { return FLineBreak; }
    /// Bytes read as Windows-1252 in a UTF-8 file since Open or Reset, and the file offset of the
    /// first (-1 for none).
    std::int64_t InvalidUtf8Count() const { return FInvalidCount; }
    std::int64_t FirstInvalidUtf8Offset() const { return FFirstInvalid; }
    /// Number of ReadLine calls since Open or Reset.
    std::int64_t LineNo() const { return FLineNo; }
    const std::string& EncodingName() const { return FEncodingName; }
    const std::string& FileName() const { return FFileName; }
    /// Size in bytes at Open.
    std::int64_t FileSize() const { return FFileSize; }
    std::int64_t StartPosition() const { return FStartPosition; }
    /// The 0, 2 or 3 byte-order-mark bytes at the start of the file.
    const std::string& Bom() const { return FBom; }
    /// True when the whole file was copied into memory at Open.
    bool InMemory() const { return FInMemory; }
    std::size_t BlockSize() const { return FBlockSize; }

private:
    /// A growable byte buffer that is never zero-filled. Buffers of 2 MiB and more are mapped
    /// with the advice to use huge pages: on machines where every page fault is slow (virtual
    /// ones above all), faulting in a fresh block 4 KiB at a time costs more than reading it.
    struct TBuffer {
        /// Frees what Reserve took: the mapping of a large buffer, the heap array of a small one.
        struct TRelease {
            /// Length of the mapping; 0 (as value-initialised) for the heap.
            std::size_t Mapped;
            void operator()(char* data) const;
        };
        std::unique_ptr<char[], TRelease> Data;
        std::size_t Size = 0;
        std::size_t Capacity = 0;
        void Reserve(std::size_t capacity);
    };

    /// Decoded text with the bytes it was decoded from, and where in the file reading goes on
    /// after it.
    struct TBlock {
        TBuffer Text;
        /// Bit i is set when Text[i] is CR or LF; valid from where the read-ahead marked them
        /// (MarkBreaks), so that finding line ends costs the reading thread, not the caller.
        std::vector<std::uint64_t> Breaks;
        /// Raw bytes of a block that is decoded into Text (unused for valid UTF-8).
        TBuffer Bytes;
        /// File offset of the first byte not yet decoded.
        std::int64_t ReadPos = 0;
        /// The file's size as far as reading knows it: smaller than at Open once the file was
        /// found to end earlier.
        std::int64_t FileSize = 0;
        /// Bytes of the last decode that were not UTF-8 and were read as Windows-1252, and the
        /// file offset of the first of them (-1 for none).
        std::int64_t InvalidCount = 0;
        std::int64_t FirstInvalid = -1;
    };

    void CloseFile();
    /// Adds the invalid bytes of a block just decoded; once the file is read to its end, logs
    /// where they are (once per file and version of it).
    void NoteInvalidBytes(const TBlock& block);
    /// 1-based number of the line that holds the byte at `offset` (lines end at LF, CR LF, CR).
    std::int64_t LineNumberAt(std::int64_t offset) const;
    /// Reads up to `count` bytes; fewer only where the file ends. Safe on the reading thread:
    /// it changes nothing.
    std::size_t ReadAt(std::int64_t position, std::size_t count, char* dest) const;
    /// Makes the next block of text follow the unreturned text: read here when no read-ahead
    /// runs (starting it when more follows), else taken from the read-ahead.
    void LoadBlock();
    /// Moves the unreturned text to the front of the current block's text.
    void DropReturnedText();
    void TakeReadAheadBlock();
    void StartReadAhead();
    /// Reads and decodes the block at block.ReadPos and appends its text to block.Text. Used on
    /// both threads: it touches only the block and members that stay unchanged while the
    /// read-ahead runs.
    void DecodeBlock(TBlock& block) const;
    void DecodeUtf8Block(TBlock& block, std::size_t count) const;
    void DecodeAnsiBlock(TBlock& block, std::size_t count) const;
    void DecodeUtf16Block(TBlock& block, std::size_t count) const;
    /// Sets block.Breaks for the text from `from` to its end.
    static void MarkBreaks(TBlock& block, std::size_t from);
    /// Offset of the first CR or LF at or after `from` in the text, or the text's size.
    std::size_t NextBreak(std::size_t from) const;

    [[noreturn]] void ThrowLineTooLong() const;
    /// Raises EFileShrunk when a read of `count` bytes at `block.ReadPos` got only `got`.
    void CheckWholeRead(const TBlock& block, std::size_t count, std::size_t got) const;

    std::size_t FBlockSize;
    std::int64_t FInMemoryLimit;
    std::int64_t FMaxLineSize = TTextSourceLimits::MaxRecordSize;
    std::int64_t FLinesBefore = 0;
    std::string FFileName;
    std::string FEncodingName;
    TTextDecoder FDecoder = TTextDecoder::Utf8;
    std::string FBom;
    /// GuessEncodingFromHead of the file's first bytes: "UTF-8" or one of the UTF-16 names.
    std::string FGuessedEncoding;
    int FFd = -1;
    bool FInMemory = false;
    /// The whole file when it is smaller than the in-memory limit.
    TBuffer FMemory;
    std::int64_t FFileSize = 0;
    std::int64_t FStartPosition = 0;
    /// File offset of the first byte not yet decoded.
    std::int64_t FReadPos = 0;
    /// The text: the unreturned rest of earlier blocks followed by the current block.
    TBlock FBlock;
    /// Room kept in front of a block decoded ahead, where the unreturned rest of the previous
    /// block is copied; a longer rest takes the new text appended after it instead.
    std::size_t FCarryRoom;
    /// Where FBlock.Breaks becomes valid: from here on NextBreak reads the bits, before it
    /// it searches the text. SIZE_MAX when the block was read on this thread.
    std::size_t FMarkedFrom = SIZE_MAX;
    /// Start of the next line in FBlock.Text.
    std::size_t FPos = 0;
    /// Where the search for the next line break resumes; text before it holds no break.
    std::size_t FScan = 0;
    /// No block decoded yet since Open or Reset; read from offset 0 it starts after the
    /// byte-order mark.
    bool FFirstBlock = true;
    std::string_view FLine;
    std::string_view FLineBreak;
    std::int64_t FLineNo = 0;
    std::int64_t FInvalidCount = 0;
    std::int64_t FFirstInvalid = -1;
    /// Size and modification time at Open: a changed file is reported again.
    std::string FFileStamp;
    /// Declared last: its thread uses the members above and stops before they go.
    TReadAhead<TBlock> FReadAhead;
};

/// Clears `target` and fills it with up to `count` lines of the file read from its start under
/// `encodingName`, each without trailing blanks and control characters. The first `skip` lines
/// are passed over without being kept.
void ReadFirstLines(const std::string& fileName, std::size_t count, std::vector<std::string>& target,
                    std::string_view encodingName, std::size_t skip = 0);

} // namespace kestrin
