/*
 * Writes delimited text records: BeforeWork opens the file and may write a header, NewRecord
 * clears the line, SetValue appends each value and delimiter, and Write ends it with CR LF.
 */
#include "writing/TxtWriter.h"

#include "writing/SqlCreator.h"

namespace kestrin {

void TTxtWriter::BeforeWork() {
    OpenFile();
    if (!WriteHeader) {
        return;
    }
    std::string line;
    for (std::size_t i = 0; i < HeaderNames.size(); ++i) {
        // Names are quoted and escaped as values are: a name may hold the quote or a line break.
        AppendQuoted(line, HeaderNames[i]);
        if (i + 1 < HeaderNames.size() || TrailingDelimiter) {
            line += Delimiter;
        }
    }
    line += "\r\n";
    WriteText(line);
}

void TTxtWriter::AppendQuoted(std::string& line, std::string_view value) const {
    line += Quote;
    // Inner quotes are doubled only when Quote is a double quote; with any other Quote, characters
    // are copied as they are.
    const bool doubleQuotes = Quote == "\"";
    for (char c : value) {
        if (c == '"' && doubleQuotes) {
            line += "\"\"";
        } else if (RemoveLineBreaks && c == '\r') {
            line += ' ';
        } else if (RemoveLineBreaks && c == '\n') {
            continue;
        } else {
            line += c;
        }
    }
    line += Quote;
}

void TTxtWriter::SetValue(int fieldIndex, std::string_view value) {
    if (!QuoteAll && IsNumberFieldType(TypeOfIndex(fieldIndex))) {
        FCurrentLine += value;
    } else {
        AppendQuoted(FCurrentLine, value);
    }
    // The last value is recognised by the header name count, so the delimiter is left off only at
    // index HeaderNames.size() - 1.
    const bool last = fieldIndex == static_cast<int>(HeaderNames.size()) - 1;
    if (!last || TrailingDelimiter) {
        FCurrentLine += Delimiter;
    }
}

void TTxtWriter::Write() {
    WriteText(FCurrentLine + "\r\n");
}

} // namespace kestrin
