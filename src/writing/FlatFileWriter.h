#pragma once
// A file sink that writes text in an output encoding: the byte-order mark, the encoding of every
// text, and a backup of a file that already exists.

#include "writing/FileWriter.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrin {

/// A file that cannot be created, written or closed; the message names the file.
class EFileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Output encoding names besides those of the text sources.
inline constexpr std::string_view kEncodingUtf8Bom = "UTF-8 + BOM";

/// The byte-order mark written at the start of a file in the encoding `name`.
std::string OutputBom(std::string_view name);
/// UTF-8 text encoded for a file in the encoding `name`: "UTF-8 + BOM" and any other name
/// containing "UTF-8" as UTF-8, "ANSI" (any letter case) as Windows-1252, "Unicode Big Endian" as
/// UTF-16 big-endian, any other name (also empty) as UTF-16 little-endian.
std::string EncodeOutputText(std::string_view text, std::string_view name);

/// A file sink writing encoded text to one file, open from `BeforeWork` to `AfterWork`.
class TFlatFileWriter : public TFileWriter {
public:
    ~TFlatFileWriter() override;
    void AfterWork() override { CloseFile(); }

    /// Encodes the text and appends it to the open file.
    void WriteText(std::string_view text);
    bool IsOpen() const { return FFd >= 0; }

protected:
    /// Creates the folders, moves an existing file to name + ".bak", creates the file anew and
    /// writes the byte-order mark. Throws EFileWriteError; an existing file is never truncated
    /// unless its backup is in place.
    void OpenFile();
    /// Flushes the file to disk and closes it; throws EFileWriteError when that fails.
    void CloseFile();

private:
    void WriteBytes(std::string_view bytes);

    int FFd = -1;
};

} // namespace kestrin
