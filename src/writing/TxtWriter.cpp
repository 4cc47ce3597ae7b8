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
        line += Quote + HeaderNames[i] + Quote;
        if (i + 1 < HeaderNames.size() || TrailingDelimiter) {
            line += Delimiter;
        }
    }
    line += "\r\n";
    WriteText(line);
}

void TTxtWriter::SetValue(int fieldIndex, std::string_view value) {
    if (!QuoteAll && IsNumberFieldType(TypeOfIndex(fieldIndex))) {
        FCurrentLine += value;
    } else {
        FCurrentLine += Quote;
        const bool doubleQuotes = Quote == "\"";
        for (char c : value) {
            if (c == '"' && doubleQuotes) {
                FCurrentLine += "\"\"";
            } else if (RemoveLineBreaks && c == '\r') {
                FCurrentLine += ' ';
            } else if (RemoveLineBreaks && c == '\n') {
                continue;
            } else {
                FCurrentLine += c;
            }
        }
        FCurrentLine += Quote;
    }
    const bool last = fieldIndex == static_cast<int>(HeaderNames.size()) - 1;
    if (!last || TrailingDelimiter) {
        FCurrentLine += Delimiter;
    }
}

void TTxtWriter::Write() {
    WriteText(FCurrentLine + "\r\n");
}

} // namespace kestrin
