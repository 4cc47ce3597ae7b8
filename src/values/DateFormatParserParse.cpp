// The date parser's readings of values: spreadsheet serial numbers and ParseDate.

#include "platform/Pcre.h"
#include "platform/TextConv.h"
#include "values/DateFormatParser.h"
#include "values/DateText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kestrin {

using datetext::ReplaceAll;
using datetext::UpperAscii;

namespace {

constexpr long long kMsPerDay = 86'400'000;
// Day numbers of 1 January 0001 and 31 December 9999 counted from 30 December 1899.
constexpr double kFirstSerialDay = -693593;
constexpr double kLastSerialDay = 2958466;
// 30 December 1899 counted from 1 January 1970.
constexpr long long kSerialEpochOffset = -25569;

/// The number a text stands for, with "." or the regional separator as decimal point.
std::optional<double> ReadSerialNumber(std::string_view value, const std::string& decimalSeparator) {
    std::string text = Trim(value);
    if (!decimalSeparator.empty() && decimalSeparator != ".") {
        text = ReplaceAll(text, decimalSeparator, ".");
    }
    std::string_view digits = text;
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    double number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

/// Year, month and day of a day count from 1 January 1970 (proleptic Gregorian calendar).
void CivilFromDays(long long days, int& year, int& month, int& day) {
    long long y = 0;
    long long m = 0;
    long long d = 0;
    datetext::CivilFromDays(days, y, m, d);
    year = static_cast<int>(y);
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

std::string TimeText(long long ms, const std::string& separator) {
    const long long seconds = ms / 1000;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld%s%02lld%s%02lld", seconds / 3600, separator.c_str(),
                  seconds / 60 % 60, separator.c_str(), seconds % 60);
    return buffer;
}

int ReadInt(const std::string& text, int fallback) {
    int number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    return text.empty() || ec != std::errc() || end != text.data() + text.size() ? fallback : number;
}

/// Milliseconds of a fraction's digits: the first three, padded on the right ("5" is 500).
int FractionMilliseconds(const std::string& digits) {
    std::string ms = digits.substr(0, 3);
    ms.resize(3, '0');
    return ReadInt(ms, 0);
}

} // namespace

std::optional<std::string> SerialDateText(std::string_view value, const TRegionalSettings& regional) {
    const std::optional<double> read = ReadSerialNumber(value, regional.DecimalSeparator);
    if (!read) {
        return std::nullopt;
    }
    const double number = *read;
    if (number <= kFirstSerialDay || number >= kLastSerialDay) {
        return std::nullopt;
    }
    const double whole = std::trunc(number);
    long long days = static_cast<long long>(whole);
    long long ms = std::llround(std::fabs(number - whole) * kMsPerDay);
    if (number < 1) {
        // A time of day only: a fraction that rounds up to midnight stays on the same day.
        return TimeText(std::min(ms, kMsPerDay - 1), regional.TimeSeparator);
    }
    if (ms >= kMsPerDay) {
        ++days;
        ms -= kMsPerDay;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days + kSerialEpochOffset, year, month, day);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    std::string text = buffer;
    const bool hasFraction = value.find('.') != std::string_view::npos ||
                             (!regional.DecimalSeparator.empty() &&
                              value.find(regional.DecimalSeparator) != std::string_view::npos);
    if (hasFraction) {
        text += ' ';
        text += TimeText(ms, regional.TimeSeparator);
    }
    return text;
}

TDateTimeParts TDateFormatParser::ParseDate(std::string_view value, std::string_view formatName) {
    TDateTimeParts parts;
    const auto entry = FFormatRegexIndex.find(std::string(formatName));
    if (entry == FFormatRegexIndex.end()) {
        return parts;
    }
    const std::string& expression = FFormatRegexes[entry->second].Expression;
    const auto match = CompiledFormat(expression).Match(value);
    if (!match) {
        return parts;
    }
    // Piece k of the expression is capture group k + 1: the expressions have no nested groups.
    static const TPcreRegex pieceExpression(R"(\([^\(]*\))");
    const std::vector<std::string> pieces = pieceExpression.FindAll(expression);

    bool yearSet = false;
    bool hourSet = false;
    bool minuteSet = false;
    std::string century;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::string text = Trim(match->Group(k + 1));
        const auto token = FTokenMap.find(pieces[k]);
        if (token == FTokenMap.end()) {
            // The century of "yyyymmdd" is a group of its own ahead of the two-digit year.
            if (pieces[k] == "(19|20)") {
                century = text;
            }
            continue;
        }
        const std::string& name = token->second;
        if (name == "YEAR_4_REG" && !yearSet) {
            parts.Year = ReadInt(text, parts.Year);
            yearSet = true;
        } else if (name == "YEAR_2_REG") {
            // A second two-digit group after the year is a fraction of two digits (".ff").
            if (yearSet) {
                parts.Millisecond = FractionMilliseconds(text);
            } else {
                parts.Year = ReadInt((century.empty() ? std::string("20") : century) + text, parts.Year);
                yearSet = true;
            }
        } else if (name == "MONTH_D_REG" || name == "MONTH_D_2_REG") {
            parts.Month = ReadInt(text, parts.Month);
        } else if (name == "MONTH_W_REG") {
            parts.Month = ReadInt(FTranslator.MonthNumber(text), parts.Month);
        } else if (name == "DAY_REG" || name == "DAY_2_REG") {
            parts.Day = ReadInt(text, parts.Day);
        } else if (name == "HOUR_REG" && !hourSet) {
            parts.Hour = ReadInt(text, parts.Hour);
            hourSet = true;
        } else if (name == "MINUTE_REG" && !minuteSet) {
            parts.Minute = ReadInt(text, parts.Minute);
            minuteSet = true;
        } else if (name == "SECOND_REG") {
            parts.Second = ReadInt(text, parts.Second);
        } else if (name.find('F') != std::string::npos) {
            parts.Millisecond = FractionMilliseconds(text);
        }
    }
    // A twelve-hour clock: 12 AM is midnight, 12 PM noon.
    const std::string upperValue = UpperAscii(value);
    if (upperValue.find("PM") != std::string::npos) {
        if (parts.Hour < 12) {
            parts.Hour += 12;
        }
    } else if (formatName.find("AM") != std::string_view::npos &&
               upperValue.find("AM") != std::string::npos && parts.Hour == 12) {
        parts.Hour = 0;
    }
    return parts;
}

} // namespace kestrin
