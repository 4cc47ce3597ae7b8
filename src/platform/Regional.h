#pragma once
// Regional settings of the user, read from the POSIX locale of the environment (LC_ALL, LC_*, LANG)
// without touching the process-wide C locale, so number formatting elsewhere stays fixed.

#include <array>
#include <string>

namespace kestrin {

struct TRegionalSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator;
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    /// Separator between hours, minutes and seconds in the locale's time format.
    std::string TimeSeparator = ":";
    std::array<std::string, 12> ShortMonthNames;
    std::array<std::string, 12> LongMonthNames;
    /// English name of the locale's language, such as "English" or "German".
    std::string LanguageName;
    /// The locale's name, such as "de_DE.UTF-8".
    std::string LocaleName;

    /// Settings of the locale the environment names; "C" settings when it cannot be loaded.
    static TRegionalSettings FromEnvironment();
};

} // namespace kestrin
