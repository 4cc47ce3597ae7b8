/*
 * Saves, loads, compares and describes the parse options of a delimited text source and the file
 * choice of a single-file import, using a section of the session ini file. Loading reads each
 * newer key and falls back to the older key name when the newer one gives its default; saving
 * writes only the newer names. ApplyTo copies the options into a text reader. When the session
 * never set multi-line records and a quote is set, it reads the file's first lines to propose
 * multi-line itself.
 */
#include "textsource/TxtParseOptions.h"

#include "app/MyIniFile.h"
#include "platform/IniFile.h"
#include "textsource/BlockTextReader.h"
#include "textsource/LineTextParser.h"
#include "textsource/TextEncoding.h"
#include "textsource/TxtReadParser.h"
#include "textsource/TxtReader.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace kestrin {

namespace {

// Saturates rather than wraps, so an out-of-range stored value such as 5000000000 becomes INT_MAX.
int ClampInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

/// "SourceFile", or the older "DataFile" when it is empty.
std::string ReadSourceFile(const TIniFile& ini, const std::string& section) {
    std::string file = ini.ReadString(section, "SourceFile", "");
    return file.empty() ? ini.ReadString(section, "DataFile", "") : file;
}

} // namespace

TTxtParseOptions::TTxtParseOptions() : EncodingName(kEncodingAutoDetect) {}

void TTxtParseOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TIniFile ini(fileName);
    ini.WriteString(section, "SourceEncodingName", EncodingName);
    ini.WriteInteger(section, "TxtStartRow", StartRow);
    ini.WriteString(section, "SourceDelimiter", DelimiterToName(Delimiter));
    ini.WriteString(section, "SourceQuotedBy", QuoteToName(Quote));
    // True is stored as -1; loading treats any nonzero value as true.
    ini.WriteInteger(section, "SourceHeader", HasHeader ? -1 : 0);
    ini.WriteInteger(section, "SourceMultiLine", MultiLine ? -1 : 0);
    ini.WriteInteger(section, "SourceColumnCount", ColumnCount);
}

void TTxtParseOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    FileName = ReadSourceFile(ini, section);

    // "Auto Detect" is also the default, so an explicitly saved "Auto Detect" still falls back to
    // the older "EncodingName" key.
    EncodingName = ini.ReadString(section, "SourceEncodingName", kEncodingAutoDetect);
    if (EncodingName == kEncodingAutoDetect) {
        EncodingName = ini.ReadString(section, "EncodingName", kEncodingAutoDetect);
    }
    StartRow = ClampInt(ini.ReadInteger(section, "TxtStartRow", 1));

    std::string delimiter = ini.ReadString(section, "SourceDelimiter", "");
    if (delimiter.empty()) {
        delimiter = ini.ReadString(section, "Delimiter", "");
    }
    Delimiter = DelimiterFromName(delimiter);

    std::string quote = ini.ReadString(section, "SourceQuotedBy", "");
    if (quote.empty()) {
        quote = ini.ReadString(section, "QuotedBy", "");
    }
    Quote = QuoteFromName(quote);

    // The older key is read whenever the newer one gives false, so a saved 0 cannot override an
    // older nonzero "Header".
    HasHeader = ini.ReadInteger(section, "SourceHeader", 0) != 0;
    if (!HasHeader) {
        HasHeader = ini.ReadInteger(section, "Header", 0) != 0;
    }
    MultiLine = ini.ReadInteger(section, "SourceMultiLine", 0) != 0;
    if (!MultiLine) {
        MultiLine = ini.ReadInteger(section, "MultiLine", 0) != 0;
    }
    // A key that is present but holds 0 still counts as set; only the absence of both keys leaves
    // the proposal to ApplyTo.
    MultiLineUnset = !ini.ValueExists(section, "SourceMultiLine") && !ini.ValueExists(section, "MultiLine");
    ColumnCount = ClampInt(ini.ReadInteger(section, "SourceColumnCount", 0));
    // 0 means "not set", so only then is the older "ColumnCount" key read.
    if (ColumnCount == 0) {
        ColumnCount = ClampInt(ini.ReadInteger(section, "ColumnCount", 0));
    }
}

// Neither FileName nor MultiLineUnset takes part in the comparison.
bool TTxtParseOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TTxtParseOptions>(other);
    return EncodingName == o.EncodingName && StartRow == o.StartRow && Delimiter == o.Delimiter &&
           Quote == o.Quote && HasHeader == o.HasHeader && MultiLine == o.MultiLine &&
           ColumnCount == o.ColumnCount;
}

void TTxtParseOptions::Describe(std::string& text) const {
    TDataConvertModel::Describe(text);
    text += "\r\nFileName: " + FileName + ", EncodingName: " + EncodingName +
            ", StartRow: " + std::to_string(StartRow) + ", Delimiter: " + DelimiterToName(Delimiter) +
            ", Quote: " + QuoteToName(Quote) + ", HasHeader: " + (HasHeader ? "True" : "False") +
            ", MultiLine: " + (MultiLine ? "True" : "False") +
            ", ColumnCount: " + std::to_string(ColumnCount);
}

void TTxtParseOptions::ApplyTo(TTxtReader& reader) const {
    reader.SetFileName(FileName);
    reader.EncodingName = EncodingName;
    reader.StartRow = StartRow;
    reader.MultiLine = MultiLine;
    // The proposal runs only if neither multi-line key was saved, the saved value is off, and a
    // quote character exists, because without a quote a value cannot span lines.
    if (!MultiLine && MultiLineUnset && Quote != 0) {
        // As the parse-options page proposes it for a new session.
        std::vector<std::string> lines;
        // Lines before StartRow are skipped, so StartRow 3 skips 2 lines, while StartRow 0 or 1
        // skips none. Three lines are enough for QuotedValueGoesOn to test both the first and the
        // second line.
        ReadFirstLines(FileName, 3, lines, EncodingName,
                       StartRow > 1 ? static_cast<std::size_t>(StartRow - 1) : 0);
        reader.MultiLine = QuotedValueGoesOn(lines, Delimiter, Quote);
    }
    reader.Delimiter = Delimiter;
    reader.Quote = Quote;
    reader.SetHasHeader(HasHeader);
    reader.SetColumnCount(ColumnCount);
}

void TTxtFileChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TIniFile(fileName).WriteString(section, "SourceFile", FileName);
}

void TTxtFileChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    // The ini object is a temporary that lives only for this read.
    FileName = ReadSourceFile(TMyIniFile(ExpandFileName(fileName)), section);
}

bool TTxtFileChoiceOptions::SameAs(const TDataConvertModel& other) const {
    return FileName == SameClass<TTxtFileChoiceOptions>(other).FileName;
}

void TTxtFileChoiceOptions::Describe(std::string& text) const {
    TDataConvertModel::Describe(text);
    text += "\r\nFileName: " + FileName;
}

} // namespace kestrin
