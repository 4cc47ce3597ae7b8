/*
 * String helpers and calendar arithmetic for the date code. ReplaceFirst and ReplaceAll return a
 * new string and give back the text unchanged when the search string is empty. UpperAscii changes
 * only the letters a to z. DaysFromCivil and CivilFromDays convert in opposite directions between
 * proleptic Gregorian year, month and day and a day count where 1 January 1970 is day 0.
 */
#include "values/DateText.h"

namespace kestrin::datetext {

std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to) {
    std::string result(text);
    if (from.empty()) {
        return result;
    }
    if (const auto pos = result.find(from); pos != std::string::npos) {
        result.replace(pos, from.size(), to);
    }
    return result;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const auto found = text.find(from, pos);
        if (found == std::string_view::npos) {
            result += text.substr(pos);
            return result;
        }
        result += text.substr(pos, found - pos);
        result += to;
        // Searching resumes after the inserted replacement, so replaced text is never searched
        // again. For example, "aaa" with "aa" replaced by "b" gives "ba".
        pos = found + from.size();
    }
}

std::string UpperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

long long DaysFromCivil(long long year, long long month, long long day) {
    // Years are counted from March, so that a leap day falls at the end of its year.
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long long days, long long& year, long long& month, long long& day) {
    days += 719468;
    // Floors the division for negative counts so that dates before the year 0 land in the right
    // 400-year era. Tracing day 0: days becomes 719468 and era is 4, which gives dayOfYear 306, mp
    // 10, month 1, day 1 and year 1970.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace kestrin::datetext
