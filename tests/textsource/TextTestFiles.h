#pragma once
// Helpers for the text-source tests: writing a UTF-8 text in each encoding, and reading a file
// back through TBlockTextReader as a list of lines.

#include "textsource/BlockTextReader.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrin::test {

/// `text` (UTF-8) encoded as `encodingName` ("Ansi", "UTF-8", "Unicode", "Unicode Big Endian"),
/// preceded by the encoding's byte-order mark when `withBom`.
std::string EncodeText(std::string_view text, std::string_view encodingName, bool withBom);

/// Every line of the file read under `encodingName`; also checks that the reader counted them.
std::vector<std::string> ReadAllLines(const std::string& path, std::string_view encodingName = {},
                                      std::size_t blockSize = TBlockTextReader::kBlockStep,
                                      std::int64_t inMemoryLimit = TBlockTextReader::kInMemoryLimit);

/// The lines of a text split at LF, CR LF and lone CR, read in one piece: the expected result.
std::vector<std::string> SplitLines(std::string_view text);

} // namespace kestrin::test
