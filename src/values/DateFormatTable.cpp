// The detector's candidates and the rule that turns a format name into its expression.

#include "values/DateFormatDetector.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace kestrin {
namespace {

/// A format name and, for the few names whose expression does not follow the token rule, the
/// expression to use instead.
struct TFormatRow {
    // Name is also the key the parser uses to look the format up, so each row's name must differ
    // from every other row's name.
    std::string_view Name;
    // Left empty, the expression is built from Name by DateFormatExpression in BuildEntries; when
    // set, it is used exactly as written.
    std::string_view Expression;
};

// The order is the order of the tries: it settles texts that several formats accept (month first
// with slashes, day first with hyphens; bare numbers fall through to the spreadsheet forms).
constexpr std::array<TFormatRow, 88> kFormatRows = {{
    {"dd/mon/yyyy:hh24:mi:ss TZR", {}},                                           // 1
    {"mon dd yyyy hh:miAM", {}},                                                  // 2
    {"mm/dd/yyyy", {}},                                                           // 3
    {"yyyy.mm.dd", {}},                                                           // 4
    {"dd/mm/yyyy", {}},                                                           // 5
    {"dd.mm.yyyy", {}},                                                           // 6
    {"dd-mm-yyyy", {}},                                                           // 7
    {"dd mon yyyy", {}},                                                          // 8
    {"mon dd, yyyy", {}},                                                         // 9
    {"hh24:mi:ss", {}},                                                           // 10
    {"mon dd yyyy hh:mi:ss:fffAM", {}},                                           // 11
    {"mm-dd-yyyy", {}},                                                           // 12
    {"yyyy/mm/dd", {}},                                                           // 13
    {"yyyymmdd", R"(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)"}, // 14
    {"yyyymmddhh24miss", {}},                                                     // 15
    {"dd mon yyyy hh24:mi:ss:fff", {}},                                           // 16
    {"hh24:mi:ss:fff", {}},                                                       // 17
    {"hh24:mi:ss AM", {}},                                                        // 18
    {"yyyy-mm-dd hh24:mi:ss", {}},                                                // 19
    {"yyyy-mm-dd hh24:mi", {}},                                                   // 20
    {"yyyymmdd hh24:mi:ss", {}},                                                  // 21
    {"yyyy-mm-dd hh24:mi:ss.f", {}},                                              // 22
    {"yyyy-mm-dd hh24:mi:ss.ff", {}},                                             // 23
    {"yyyy-mm-dd hh24:mi:ss.fff", {}},                                            // 24
    {"yyyy-mm-ddThh24:mi:ss.fff", {}},                                            // 25
    {"yyyy.mm.dd hh24:mi:ss.fff",
     R"(^(\d{4}).(1[0-2]|0?[0-9]).([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)"}, // 26
    {"yyyy mm dd hh24:mi:ss", {}},               // 27
    {"mm/dd/yy", {}},                            // 28
    {"yy.mm.dd", {}},                            // 29
    {"dd/mm/yy", {}},                            // 30
    {"dd.mm.yy", {}},                            // 31
    {"dd-mm-yy", {}},                            // 32
    {"dd mon yy", {}},                           // 33
    {"mon dd, yy", {}},                          // 34
    {"mm-dd-yy", {}},                            // 35
    {"yy/mm/dd", {}},                            // 36
    {"yymmdd", {}},                              // 37
    {"yyyymm", {}},                              // 38
    {"yyyy-mm", R"(^(\d{4})-(1[0-2]|0[0-9])$)"}, // 39
    {"mm/dd/yy hh:mi:ss AM", {}},                // 40
    {"yyyy-mm-dd", {}},                          // 41
    {"dd/mm/yyyy hh24:mi:ss", {}},               // 42
    {"mm.dd.yyyy hh24.mi.ss", {}},               // 43
    {"yyyy/mm/dd hh24:mi", {}},                  // 44
    {"dd/mm/yyyy hh24:mi", {}},                  // 45
    {"dd-mon-yy", {}},                           // 46
    {"yyyy/mm/dd AM hh:mi:ss", {}},              // 47
    {"yyyy-mm-dd AM hh:mi:ss", {}},              // 48
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", {}},        // 49
    {"yyyy-mm-dd hh24:mi:ss.ffffff", {}},        // 50
    {"yyyy-mm-dd hh24:mi:ss.fffffff", {}},       // 51
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", {}},     // 52
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", {}},   // 53
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", {}},     // 54
    {"dy, dd mon yyyy", {}},                     // 55
    {"dy, dd mon yyyy hh24:mi:ss TZR", {}},      // 56
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", {}},    // 57
    {"dy mon dd hh24:mi:ss TZR yyyy", {}},       // 58
    {"ISODate", R"(^ISODATE)"},                  // 59
    {"yyyy-mm-dd hh24:mi:ssTZR", {}},            // 60
    {"yyyy-mm-dd hh24:mi:ssZ", {}},              // 61
    {"yyyy-mm-ddThh24:mi:ssZ", {}},              // 62
    {"yyyy-mm-ddThh24:mi:ss.fffZ", {}},          // 63
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", {}},       // 64
    {"yyyy-mm-ddThh24:mi:ss.ffffff", {}},        // 65
    {"yyyy-mm-ddThh24:mi:ss", {}},               // 66
    {"yyyy-mm-ddThh24:mi:ssTZR", {}},            // 67
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", {}},        // 68
    {"dd.mm.yyyy.", {}},                         // 69
    {"dd.mm.yyyy. hh24:mi:ss", {}},              // 70
    {"dd.mm.yyyy hh24:mi:ss", {}},               // 71
    {"yyyy/mm/dd hh24:mi:ss", {}},               // 72
    {"mm/dd/yy hh24:mi:ss", {}},                 // 73
    {"dd-mm-yy hh24:mi", {}},                    // 74
    {"mm/dd/yyyy hh:mi:ss AM", {}},              // 75
    {"dd/mm/yyyy hh:mi:ss AM", {}},              // 76
    {"mm/dd/yy hh:mi AM", {}},                   // 77
    {"dd/mm/yyyy hh24.mi", {}},                  // 78
    {"yyyy_mm_dd_hh24:mi:ss", {}},               // 79
    {"yyyy_mm_dd hh24:mi:ss", {}},               // 80
    {"yyyy_mm_dd hh24_mi_ss", {}},               // 81
    {"yyyy:mm:dd", {}},                          // 82
    {"yyyy:mm:dd hh24:mi:ss", {}},               // 83
    {"yyyy:mm:dd hh24:mi:ssTZR", {}},            // 84
    {"yyyy-mm-dd hh24:mi:ss UTC", {}},           // 85
    {"Excel Time", R"(^0\.(\d*)$)"},             // 86
    {"Excel Date", R"(^(\d{1,5})$)"},            // 87
    {"Excel DateTime", R"(^(\d{1,5})\.(\d*)$)"}, // 88
}};

// The kinds of piece a format name is split into. Blank is a single space and Literal any other
// single character that is no token; both are one character long.
enum class TPartKind {
    Year4,
    Year2,
    MonthWord,
    MonthDigits,
    Day,
    Weekday,
    Hour,
    Minute,
    Second,
    Fraction,
    AmPm,
    Zone,
    Gmt,
    Utc,
    Blank,
    Literal
};

/// The named parts a format name is read in, longest first so that "hh24" wins over "hh" and
/// "TZR" over a literal "T".
struct TPartToken {
    std::string_view Text;
    TPartKind Kind;
};

// SplitFormatName takes the first entry here that is a prefix of the rest of the name, so an entry
// must come before any other entry that is its own prefix. Matching is case-sensitive: "AM" and
// "TZR" are upper case and the rest lower case. Runs of 'f' are handled before this table is
// searched, so they need no entry.
constexpr std::array<TPartToken, 14> kPartTokens = {{
    {"hh24", TPartKind::Hour},
    {"yyyy", TPartKind::Year4},
    {"TZR", TPartKind::Zone},
    {"GMT", TPartKind::Gmt},
    {"UTC", TPartKind::Utc},
    {"mon", TPartKind::MonthWord},
    {"yy", TPartKind::Year2},
    {"mm", TPartKind::MonthDigits},
    {"dd", TPartKind::Day},
    {"dy", TPartKind::Weekday},
    {"hh", TPartKind::Hour},
    {"mi", TPartKind::Minute},
    {"ss", TPartKind::Second},
    {"AM", TPartKind::AmPm},
}};

// Text views either the name being split or a token in kPartTokens, so the parts are valid only
// while that name is alive.
struct TNamePart {
    TPartKind Kind;
    std::string_view Text;
};

// Scans the name left to right and produces one part at each stop. A run of 'f' of any length
// becomes one Fraction part. Otherwise the first matching token is used, and failing that a single
// character. For example, "ss.ffffff" gives Second, Literal ".", Fraction "ffffff". An empty name
// gives no parts.
std::vector<TNamePart> SplitFormatName(std::string_view name) {
    std::vector<TNamePart> parts;
    std::size_t pos = 0;
    while (pos < name.size()) {
        const std::string_view rest = name.substr(pos);
        if (rest.front() == 'f') {
            // find_first_not_of returns npos when the run reaches the end of the name, and min
            // turns that into the length of the rest.
            const std::size_t run = std::min(rest.find_first_not_of('f'), rest.size());
            parts.push_back({TPartKind::Fraction, rest.substr(0, run)});
            pos += run;
            continue;
        }
        const TPartToken* found = nullptr;
        for (const auto& token : kPartTokens) {
            if (rest.starts_with(token.Text)) {
                found = &token;
                break;
            }
        }
        if (found != nullptr) {
            parts.push_back({found->Kind, found->Text});
            pos += found->Text.size();
        } else {
            // Each space is a part of its own, so a name with two spaces in a row would produce
            // two Blank parts.
            parts.push_back({rest.front() == ' ' ? TPartKind::Blank : TPartKind::Literal, rest.substr(0, 1)});
            ++pos;
        }
    }
    return parts;
}

// Only year, month and day count. Weekday, time, zone and literal parts act as separators.
bool IsDatePart(TPartKind kind) {
    return kind == TPartKind::Year4 || kind == TPartKind::Year2 || kind == TPartKind::MonthWord ||
           kind == TPartKind::MonthDigits || kind == TPartKind::Day;
}

/// True when the part at `index` touches another year, month or day part with no separator, so
/// that its digits can only be told apart by a fixed width.
bool HasDateNeighbour(const std::vector<TNamePart>& parts, std::size_t index) {
    // For "yyyymmddhh24miss", mm has yyyy before it and dd has mm before it, so both take the _2
    // forms. In "dd.mm.yyyy" the "." literals sit between the parts, so DAY_REG and MONTH_D_REG
    // are used.
    return (index > 0 && IsDatePart(parts[index - 1].Kind)) ||
           (index + 1 < parts.size() && IsDatePart(parts[index + 1].Kind));
}

// Regex metacharacters are escaped so that, for example, the "." in "dd.mm.yyyy" matches only a
// dot. Characters such as ":", "-", "/", "," and "_" are appended unescaped.
void AppendLiteral(std::string& expression, char c) {
    if (std::string_view(R"(\^$.|?*+()[]{})").find(c) != std::string_view::npos) {
        expression += '\\';
    }
    expression += c;
}

// Entries keep the row order of kFormatRows, which is also the order of the tries.
std::vector<TDateFormatEntry> BuildEntries() {
    std::vector<TDateFormatEntry> entries;
    entries.reserve(kFormatRows.size());
    for (const auto& row : kFormatRows) {
        entries.push_back({std::string(row.Name), row.Expression.empty() ? DateFormatExpression(row.Name)
                                                                         : std::string(row.Expression)});
    }
    return entries;
}

} // namespace

