#pragma once
// Proposes delimiter, quote character, header flag, multi-line records and column count from the
// first lines of a text file, for the parse-options page that shows the proposals and lets the user
// override them.

#include "textsource/FieldList.h"
#include "textsource/LineTextParser.h"
#include "textsource/ReadParser.h"

#include <string>
#include <vector>

namespace kestrin {

/// True when the first of `lines` (consecutive lines of a file, at most three) ends inside a quoted
/// value and a line follows, or else the second does and a third follows: records then span lines.
bool QuotedValueGoesOn(const std::vector<std::string>& lines, char32_t delimiter, char32_t quote);

/// The parse-options page's current values.
struct TTxtParseParams {
    std::string FileName;
    std::string EncodingName;
    int StartRow = 1;
    bool MultiLine = false;
    bool Header = false;
    char32_t Delimiter = U',';
    /// U+0000 for none.
    char32_t Quote = 0;
    int ColumnCount = 0;
};

/// Detection runs on every Update for each value the user has not set yet (the Needs flags):
/// choosing a file, an encoding or a start row switches all detections on; setting a value
/// switches its own detection off.
///
/// Phases of Update: apply the first change, copy the inputs, refresh (read the first lines, then
/// detect quote, delimiter, header and column count, then read the column names through a text
/// reader).
class TTxtReadParser : public TReadParser {
public:
    TTxtReadParser() = default;

    void Update(const TTxtParseParams& params);

    // Inputs last received.
    std::string FileName;
    std::string EncodingName;
    int StartRow = 0;
    bool MultiLine = false;
    bool Header = false;
    char32_t Delimiter = 0;
    char32_t Quote = 0;
    int ColumnCount = 0;

    // Results shown to the user.
    bool DetectedHeader = false;
    char32_t DetectedDelimiter = 0;
    char32_t DetectedQuote = 0;
    /// Shown only when above 0.
    int DetectedColumnCount = 0;
    /// A quoted value of the first lines goes on in the next line: records span lines.
    bool DetectedMultiLine = false;

    /// The line at StartRow and the one after it.
    std::string FirstLine;
    std::string SecondLine;

    // Which detections still run on refresh.
    bool NeedsHeader = false;
    bool NeedsDelimiter = false;
    bool NeedsQuote = false;
    bool NeedsColumnCount = false;
    bool NeedsMultiLine = false;

    /// The column names after a refresh; the detections also split their samples into it.
    std::vector<std::string> FieldNames;

private:
    void ApplyChange(const TTxtParseParams& params);
    void Refresh();
    void DetectQuote();
    void DetectDelimiter();
    void DetectHeader();
    void DetectColumnCount();
    /// `lines` are the lines from StartRow on (at most three).
    void DetectMultiLine(const std::vector<std::string>& lines);
    /// Splits `text` into FieldNames.
    void SplitIntoFieldNames(const std::string& text, char32_t delimiter, char32_t quote);
    void SetAllNeeds();

    TLineTextParser FParser;
};

} // namespace kestrin
