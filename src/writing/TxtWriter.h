#pragma once
// Delimited text lines: each value between quotes (inner quotes doubled), separated by the
// delimiter, one record per line ending in CR LF, optionally preceded by a header line.

#include "writing/FlatFileWriter.h"

#include <string>

namespace kestrin {

/// A flat file of delimited, quoted text records.
class TTxtWriter : public TFlatFileWriter {
public:
    void BeforeWork() override;
    void NewRecord() override { FCurrentLine.clear(); }
    void SetValue(int fieldIndex, std::string_view value) override;
    void Write() override;

    std::string Delimiter = ",";
    /// Empty for no quoting; a double quote doubles the double quotes inside values.
    std::string Quote = "\"";
    bool WriteHeader = false;
    /// A delimiter after the last value of a line too.
    bool TrailingDelimiter = false;
    /// Quote every value; when false, values of number columns are written bare.
    bool QuoteAll = true;
    /// Line breaks inside values: CR becomes a blank, LF is dropped.
    bool RemoveLineBreaks = true;

private:
    void AppendQuoted(std::string& line, std::string_view value) const;

    std::string FCurrentLine;
};

} // namespace kestrin