// Appends one fragment per part, in the order of the name, between "^" and "$", so the whole text
// has to match. For example, "dd.mm.yyyy" gives "^" + DAY_REG + "\." + MONTH_D_REG + "\." +
// YEAR_4_REG + "$". Every fragment added here is either a parenthesized group or literal text with
// no parentheses.
std::string DateFormatExpression(std::string_view name) {
    const std::vector<TNamePart> parts = SplitFormatName(name);
    std::string expression = "^";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TNamePart& part = parts[i];
        switch (part.Kind) {
        case TPartKind::Year4:
            expression += YEAR_4_REG;
            break;
        case TPartKind::Year2:
            expression += YEAR_2_REG;
            break;
        case TPartKind::MonthWord:
            expression += MONTH_W_REG;
            break;
        case TPartKind::MonthDigits:
            expression += HasDateNeighbour(parts, i) ? MONTH_D_2_REG : MONTH_D_REG;
            break;
        case TPartKind::Day:
            expression += HasDateNeighbour(parts, i) ? DAY_2_REG : DAY_REG;
            break;
        case TPartKind::Weekday:
            expression += WEEKDAY_REG;
            break;
        case TPartKind::Hour:
            expression += HOUR_REG;
            break;
        case TPartKind::Minute:
            expression += MINUTE_REG;
            break;
        case TPartKind::Second:
            expression += SECOND_REG;
            break;
        case TPartKind::Fraction:
            // One 'f' gives (\d); n of them give exactly n digits, so "fff" gives (\d{3}) and
            // "ffffff" gives (\d{6}).
            expression += part.Text.size() == 1 ? std::string(R"((\d))")
                                                : R"((\d{)" + std::to_string(part.Text.size()) + "})";
            break;
        case TPartKind::AmPm:
            expression += AM_REG;
            break;
        case TPartKind::Zone:
            expression += TZR_REG;
            break;
        case TPartKind::Gmt:
            // GMT and UTC are matched as fixed upper-case words, each in a group of its own.
            expression += "(GMT)";
            break;
        case TPartKind::Utc:
            expression += "(UTC)";
            break;
        case TPartKind::Blank:
            // One or more whitespace characters, so a single space in the name also accepts tabs
            // or several spaces in the value.
            expression += R"(\s+)";
            break;
        case TPartKind::Literal:
            AppendLiteral(expression, part.Text.front());
            break;
        }
    }
    expression += '$';
    return expression;
}

const std::vector<TDateFormatEntry>& DateFormatEntries() {
    // The vector is built on the first call, with initialization of the function-local static
    // guarded by the language. Every later call returns the same vector.
    static const std::vector<TDateFormatEntry> entries = BuildEntries();
    return entries;
}

} // namespace kestrin
