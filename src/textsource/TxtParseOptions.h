#pragma once
// The session options of a delimited text source: how its file is parsed, and which file a
// single-file import reads.

#include "session/DataConvertModel.h"

#include <string>

namespace kestrin {

class TTxtReader;

/// Parse settings of a text source, saved with the session and applied to its reader before a run.
class TTxtParseOptions : public TDataConvertModel {
public:
    std::string FileName;
    std::string EncodingName;
    /// 1-based line at which reading starts.
    int StartRow = 1;
    /// U+0000 for none.
    char32_t Delimiter = 0;
    /// U+0000 for none.
    char32_t Quote = 0;
    bool HasHeader = false;
    bool MultiLine = false;
    /// The session file says nothing about multi-line records: the reader then reads them when
    /// the file's first lines hold a quoted value that goes on in the next line.
    bool MultiLineUnset = false;
    /// Width records are padded to; 0 = not set.
    int ColumnCount = 0;

    TTxtParseOptions();

    /// Writes every key except the file name, which the source options write.
    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    /// Reads the keys, falling back to the older key names where the newer one holds its default.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    /// Compares every setting except the file name.
    bool SameAs(const TDataConvertModel& other) const override;
    void Describe(std::string& text) const override;

    /// Configures the reader; setting its file checks the file and counts its lines.
    void ApplyTo(TTxtReader& reader) const;
};

/// The chosen file of a single-file import.
class TTxtFileChoiceOptions : public TDataConvertModel {
public:
    std::string FileName;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    /// "SourceFile", or "DataFile" when that is empty.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    void Describe(std::string& text) const override;
};

} // namespace kestrin
