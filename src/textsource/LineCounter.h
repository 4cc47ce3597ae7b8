#pragma once
// Counting the lines of a text file without decoding it, and the process-wide cache of those
// counts. Line ends are counted exactly as TBlockTextReader splits lines: LF, CR LF (one end) and
// a lone CR each end a line; files guessed as UTF-16 are scanned in two-byte units.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

/// Counts the lines of one file. The file is read once, sequentially, in buffers of
/// `BufferSize` bytes; a file of four buffers or more in two halves at once, the second on a
/// thread of its own. The result does not depend on the buffer size.
class TTxtFileLineCounter {
public:
    /// Default read buffer: small enough to stay in the processor cache and far below the
    /// memory budget of an import.
    static constexpr std::size_t kDefaultBufferSize = 1u << 20;

    explicit TTxtFileLineCounter(std::string fileName, std::size_t bufferSize = kDefaultBufferSize);

    /// Number of lines: every line end, plus one for a last line without a line end, except when
    /// that last line is exactly one space character. A file that cannot be opened counts 0.
    std::int64_t Count() const;

    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    std::size_t FBufferSize;
};

/// Counts the lines of `fileName` with a fresh TTxtFileLineCounter.
std::int64_t CountFileLines(const std::string& fileName);

/// Byte offset at which line `lineNo` (1-based) of the file begins, counting line ends as the
/// line reader splits lines in `encodingName` (two-byte units for "Unicode" and "Unicode Big
/// Endian", bytes otherwise; pass the reader's resolved name); 0 for `lineNo` <= 1, the file size
/// when the file has fewer lines, 0 when it cannot be opened. The offset to hand to
/// TBlockTextReader::SetStartPosition for a start row.
std::int64_t FindLineStartOffset(const std::string& fileName, std::int64_t lineNo,
                                 std::string_view encodingName);

/// Process-wide cache of line counts keyed by path; an entry is counted again when the file's
/// last-write time (or size) differs from the one stored with it. Safe to call from any thread.
class TFileLineCountCache {
public:
    /// The line count of `fileName`, counted on first use and again after the file changed.
    static std::int64_t GetLineCount(const std::string& fileName);
};

} // namespace kestrin
