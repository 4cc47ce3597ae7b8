/*
 * Keeps the locale's AM/PM designators and twelve short month names from TRegionalSettings and
 * rewrites them into English by replacing their first occurrence in a value. MonthNumber builds on
 * TranslateMonth: it translates first, then swaps the English abbreviation for its month number.
 */
#include "values/DateLocaleTranslator.h"

#include "platform/TextConv.h"
#include "values/DateText.h"

namespace kestrin {

using datetext::ReplaceFirst;

// Delegates to the settings constructor, using the environment's regional settings.
TDateLocaleTranslator::TDateLocaleTranslator()
    : TDateLocaleTranslator(TRegionalSettings::FromEnvironment()) {}

TDateLocaleTranslator::TDateLocaleTranslator(const TRegionalSettings& regional)
    : FLocalAmPm{regional.TimeAMString, regional.TimePMString}, FLocalMonths(regional.ShortMonthNames) {}

const std::array<std::string_view, 12>& TDateLocaleTranslator::EnglishMonths() {
    static constexpr std::array<std::string_view, 12> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                "jul", "aug", "sep", "oct", "nov", "dec"};
    return months;
}

bool TDateLocaleTranslator::HasLocalAmPm(std::string_view value) const {
    for (const auto& designator : FLocalAmPm) {
        if (!designator.empty() && value.find(designator) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::string TDateLocaleTranslator::TranslateAmPm(std::string_view value) const {
    // AM is replaced before PM, and only the first occurrence of each.
    return ReplaceFirst(ReplaceFirst(value, FLocalAmPm[0], "AM"), FLocalAmPm[1], "PM");
}

bool TDateLocaleTranslator::HasLocalMonth(std::string_view value) const {
    for (const auto& month : FLocalMonths) {
        if (!month.empty() && value.find(month) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::string TDateLocaleTranslator::TranslateMonth(std::string_view value) const {
    std::string result(value);
    for (std::size_t m = 0; m < 12; ++m) {
        result = ReplaceFirst(result, FLocalMonths[m], EnglishMonths()[m]);
    }
    return result;
}

std::string TDateLocaleTranslator::MonthNumber(std::string_view word) const {
    std::string result = TranslateMonth(word);
    for (std::size_t m = 0; m < 12; ++m) {
        // The text is lower-cased on every pass so that "Oct" or "OCT" still matches "oct". For
        // example, "Oct" becomes "oct" and then "10".
        result = ReplaceFirst(AsciiLower(result), EnglishMonths()[m], std::to_string(m + 1));
    }
    return result;
}

} // namespace kestrin
