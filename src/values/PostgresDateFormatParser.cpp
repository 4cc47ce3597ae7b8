#include "values/PostgresDateFormatParser.h"

#include "platform/Pcre.h"
#include "platform/TextConv.h"
#include "values/DateText.h"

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

void TPostgresDateFormatParser::NormalizeForDB() {
    const std::string& name = ResolvedFormat();
    std::string& value = CurrentValue();
    if (Contains(name, "AM")) {
        TranslateLocalAmPm();
    }
    if (Contains(UpperAscii(name), "MON")) {
        TranslateLocalMonth();
    }
    if (Contains(name, "ISODate")) {
        // The detector accepts the wrapper in any letter case, so it is looked for in any case.
        constexpr std::string_view opening = "ISODATE(\"";
        const std::string upperValue = UpperAscii(value);
        const auto begin = upperValue.find(opening);
        const auto end = begin == std::string::npos ? begin : upperValue.find("\")", begin + opening.size());
        value = end == std::string::npos ? std::string()
                                         : value.substr(begin + opening.size(), end - begin - opening.size());
    }
    if (Contains(name, "TZR") || Contains(name, "ISODate")) {
        DropTimeZone();
    }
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
