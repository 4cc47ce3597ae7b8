#pragma once
// Turns date format names into database formats and date texts into the value texts the database
// reads with those formats; detects the format of a sample column.
//
// Two vocabularies meet here: a format name is one of the detector's names ("yyyy-mm-dd
// hh24:mi:ss", "Excel Date"); a database format is what ToDBFormat makes of a name. Column formats
// are database formats, "auto detect", "detect per record" or a text the user typed.

#include "pgaccess/RttiUtil.h"
#include "platform/Regional.h"
#include "values/DateFormatDetector.h"
#include "values/DateLocaleTranslator.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrin {

class TPcreRegex;

/// Sample records, each a list of value texts; columns are 0-based.
using TSampleRows = std::vector<std::vector<std::string>>;

/// The column format under which every value is detected on its own.
inline constexpr std::string_view DetectPerRecordFormat = "detect per record";
/// The first entry of the format list, standing for detection from a sample.
inline constexpr std::string_view AutoDetectFormat = "Auto Detect";

/// A calendar date and clock time as ParseDate reads it; the parts are not checked against each
/// other (a 31 February passes).
struct TDateTimeParts {
    int Year = 1900;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;

    bool operator==(const TDateTimeParts&) const = default;
};

/// The database-neutral date parser: the token expressions, the maps between format names,
/// expressions and database formats, value normalisation and column detection. A database's
/// parser derives from it and fills the dialect slots (NormalizeForDB, ToDBFormat, ToDBParamFormat).
///
/// Maps are built in this order: TokenMap and FormatRegexMap at construction, DBFormatMap and
/// FormatList on first use, so that the derived class's ToDBFormat is the one applied.
///
/// Phases by file: DateFormatParser.cpp (maps, NormalizeValue, caches, column detection),
/// DateFormatParserParse.cpp (spreadsheet serial numbers, ParseDate).
class TDateFormatParser : public TObject {
public:
    /// Reads the regional settings (AM/PM designators, short month names, decimal and time
    /// separators) of the environment's locale.
    TDateFormatParser();
    explicit TDateFormatParser(const TRegionalSettings& regional);
    ~TDateFormatParser() override;
    TDateFormatParser(const TDateFormatParser&) = delete;
    TDateFormatParser& operator=(const TDateFormatParser&) = delete;

protected:
    // Slots 1 and 2: hooks that neither this class nor the PostgreSQL parser fills.
    /// Called once the database format map and the format list have been built.
    virtual void AfterMapsBuilt() {}
    /// Reserved for dialects with formats of their own.
    virtual void AddSpecialFormats() {}
    /// Slot 3: the dialect's clean-up of the current value under the resolved format name.
    virtual void NormalizeForDB() {}
    /// Whether NormalizeForDB may change a value of the resolved format name `name`; a dialect
    /// that cleans values says for which names.
    virtual bool NormalizesForDB(std::string_view) const { return false; }

public:
    /// Slot 4: the database format of a format name. Here the name itself.
    virtual std::string ToDBFormat(std::string_view name) const;
    /// Slot 5: the database format of a value's detected format, or DefaultDBFormat when the value
    /// cannot be detected.
    virtual std::string DetectDBFormat(std::string_view value);
    /// Slot 6: the template handed to the database's string-to-date function for a column format.
    /// Here the format itself.
    virtual std::string ToDBParamFormat(std::string_view format) const;

    /// The value text to send for `value` in column format `format` (a database format, a format
    /// name, "detect per record" or free text). Empty stays empty. Throws std::invalid_argument for
    /// a value its format cannot hold at all (a spreadsheet format's text that is no serial number of
    /// the years 1 to 9999, an ISODate format's text without its ISODate("...") wrapper), which
    /// would otherwise be read as some other date.
    std::string NormalizeValue(std::string_view value, std::string_view format);
    /// True when NormalizeValue gives every value of column format `format` back as it is, so
    /// that a caller may skip it: a format that is neither "detect per record" nor a spreadsheet
    /// format and whose values the dialect's NormalizeForDB leaves alone.
    bool KeepsValues(std::string_view format);
    /// The format name of a value, or "Cannot Detect". Empties the translation caches first.
    std::string Detect(std::string_view value);
    /// The database format of "yyyy-mm-dd hh24:mi:ss".
    std::string DefaultDBFormat() const;
    /// The format name of the last non-empty sample value of a column, or "CANNOT DETECT" when the
    /// first record has no such column.
    std::string ColumnFormat(const TSampleRows& rows, std::size_t column);
    /// The database format of a sample column ("N/A" and values no format fits skipped): the one
    /// format of its values; when they differ, the most complete format every value fits, else
    /// "detect per record". DefaultDBFormat for columns that cannot be detected.
    std::string ColumnDBFormat(const TSampleRows& rows, std::size_t column);
    /// Empties the lists of formats already found to need AM/PM or month translation.
    void ClearCaches();
    /// The parts of a date text in a format name, for loaders that take date-time values rather
    /// than text. A text the name's expression does not match gives 1 January 1900.
    TDateTimeParts ParseDate(std::string_view value, std::string_view formatName);

