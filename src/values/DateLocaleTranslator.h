#pragma once
// Turns the user's regional AM/PM designators and short month names into the English ones that the
// database's date templates understand.

#include "platform/Regional.h"

#include <array>
#include <string>
#include <string_view>

namespace kestrin {

/// Translates regional date words into English. The lists are filled once at construction and
/// only read afterwards.
class TDateLocaleTranslator {
public:
    /// Reads the regional settings of the environment's locale.
    TDateLocaleTranslator();
    explicit TDateLocaleTranslator(const TRegionalSettings& regional);

    /// True when the value holds the local AM or PM designator (exact case; an empty designator
    /// never counts).
    bool HasLocalAmPm(std::string_view value) const;
    /// The first local AM designator becomes "AM", then the first local PM designator "PM".
    std::string TranslateAmPm(std::string_view value) const;
    /// True when the value holds any of the twelve local short month names (exact case).
    bool HasLocalMonth(std::string_view value) const;
    /// For months 1 to 12 in order, the first occurrence of the local short name becomes the
    /// English abbreviation ("jan" ... "dec").
    std::string TranslateMonth(std::string_view value) const;
    /// The month word as a decimal month number ("Oct" gives "10"); text without a month word
    /// comes back lower-cased.
    std::string MonthNumber(std::string_view word) const;

    /// The designators shown for 11:00 (index 0) and for 13:00 (index 1).
    const std::array<std::string, 2>& LocalAmPm() const { return FLocalAmPm; }
    const std::array<std::string, 12>& LocalMonths() const { return FLocalMonths; }
    static const std::array<std::string_view, 12>& EnglishMonths();

private:
    std::array<std::string, 2> FLocalAmPm;
    std::array<std::string, 12> FLocalMonths;
};

} // namespace kestrin
