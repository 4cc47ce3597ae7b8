#include "textsource/TxtReadParser.h"

#include "platform/TextConv.h"
#include "textsource/BlockTextReader.h"
#include "textsource/TxtReader.h"

#include <array>
#include <filesystem>
#include <system_error>

namespace kestrin {

namespace {

/// One delimiter trial: it fires when its conditions hold; all trials run, a later one that
/// fires overriding an earlier one.
struct TDelimiterTrial {
    /// The input delimiter must be this one (0: any).
    char32_t InputDelimiter;
    /// The most recent split must have given fewer than two fields.
    bool FewerThanTwoFields;
    /// The first line must contain this character (0: no condition).
    char MustContain;
    char32_t Delimiter;
};

constexpr std::array<TDelimiterTrial, 9> kDelimiterTrials = {{
    {U',', false, ',', U','},
    {U'|', false, '|', U'|'},
    {U'\t', false, '\t', U'\t'},
    {0, true, '|', U'|'},
    {0, true, '#', U'#'},
    {0, true, '\t', U'\t'},
    {0, false, ';', U';'},
    {0, true, ' ', U' '},
    {0, true, 0, U','},
}};

/// Removes one pair of `quote` around the text.
void Unquote(std::string& text, char quote) {
    if (text.size() >= 2 && text.front() == quote && text.back() == quote)
        text = text.substr(1, text.size() - 2);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// A column name as headers write them: ...ID, ...NAME, ...SUM, ...COUNT, or a date column.
bool LooksLikeColumnName(std::string field) {
    Unquote(field, '\'');
    Unquote(field, '"');
    for (char& c : field)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return EndsWith(field, "ID") || EndsWith(field, "NAME") || EndsWith(field, "SUM") ||
           EndsWith(field, "COUNT") ||
           (field.find("DATE") != std::string::npos && field.find("ISODATE(") == std::string::npos);
}

} // namespace

void TTxtReadParser::Update(const TTxtParseParams& params) {
    ApplyChange(params);
    EncodingName = params.EncodingName;
    StartRow = params.StartRow;
    Header = params.Header;
    MultiLine = params.MultiLine;
    ColumnCount = params.ColumnCount;
    Delimiter = params.Delimiter;
    Quote = params.Quote;
    Refresh();
}

void TTxtReadParser::SetAllNeeds() {
    NeedsHeader = NeedsDelimiter = NeedsQuote = NeedsColumnCount = NeedsMultiLine = true;
}

void TTxtReadParser::ApplyChange(const TTxtParseParams& params) {
    if (params.FileName != FileName) {
        FileName = params.FileName;
        SetAllNeeds();
    } else if (params.EncodingName != EncodingName) {
        EncodingName = params.EncodingName;
        SetAllNeeds();
    } else if (params.StartRow != StartRow) {
        StartRow = params.StartRow;
        SetAllNeeds();
    } else if (params.MultiLine != MultiLine) {
        MultiLine = DetectedMultiLine = params.MultiLine;
        NeedsMultiLine = false;
        NeedsColumnCount = true;
    } else if (params.Header != DetectedHeader) {
        Header = DetectedHeader = params.Header;
        NeedsHeader = false;
        NeedsColumnCount = true;
    } else if (params.ColumnCount != DetectedColumnCount) {
        ColumnCount = DetectedColumnCount = params.ColumnCount;
        NeedsColumnCount = false;
    } else if (params.Delimiter != DetectedDelimiter) {
        Delimiter = DetectedDelimiter = params.Delimiter;
        NeedsDelimiter = false;
        NeedsColumnCount = true;
    } else if (params.Quote != DetectedQuote) {
        Quote = DetectedQuote = params.Quote;
        NeedsQuote = false;
        NeedsColumnCount = true;
    }
}

void TTxtReadParser::Refresh() {
    std::error_code ec;
    if (FileName.empty() || !std::filesystem::is_regular_file(FileName, ec))
        throw EDataReaderError("Can not find file: " + FileName);
    const std::size_t skipped = StartRow > 1 ? static_cast<std::size_t>(StartRow - 1) : 0;
    std::vector<std::string> lines;
    // The lines before the start row are read past, not kept; the third only tells whether the
    // second goes on.
    ReadFirstLines(FileName, 3, lines, EncodingName, skipped);
    if (lines.empty())
        return;
    FirstLine = lines[0];
    // A second line left over from another file or start row would mislead the quote detection.
    SecondLine = lines.size() > 1 ? lines[1] : std::string();

    if (NeedsQuote)
        DetectQuote();
    if (NeedsDelimiter)
        DetectDelimiter();
    if (NeedsHeader && !(MultiLine && Header)) {
        DetectHeader();
        if (DetectedHeader && NeedsQuote && DetectedQuote == 0) {
            Header = true;
            DetectQuote();
        }
    }
    // Proposed on only: a file whose first lines show no line break in a value may have one later.
    if (NeedsMultiLine) {
        DetectMultiLine(lines);
        DetectedMultiLine = MultiLine = MultiLine || DetectedMultiLine;
    }
    if (NeedsColumnCount && !(MultiLine && ColumnCount != 0))
        DetectColumnCount();

    TTxtReader reader;
    reader.CountsLines = false;
    reader.EncodingName = EncodingName;
    reader.StartRow = StartRow;
    reader.Delimiter = Delimiter;
    reader.Quote = Quote;
    reader.MultiLine = MultiLine;
    reader.SetHasHeader(Header);
    reader.SetColumnCount(ColumnCount);
    reader.SetFileName(FileName);
    reader.Open();
    FieldNames = reader.FieldNames();
    reader.Close();
    ColumnCount = static_cast<int>(FieldNames.size());
}

void TTxtReadParser::SplitIntoFieldNames(const std::string& text, char32_t delimiter, char32_t quote) {
    TFieldList fields;
    FParser.Delimiter = delimiter;
    FParser.Quote = quote;
    FParser.Split(text, fields);
    FieldNames = fields.ToVector();
}

void TTxtReadParser::DetectQuote() {
    if (FirstLine.empty())
        return;
    const std::string& sample = Header && !SecondLine.empty() ? SecondLine : FirstLine;
    SplitIntoFieldNames(sample, Delimiter, U'"');
    if (FieldNames.empty())
        return;
    const std::string& first = FieldNames.front();
    if (!first.empty() && first.front() == '\'')
        DetectedQuote = U'\'';
    else if ((!first.empty() && first.front() == '"') || sample.find('"') != std::string::npos)
        DetectedQuote = U'"';
    else
        DetectedQuote = 0;
}

void TTxtReadParser::DetectDelimiter() {
    if (FirstLine.empty())
        return;
    for (const TDelimiterTrial& trial : kDelimiterTrials) {
        if (trial.InputDelimiter != 0 && trial.InputDelimiter != Delimiter)
            continue;
        if (trial.FewerThanTwoFields && FieldNames.size() >= 2)
            continue;
        if (trial.MustContain != 0 && FirstLine.find(trial.MustContain) == std::string::npos)
            continue;
        DetectedDelimiter = trial.Delimiter;
        SplitIntoFieldNames(FirstLine, DetectedDelimiter, Quote);
    }
}

void TTxtReadParser::DetectHeader() {
    DetectedHeader = false;
    if (FirstLine.empty())
        return;
    SplitIntoFieldNames(FirstLine, DetectedDelimiter, DetectedQuote);
    for (const std::string& field : FieldNames) {
        if (LooksLikeColumnName(field)) {
            DetectedHeader = true;
            return;
        }
    }
}

bool QuotedValueGoesOn(const std::vector<std::string>& lines, char32_t delimiter, char32_t quote) {
    if (quote == 0 || lines.empty())
        return false;
    TLineTextParser parser;
    parser.Delimiter = delimiter;
    parser.Quote = quote;
    TFieldList fields;
    // A line that ends inside a quoted value, with a line after it: the value goes on there. The
    // second line is looked at only when the first ends no value of its own in it.
    parser.Split(lines[0], fields);
    if (parser.EndedInQuote())
        return lines.size() > 1;
    if (lines.size() > 2) {
        parser.Split(lines[1], fields);
        return parser.EndedInQuote();
    }
    return false;
}

void TTxtReadParser::DetectMultiLine(const std::vector<std::string>& lines) {
    DetectedMultiLine = QuotedValueGoesOn(lines, DetectedDelimiter != 0 ? DetectedDelimiter : Delimiter,
                                          DetectedQuote != 0 ? DetectedQuote : Quote);
}

void TTxtReadParser::DetectColumnCount() {
    if (FirstLine.empty())
        return;
    SplitIntoFieldNames(FirstLine, DetectedDelimiter, DetectedQuote);
    DetectedColumnCount = static_cast<int>(FieldNames.size());
}

} // namespace kestrin
