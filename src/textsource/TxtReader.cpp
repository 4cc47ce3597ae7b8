#include "textsource/TxtReader.h"

#include "app/Log.h"
#include "platform/TextConv.h"
#include "textsource/LineCounter.h"

#include <algorithm>

namespace kestrin {

namespace {

/// The format name of the time stamps that web-server logs write in brackets.
constexpr std::string_view kLogTimeStampFormat = "dd/mon/yyyy:hh24:mi:ss TZR";

/// True for a line of nothing but characters up to U+0020 (the empty line included).
bool IsBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

/// True when `text` holds nothing that ends an unquoted field: no `delimiter`.
bool ContinuesField(std::string_view text, char32_t delimiter) {
    return delimiter == 0 || text.find(QuoteToName(delimiter)) == std::string_view::npos;
}

/// Whether text added to a quoted field that has not ended yet ends it: true at a quote character
/// that is not doubled (a quote at the very end of the text ends the field too).
bool EndsQuotedField(std::string_view added, std::string_view quote) {
    for (std::size_t pos = added.find(quote); pos != std::string_view::npos;
         pos = added.find(quote, pos + 2 * quote.size())) {
        if (added.substr(pos + quote.size(), quote.size()) != quote)
            return true;
    }
    return false;
}

/// Drops trailing names that are empty after trimming.
void TrimTrailingEmptyNames(std::vector<std::string>& names) {
    while (!names.empty() && TrimView(names.back()).empty())
        names.pop_back();
}

} // namespace

TTxtReader::TTxtReader() = default;
TTxtReader::~TTxtReader() = default;

void TTxtReader::Open() {
    if (CountsLines)
        LogFileInformation();
    FLineReader.reset();
    auto lines = std::make_unique<TBlockTextReader>();
    lines->Open(FFileName);
    lines->SetEncodingName(EncodingName);
    FStartOffset = StartRow <= 1 ? 0 : FindLineStartOffset(FFileName, StartRow, lines->EncodingName());
    lines->SetStartPosition(FStartOffset);
    lines->SetLinesBeforeStart(StartRow <= 1 ? 0 : StartRow - 1);
    FLineReader = std::move(lines);

    FRecordCount = 0;
    FEndOfData = false;
    FFieldNames.clear();
    FBracketChars.clear();
    Next();
    // Trailing empty cells of a header row name no columns; without a header the first record's
    // values stand as names, and an empty last value is still a column of the file.
    if (FHasHeader) {
        TrimTrailingEmptyNames(FFieldNames);
    } else {
        // The values the record has, not the empty ones that filled it up to ColumnCount.
        FFieldNames = FDataList.ToVector();
        FFieldNames.resize(std::min(FFieldNames.size(), FReadFieldCount));
    }
    if (FColumnCount == 0 || FColumnCount == 1)
        FColumnCount = static_cast<int>(FFieldNames.size());
}

void TTxtReader::Close() {
    // The fields are views of the line reader's text.
    FDataList.Clear();
    FLineReader.reset();
    FColumnCount = 0;
}

std::int64_t TTxtReader::GotoIndex(std::int64_t index) {
    if (!FLineReader)
        throw EDataReaderError("Read Data, the file is not open: " + FFileName);
    FLineReader->Reset();
    FRecordCount = 0;
    FEndOfData = false;
    FBracketChars.clear();
    FDataList.Clear();
    index = std::max<std::int64_t>(index, 1);
    while (RecNo() < index) {
        if (FEndOfData) {
            // Every further Next would only count one more record past the end.
            FRecordCount += index - RecNo();
            break;
        }
        Next();
    }
    // The header was read again; its trailing empty cells are no columns, as after Open.
    if (FHasHeader)
        TrimTrailingEmptyNames(FFieldNames);
    return RecNo();
}

std::string TTxtReader::PositionText() const {
    return " Line " + std::to_string(FRecordCount);
}

std::int64_t TTxtReader::RowCount() {
    return FLineCount - std::max(StartRow, 1) - (FHasHeader ? 1 : 0) + 1;
}

std::string_view TTxtReader::ValueBeyondRecord(int index) {
    if (index < 0 || index >= FColumnCount) {
        Global().Error("Out of index, TTxtReader.ColumnValueNoFileName, ColumnCount: " +
                       std::to_string(FColumnCount) + ", column: " + std::to_string(index));
        throw EDataReaderError("Read Data, Out of index: " + std::to_string(index));
    }
    Global().Debug("DataList.Count: " + std::to_string(FDataList.Count()) +
                   ", ColumnCount: " + std::to_string(FColumnCount) + ", column: " + std::to_string(index));
    return {};
}

void TTxtReader::Next() {
    try {
        ReadRecord();
    } catch (const ERecordTooLong&) {
        // Nothing after an over-long record can be told apart into records.
        FEndOfData = true;
        throw;
    }
}

void TTxtReader::ReadRecord() {
    TBlockTextReader* lines = FLineReader.get();
    if (lines == nullptr || !lines->HasMoreLines()) {
        FEndOfData = true;
        ++FRecordCount;
        return;
    }
    FDataList.Clear();
    FParser.Delimiter = Delimiter;
    FParser.Quote = Quote;
    if (FQuoteTextOf != Quote) {
        FQuoteText = QuoteToName(Quote);
        FQuoteTextOf = Quote;
    }
    const std::string& quoteText = FQuoteText;
    // A record that has begun and continues on the next line; its text is in FRecordText.
    bool open = false;
    // The open record's text ends inside a quoted value (its opening quote at tailStart): the next
    // line continues that value, joined with the line break the file has there, blank or not.
    bool inQuote = false;
    // The line break after the last line of the open record.
    std::string_view lastBreak;
    // For an open record that was split: where its last field begins in the text and how many
    // fields precede it. Only the text from there on is split again for the next line.
    bool tailKnown = false;
    // The last field is unquoted and nothing after its start ends it: a further line that holds
    // nothing ending it only lengthens it.
    bool tailRunsToEnd = false;
    std::size_t tailStart = 0;
    std::size_t fieldsBeforeTail = 0;
    // Bracket detection on the first record (see DetectBracketQuoting).
    bool bracketsSettled = false;
    std::size_t bracketOpen = std::string_view::npos;
    std::size_t bracketFrom = 0;
    // Line number of the open record's first line.
    std::int64_t firstLine = 0;
    while (lines->HasMoreLines()) {
        // Read on every line: capturing the header changes it.
        const std::size_t width = FColumnCount > 0 ? static_cast<std::size_t>(FColumnCount) : 0;
        lines->ReadLine();
        const std::string_view line = lines->Line();
        if (IsBlankLine(line) && !(open && inQuote)) {
            if (lines->HasMoreLines())
                continue;
            if (open) {
                // The end of the file closes a record that waited for more lines. Its fields are
                // split again from the kept text: views of the earlier lines are gone.
                FParser.Split(FRecordText, FDataList);
                FReadFieldCount = FDataList.Count();
                FDataList.PadTo(width);
                CompleteRecord();
                return;
            }
            FEndOfData = true;
            ++FRecordCount;
            return;
        }

        bool buffered = open;
        // Where the text this line added begins, its line break included.
        std::size_t added = 0;
        if (open) {
            added = FRecordText.size();
            const std::size_t need = added + 2 + line.size();
            const auto limit = static_cast<std::size_t>(lines->MaxLineSize());
            if (need > limit)
                ThrowRecordTooLong(firstLine, lines->MaxLineSize());
            // Grown by doubling, but never past the limit.
            if (need > FRecordText.capacity())
                FRecordText.reserve(std::min(std::max(need, 2 * FRecordText.capacity()), limit));
            // A quoted value keeps the file's own line breaks; a short record's lines are joined
            // with CR LF.
            FRecordText.append(inQuote ? lastBreak : std::string_view("\r\n"));
            FRecordText.append(line);
        } else {
            inQuote = tailKnown = tailRunsToEnd = false;
            firstLine = lines->FileLineNo();
        }
        lastBreak = lines->LineBreak();
        std::string_view text = open ? std::string_view(FRecordText) : line;
        if (FRecordCount == 0 && FBracketChars.empty() && !bracketsSettled)
            bracketsSettled = DetectBracketQuoting(text, bracketOpen, bracketFrom);
        const bool brackets = !FBracketChars.empty() && Quote != 0;
        if (brackets) {
            if (!buffered) {
                FRecordText.assign(line);
                buffered = true;
            }
            ReplaceBrackets();
            text = FRecordText;
        }

        bool closed = true;
        if (!MultiLine) {
            FParser.Split(text, FDataList);
            FReadFieldCount = FDataList.Count();
            FDataList.PadTo(width);
        } else if (open && inQuote && !brackets && lines->HasMoreLines() &&
                   !EndsQuotedField(text.substr(added), quoteText)) {
            // The quoted value goes on: the record is split once it has ended.
            closed = false;
        } else if (open && tailKnown && tailRunsToEnd && !brackets && lines->HasMoreLines() &&
                   ContinuesField(line, Delimiter)) {
            // The line only lengthens the last field of a record that is still short.
            closed = false;
        } else {
            // Replaced brackets may change the text before the tail: then the whole is split.
            const bool fromTail = open && tailKnown && !brackets;
            const std::size_t from = fromTail ? tailStart : 0;
            FParser.Split(text.substr(from), FDataList);
            inQuote = Quote != 0 && FParser.EndedInQuote();
            const std::size_t count = (fromTail ? fieldsBeforeTail : 0) + FDataList.Count();
            closed = (!inQuote && count >= width) || !lines->HasMoreLines();
            if (closed) {
                if (fromTail)
                    FParser.Split(text, FDataList);
                FReadFieldCount = FDataList.Count();
                FDataList.PadTo(width);
            } else if (FDataList.Count() > 0) {
                tailKnown = true;
                tailStart = from + FParser.LastFieldStart();
                fieldsBeforeTail = count - 1;
                const std::string_view tail = text.substr(std::min(tailStart, text.size()));
                tailRunsToEnd = !inQuote && !tail.empty() && !(Quote != 0 && tail.starts_with(quoteText)) &&
                                ContinuesField(tail, Delimiter);
            } else {
                tailKnown = false;
            }
        }
        if (!closed) {
            if (!buffered)
                FRecordText.assign(line);
            open = true;
            continue;
        }
        open = false;
        if (CompleteRecord())
            return;
    }
}

void TTxtReader::ThrowRecordTooLong(std::int64_t firstLine, std::int64_t limit) const {
    throw ERecordTooLong(
        "The record that begins at line " + std::to_string(firstLine) + " of \"" + FFileName +
        "\" is longer than " + TTextSourceLimits::SizeText(limit) +
        ", the most one record may hold (config.ini [TextSource] MaxRecordSize): " +
        (MultiLine && Quote != 0 ? "a quote that is never closed may have joined the lines after it. " : "") +
        "Reading stops there.");
}

bool TTxtReader::CompleteRecord() {
    ++FRecordCount;
    if (!FHasHeader || FRecordCount != 1)
        return true;
    FFieldNames = FDataList.ToVector();
    FColumnCount = static_cast<int>(FFieldNames.size());
    FDataList.Clear();
    if (!FLineReader->HasMoreLines()) {
        FEndOfData = true;
        return true;
    }
    return false;
}

bool TTxtReader::DetectBracketQuoting(std::string_view text, std::size_t& open, std::size_t& from) {
    if (open == std::string_view::npos) {
        open = text.find('[', from);
        if (open == std::string_view::npos) {
            from = text.size();
            return false;
        }
        from = open + 1;
    }
    const std::size_t close = text.find(']', from);
    if (close == std::string_view::npos) {
        from = text.size();
        return false;
    }
    if (close != open + 1 &&
        FDateFormatDetector.Detect(text.substr(open + 1, close - open - 1)) == kLogTimeStampFormat)
        FBracketChars = "[]";
    return true;
}

std::size_t TTxtReader::ReplaceBrackets() {
    const std::string quote = QuoteToName(Quote);
    std::size_t added = 0;
    for (char bracket : FBracketChars) {
        const std::size_t pos = FRecordText.find(bracket);
        if (pos != std::string::npos) {
            FRecordText.replace(pos, 1, quote);
            if (static_cast<char32_t>(bracket) != Quote)
                ++added;
        }
    }
    return added;
}

} // namespace kestrin
