#include "values/PostgresDateFormatParser.h"

#include "platform/Pcre.h"
#include "platform/TextConv.h"
#include "values/DateText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace kestrin {

using datetext::ReplaceAll;
using datetext::UpperAscii;

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool EndsWith(std::string_view text, std::string_view part) {
    return text.size() >= part.size() && text.substr(text.size() - part.size()) == part;
}

/// The text before the first occurrence of `part`.
std::string Before(std::string_view text, std::string_view part) {
    return std::string(text.substr(0, text.find(part)));
}

} // namespace

std::string TPostgresDateFormatParser::ToDBFormat(std::string_view name) const {
    std::string result(name);
    // Longest runs first, so that six f become one "US" rather than "MS" and "MS".
    for (std::size_t n = 12; n >= 1; --n) {
        result = ReplaceAll(result, std::string(n, 'f'), n < 4 ? "MS" : "US");
    }
    result = ReplaceAll(result, "TZ", "tz");
    result = ReplaceAll(result, "Time", "time");
    if (!Contains(UpperAscii(name), "DETECT")) {
        result = ReplaceAll(result, "T", "\"T\"");
    }
    return UpperAscii(result);
}

std::string TPostgresDateFormatParser::ToDBParamFormat(std::string_view format) const {
    std::string result(format);
    const std::string upper = UpperAscii(format);
    if (!Contains(upper, "EXCEL")) {
        if (Contains(upper, "ISODATE")) {
            result = "yyyy-mm-ddThh24:mi:ss.fffTZR";
        }
        result = ToDBFormat(result);
    }
    result = ReplaceAll(result, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
    result = ReplaceAll(result, "EXCEL DATE", "YYYY-MM-DD");
    result = ReplaceAll(result, "EXCEL TIME", "HH24:MI:SS");
    result = ReplaceAll(result, " TZR", "");
    return ReplaceAll(result, "TZR", "");
}

namespace {

/// The clean-ups NormalizeForDB makes of the values of a format name.
struct TCleanUps {
    bool AmPm = false;
    bool Month = false;
    bool IsoDate = false;
    bool TimeZone = false;
    bool Fraction = false;

    explicit TCleanUps(std::string_view name)
        : AmPm(Contains(name, "AM")), Month(Contains(UpperAscii(name), "MON")),
          IsoDate(Contains(name, "ISODate")), TimeZone(Contains(name, "TZR") || IsoDate),
          Fraction(Contains(name, "ffffff")) {}

    bool Any() const { return AmPm || Month || IsoDate || TimeZone || Fraction; }
};

} // namespace

bool TPostgresDateFormatParser::NormalizesForDB(std::string_view name) const {
    return TCleanUps(name).Any();
}

void TPostgresDateFormatParser::NormalizeForDB() {
    const TCleanUps cleanUps(ResolvedFormat());
    std::string& value = CurrentValue();
    if (cleanUps.AmPm) {
        TranslateLocalAmPm();
    }
    if (cleanUps.Month) {
        TranslateLocalMonth();
        AbbreviateMonthNames();
    }
    if (cleanUps.IsoDate) {
        // The detector accepts the wrapper in any letter case, so it is looked for in any case.
        constexpr std::string_view opening = "ISODATE(\"";
        const std::string upperValue = UpperAscii(value);
        const auto begin = upperValue.find(opening);
        const auto end = begin == std::string::npos ? begin : upperValue.find("\")", begin + opening.size());
        if (end == std::string::npos) {
            throw std::invalid_argument("'" + value + "' is not an ISODate(\"...\") value");
        }
        value = value.substr(begin + opening.size(), end - begin - opening.size());
    }
    if (cleanUps.TimeZone) {
        DropTimeZone();
    }
    if (cleanUps.Fraction) {
        RoundFractionToMicroseconds();
    }
}

void TPostgresDateFormatParser::AbbreviateMonthNames() {
    // The templates read a month word by its first three letters only ("MON"); a name written out
    // ("December") would leave the rest of the word for the next field.
    static constexpr std::string_view names[] = {"january", "february", "march",   "april",     "may",
                                                 "june",    "july",     "august",  "september", "sept",
                                                 "october", "november", "december"};
    std::string& value = CurrentValue();
    std::string result;
    std::size_t i = 0;
    while (i < value.size()) {
        const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        if (!isLetter(value[i])) {
            result += value[i++];
            continue;
        }
        std::size_t end = i;
        while (end < value.size() && isLetter(value[end])) {
            ++end;
        }
        const std::string word = value.substr(i, end - i);
        const std::string lower = AsciiLower(word);
        const bool full = std::find(std::begin(names), std::end(names), lower) != std::end(names);
        result += full && word.size() > 3 ? word.substr(0, 3) : word;
        i = end;
    }
    value = std::move(result);
}

namespace {

long long Number(const std::string& digits) {
    long long n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return n;
}

} // namespace

void TPostgresDateFormatParser::RoundFractionToMicroseconds() {
    // Every format with such fractions writes year, month, day, hour, minute and second in this
    // order, the fraction right after the seconds.
    static const TPcreRegex shape(
        R"(^(\s*\d{4})(\D)(\d{1,2})(\D)(\d{1,2})(\D+)(\d{1,2})(\D)(\d{1,2})(\D)(\d{1,2})\.(\d{7,})(.*)$)");
    std::string& value = CurrentValue();
    const auto match = shape.Match(value);
    if (!match) {
        return;
    }
    // As PostgreSQL rounds the fraction of a text it reads: the nearest microsecond, a tie to even.
    const std::string fraction = "0." + match->Group(12);
    double seconds = 0;
    std::from_chars(fraction.data(), fraction.data() + fraction.size(), seconds);
    long long micro = static_cast<long long>(std::nearbyint(seconds * 1'000'000));
    std::string part[12];
    for (std::size_t k = 1; k <= 11; ++k) {
        part[k] = match->Group(k);
    }
    if (micro >= 1'000'000) {
        // The carry runs on into the second, and from there through the calendar.
        micro -= 1'000'000;
        const std::string yearText = Trim(part[1]);
        long long total = (datetext::DaysFromCivil(Number(yearText), Number(part[3]), Number(part[5])) * 24 +
                           Number(part[7])) *
                              3600 +
                          Number(part[9]) * 60 + Number(part[11]) + 1;
        const long long days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
        total -= days * 86400;
        long long year = 0;
        long long month = 0;
        long long day = 0;
        datetext::CivilFromDays(days, year, month, day);
        char text[32];
        std::snprintf(text, sizeof text, "%04lld", year);
        part[1] = part[1].substr(0, part[1].size() - yearText.size()) + text;
        const auto two = [&](long long n) {
            std::snprintf(text, sizeof text, "%02lld", n);
            return std::string(text);
        };
        part[3] = two(month);
        part[5] = two(day);
        part[7] = two(total / 3600);
        part[9] = two(total / 60 % 60);
        part[11] = two(total % 60);
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%06d", static_cast<int>(micro));
    std::string result;
    for (std::size_t k = 1; k <= 11; ++k) {
        result += part[k];
    }
    value = result + "." + digits + match->Group(13);
}

void TPostgresDateFormatParser::DropTimeZone() {
    std::string& value = CurrentValue();
    // An offset is only taken as one when it carries a sign or stands apart after a blank; the
    // digits of a clock time without offset ("10:00:00") stay where they are.
    static const TPcreRegex trailingOffset(R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
    static const TPcreRegex innerOffset(R"(\s([+-](2[0-4]|1[0-9]|0?[0-9]):?([0-5][0-9])?)\s)");
    if (EndsWith(ResolvedFormat(), "TZR") || Contains(ResolvedFormat(), "ISODate")) {
        if (const auto match = trailingOffset.Match(value)) {
            const char first = value[match->Begin()];
            const bool signed_ = first == '+' || first == '-' || first == '|';
            const bool apart =
                match->Begin() > 0 && static_cast<unsigned char>(value[match->Begin() - 1]) <= ' ';
            if (signed_ || apart) {
                value.erase(match->Begin());
            }
        }
    } else if (const auto match = innerOffset.Match(value)) {
        // The offset stands inside the text ("... 10:30:00 +0100 2019"): the year after it stays.
        value.erase(match->Begin() + 1, match->End() - match->Begin() - 2);
    }
    if (EndsWith(value, "GMT")) {
        value = Before(value, "GMT");
    }
    if (EndsWith(value, "UTC")) {
        value = Before(value, "UTC");
    }
}

} // namespace kestrin