    /// "Auto Detect" followed by the database formats in table order.
    const std::vector<std::string>& FormatList();
    /// Expression -> token name ("YEAR_4_REG", ...), the parts ParseDate reads.
    const std::unordered_map<std::string, std::string>& TokenMap() const { return FTokenMap; }
    /// Format names and their expressions, in the detector's order.
    const std::vector<TDateFormatEntry>& FormatRegexMap() const { return FFormatRegexes; }
    /// Database format -> format name in table order; where two names give one database format the
    /// later name is kept at the place of the first.
    const std::vector<std::pair<std::string, std::string>>& DBFormatMap();
    /// The format name of a database format, compared without regard to letter case.
    std::optional<std::string> FormatNameOf(std::string_view dbFormat);

    /// Resolved format names already found to need AM/PM translation.
    const std::unordered_set<std::string>& AmPmFormats() const { return FAmPmFormats; }
    /// Resolved format names already found to need month translation.
    const std::unordered_set<std::string>& MonthFormats() const { return FMonthFormats; }

    const TDateLocaleTranslator& Translator() const { return FTranslator; }

protected:
    // Working state of one NormalizeValue call, for the dialect's NormalizeForDB.
    std::string& CurrentValue() { return FCurrentValue; }
    const std::string& RequestedFormat() const { return FRequestedFormat; }
    const std::string& ResolvedFormat() const { return FResolvedFormat; }

    /// Translates local AM/PM designators of the current value, remembering the resolved format once
    /// it has been found to need it.
    void TranslateLocalAmPm();
    /// The same for local short month names.
    void TranslateLocalMonth();

private:
    void BuildDBFormatMap();
    /// The format name NormalizeValue reads values of `format` in, for any format but "detect per
    /// record".
    std::string FixedFormatName(std::string_view format);
    static bool IsSerialFormatName(std::string_view name);
    void ConvertSerialNumber();
    const TPcreRegex& CompiledFormat(const std::string& expression);

    TRegionalSettings FRegional;
    TDateFormatDetector FDetector;
    TDateLocaleTranslator FTranslator;
    std::unordered_map<std::string, std::string> FTokenMap;
    std::vector<TDateFormatEntry> FFormatRegexes;
    std::unordered_map<std::string, std::size_t> FFormatRegexIndex;
    bool FDBFormatsBuilt = false;
    std::vector<std::pair<std::string, std::string>> FDBFormatMap;
    /// Upper-cased database format -> index into FDBFormatMap.
    std::unordered_map<std::string, std::size_t> FDBFormatIndex;
    std::vector<std::string> FFormatList;
    std::unordered_set<std::string> FAmPmFormats;
    std::unordered_set<std::string> FMonthFormats;
    /// Expressions ParseDate has compiled, by expression text.
    std::unordered_map<std::string, std::unique_ptr<TPcreRegex>> FCompiled;
    std::string FCurrentValue;
    std::string FRequestedFormat;
    std::string FResolvedFormat;
};

/// The serial number of a spreadsheet date, time or date-time as text: "yyyy-mm-dd",
/// "yyyy-mm-dd hh:nn:ss" (when the text has a fraction) or, below 1, "hh:nn:ss". Days count from
/// 30 December 1899. Accepts "." and the regional decimal separator. A text that is not a number,
/// or a number outside the years 1 to 9999, gives nothing.
std::optional<std::string> SerialDateText(std::string_view value, const TRegionalSettings& regional);

} // namespace kestrin
