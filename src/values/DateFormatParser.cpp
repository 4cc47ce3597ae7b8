// Maps, normalisation and column detection of the database-neutral date parser.

#include "values/DateFormatParser.h"

#include "platform/Pcre.h"
#include "platform/TextConv.h"
#include "values/DateText.h"

#include <algorithm>
#include <stdexcept>

namespace kestrin {

using datetext::UpperAscii;

namespace {

/// The parts of a date that ParseDate reads, by the expression each is written with.
const std::vector<std::pair<std::string_view, std::string_view>>& TokenExpressions() {
    static const std::vector<std::pair<std::string_view, std::string_view>> tokens = {
        {YEAR_4_REG, "YEAR_4_REG"},   {YEAR_2_REG, "YEAR_2_REG"},
        {MONTH_D_REG, "MONTH_D_REG"}, {MONTH_D_2_REG, "MONTH_D_2_REG"},
        {MONTH_W_REG, "MONTH_W_REG"}, {DAY_REG, "DAY_REG"},
        {DAY_2_REG, "DAY_2_REG"},     {HOUR_REG, "HOUR_REG"},
        {MINUTE_REG, "MINUTE_REG"},   {SECOND_REG, "SECOND_REG"},
        {F3_REG, "F3_REG"},           {F6_REG, "F6_REG"},
        {F7_REG, "F7_REG"},           {F9_REG, "F9_REG"},
    };
    return tokens;
}

constexpr std::string_view kDefaultFormatName = "yyyy-mm-dd hh24:mi:ss";

} // namespace

TDateFormatParser::TDateFormatParser() : TDateFormatParser(TRegionalSettings::FromEnvironment()) {}

TDateFormatParser::TDateFormatParser(const TRegionalSettings& regional)
    : FRegional(regional), FTranslator(regional) {
    for (const auto& [expression, name] : TokenExpressions()) {
        // emplace keeps the first name if two token expressions were the same text.
        FTokenMap.emplace(expression, name);
    }
    // Copied from the detector, so FormatRegexMap and FFormatRegexIndex follow the detector's
    // table order; a name listed twice would index its first entry.
    FFormatRegexes = FDetector.Entries();
    for (std::size_t i = 0; i < FFormatRegexes.size(); ++i) {
        FFormatRegexIndex.emplace(FFormatRegexes[i].Name, i);
    }
}

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::BuildDBFormatMap() {
    // Set before the loop, so a ToDBFormat, AddSpecialFormats or AfterMapsBuilt that reaches
    // DBFormatMap again cannot restart the build.
    FDBFormatsBuilt = true;
    for (const auto& entry : FFormatRegexes) {
        std::string dbFormat = ToDBFormat(entry.Name);
        // The index key is the upper-cased database format, so "YYYY-MM-DD" and "yyyy-mm-dd" share
        // one slot; the value is the slot's position, taken before the push.
        const auto [it, added] = FDBFormatIndex.emplace(UpperAscii(dbFormat), FDBFormatMap.size());
        if (added) {
            FDBFormatMap.emplace_back(std::move(dbFormat), entry.Name);
        } else {
            // A later name with the same database format replaces the name but keeps the first
            // position: names A then B both giving F leave one entry (F, B) where A stood.
            FDBFormatMap[it->second].second = entry.Name;
        }
    }
    AddSpecialFormats();
    FFormatList.clear();
    FFormatList.reserve(FDBFormatMap.size() + 1);
    // "Auto Detect" leads the list, so the list holds one entry more than the map.
    FFormatList.emplace_back(AutoDetectFormat);
    for (const auto& [dbFormat, name] : FDBFormatMap) {
        FFormatList.push_back(dbFormat);
    }
    AfterMapsBuilt();
}

const std::vector<std::pair<std::string, std::string>>& TDateFormatParser::DBFormatMap() {
    // Built on first query rather than in the constructor, because a virtual call made from the
    // base constructor would not reach a derived override.
    if (!FDBFormatsBuilt) {
        BuildDBFormatMap();
    }
    return FDBFormatMap;
}

const std::vector<std::string>& TDateFormatParser::FormatList() {
    DBFormatMap();
    return FFormatList;
}

std::optional<std::string> TDateFormatParser::FormatNameOf(std::string_view dbFormat) {
    DBFormatMap();
    // An unknown database format gives nullopt, and FixedFormatName then takes the text itself as
    // the format name.
    const auto it = FDBFormatIndex.find(UpperAscii(dbFormat));
    if (it == FDBFormatIndex.end()) {
        return std::nullopt;
    }
    return FDBFormatMap[it->second].second;
}

std::string TDateFormatParser::ToDBFormat(std::string_view name) const {
    return std::string(name);
}

std::string TDateFormatParser::ToDBParamFormat(std::string_view format) const {
    return std::string(format);
}

std::string TDateFormatParser::DefaultDBFormat() const {
    return ToDBFormat(kDefaultFormatName);
}

std::string TDateFormatParser::DetectDBFormat(std::string_view value) {
    const std::string result = ToDBFormat(Detect(value));
    // Compared upper-cased, so "Cannot Detect" falls back to the default even if a dialect's
    // ToDBFormat changes its letter case.
    if (UpperAscii(result) == UpperAscii(CannotDetectFormat)) {
        return DefaultDBFormat();
    }
    return result;
}

std::string TDateFormatParser::Detect(std::string_view value) {
    // Every call empties the AM/PM and month caches, and so do ColumnFormat and ColumnDBFormat
    // through it; the caches last only across NormalizeValue calls made between detections.
    ClearCaches();
    return FDetector.Detect(value);
}

void TDateFormatParser::ClearCaches() {
    FAmPmFormats.clear();
    FMonthFormats.clear();
}

std::string TDateFormatParser::NormalizeValue(std::string_view value, std::string_view format) {
    // An empty value returns before the working state is touched, so CurrentValue and the formats
    // keep the previous call's values.
    if (value.empty()) {
        return {};
    }
    FCurrentValue = value;
    FRequestedFormat = format;
    // Per-record detection goes to the detector directly, so the translation caches survive. Any
    // other format is looked up as a database format first, else taken as a name.
    if (AsciiLower(format) == DetectPerRecordFormat) {
        FResolvedFormat = FDetector.Detect(value);
    } else {
        FResolvedFormat = FixedFormatName(format);
    }
    // Serial numbers become date text before NormalizeForDB, which then sees "2019-02-13" instead
    // of "43509" for Excel Date.
    if (IsSerialFormatName(FResolvedFormat)) {
        ConvertSerialNumber();
    }
    NormalizeForDB();
    return FCurrentValue;
}

bool TDateFormatParser::KeepsValues(std::string_view format) {
    if (AsciiLower(format) == DetectPerRecordFormat) {
        // Per-record detection can resolve to any format, so it never keeps values.
        return false;
    }
    const std::string name = FixedFormatName(format);
    return !IsSerialFormatName(name) && !NormalizesForDB(name);
}

std::string TDateFormatParser::FixedFormatName(std::string_view format) {
    if (auto name = FormatNameOf(format)) {
        return std::move(*name);
    }
    return std::string(format);
}

bool TDateFormatParser::IsSerialFormatName(std::string_view name) {
    return name == "Excel DateTime" || name == "Excel Date" || name == "Excel Time";
}

void TDateFormatParser::ConvertSerialNumber() {
    auto text = SerialDateText(FCurrentValue, FRegional);
    if (!text) {
        // The throw leaves the current value as it was; the message names the value and the
        // format.
        throw std::invalid_argument("'" + FCurrentValue + "' is not a spreadsheet date number (" +
                                    FResolvedFormat + ")");
    }
    FCurrentValue = std::move(*text);
}

void TDateFormatParser::TranslateLocalAmPm() {
    // Once a resolved format is known to carry local designators, later values of it are
    // translated without the HasLocalAmPm test.
    if (FAmPmFormats.contains(FResolvedFormat)) {
        FCurrentValue = FTranslator.TranslateAmPm(FCurrentValue);
    } else if (FTranslator.HasLocalAmPm(FCurrentValue)) {
        FAmPmFormats.insert(FResolvedFormat);
        FCurrentValue = FTranslator.TranslateAmPm(FCurrentValue);
    }
}

void TDateFormatParser::TranslateLocalMonth() {
    if (FMonthFormats.contains(FResolvedFormat)) {
        FCurrentValue = FTranslator.TranslateMonth(FCurrentValue);
    } else if (FTranslator.HasLocalMonth(FCurrentValue)) {
        FMonthFormats.insert(FResolvedFormat);
        FCurrentValue = FTranslator.TranslateMonth(FCurrentValue);
    }
}

std::string TDateFormatParser::ColumnFormat(const TSampleRows& rows, std::size_t column) {
    std::string result = UpperAscii(CannotDetectFormat);
    // The upper-cased "CANNOT DETECT" is also returned when every value of the column is empty.
    if (rows.empty() || column >= rows.front().size()) {
        return result;
    }
    for (const auto& record : rows) {
        if (column < record.size() && !record[column].empty()) {
            // Each non-empty value overwrites the result, so the last one decides even when it
            // cannot be detected and earlier ones could.
            result = Detect(record[column]);
        }
    }
    return result;
}

std::string TDateFormatParser::ColumnDBFormat(const TSampleRows& rows, std::size_t column) {
    const std::string defaultFormat = DefaultDBFormat();
    // Only the first record decides whether the column exists; shorter later records are skipped
    // one by one.
    if (rows.empty() || column >= rows.front().size()) {
        return defaultFormat;
    }
    // The detected values and the distinct database formats they were detected in; values no
    // format fits are left to the database to read or reject.
    std::vector<std::string> values;
    std::vector<std::string> names;
    std::vector<std::string> dbFormats;
    for (const auto& record : rows) {
        // Missing cells, empty cells and "N/A" in any ASCII case are skipped.
        if (column >= record.size() || record[column].empty() || SameTextAscii(record[column], "N/A")) {
            continue;
        }
        std::string name = Detect(record[column]);
        if (UpperAscii(name) == UpperAscii(CannotDetectFormat)) {
            continue;
        }
        // Values are kept prepared (trimmed, upper-cased, dequoted), the form the expressions are
        // written for.
        values.push_back(PrepareDateText(record[column]));
        std::string dbFormat = ToDBFormat(name);
        // names[k] is the first name seen for dbFormats[k]; later names with an equal database
        // format are never tried.
        if (std::find(dbFormats.begin(), dbFormats.end(), dbFormat) == dbFormats.end()) {
            dbFormats.push_back(std::move(dbFormat));
            names.push_back(std::move(name));
        }
    }
    if (dbFormats.empty()) {
        return defaultFormat;
    }
    // A single database format is returned without matching any value.
    if (dbFormats.size() == 1) {
        return dbFormats.front();
    }
    // The values disagree: the most complete format that every value fits (01/02/2019 and
    // 13/02/2019 are both day first), else each value is read in its own format.
    std::size_t best = names.size();
    std::size_t bestParts = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string& expression = FFormatRegexes[FFormatRegexIndex.at(names[k])].Expression;
        const TPcreRegex& regex = CompiledFormat(expression);
        const bool fitsAll = std::all_of(values.begin(), values.end(),
                                         [&](const std::string& value) { return regex.IsMatch(value); });
        // Completeness is the count of opening parentheses. For example, a date-only expression
        // with three groups loses to a date-time one with six when both fit every value.
        const std::size_t parts =
            static_cast<std::size_t>(std::count(expression.begin(), expression.end(), '('));
        // The strict ">" keeps the earliest of equally complete fitting formats; the first fitting
        // one is taken whatever its count.
        if (fitsAll && (best == names.size() || parts > bestParts)) {
            best = k;
            bestParts = parts;
        }
    }
    // When no detected format fits every value, for example "01/02/2019" next to "2019-02-13", the
    // column becomes "detect per record".
    return best < names.size() ? dbFormats[best] : std::string(DetectPerRecordFormat);
}

const TPcreRegex& TDateFormatParser::CompiledFormat(const std::string& expression) {
    // operator[] makes an empty slot on first sight of an expression; each expression is then
    // compiled once and kept for the parser's lifetime.
    auto& slot = FCompiled[expression];
    if (!slot) {
        slot = std::make_unique<TPcreRegex>(expression);
    }
    return *slot;
}

} // namespace kestrin
