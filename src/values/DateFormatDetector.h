#pragma once
// Names the format of one date or time text ("yyyy-mm-dd hh24:mi:ss", "Excel Date", ...) by trying
// an ordered table of regular expressions; the first that matches the prepared text decides.

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

/// The result of a detection that no expression matched. Callers compare it case-insensitively.
inline constexpr std::string_view CannotDetectFormat = "Cannot Detect";

// Expressions of the date and time parts of a format name; the date parser builds on the same.
inline constexpr std::string_view YEAR_4_REG = R"((\d{4}))";
inline constexpr std::string_view YEAR_2_REG = R"((\d{2}))";
inline constexpr std::string_view MONTH_W_REG = R"(([^\d\s\-\\]*))";
inline constexpr std::string_view MONTH_D_REG = R"((1[0-2]|0?[0-9]))";
inline constexpr std::string_view MONTH_D_2_REG = R"((1[0-2]|0[0-9]))";
inline constexpr std::string_view DAY_REG = R"(([1|2][0-9]|3[0-1]|0?[0-9]))";
inline constexpr std::string_view DAY_2_REG = R"(([1|2][0-9]|3[0-1]|0[0-9]))";
inline constexpr std::string_view WEEKDAY_REG = R"(\w{3})";
inline constexpr std::string_view HOUR_REG = R"((2[0-4]|1[0-9]|0?[0-9]))";
inline constexpr std::string_view MINUTE_REG = R"(([0-5]?[0-9]))";
inline constexpr std::string_view SECOND_REG = R"((0?[0-9]|[1-5][0-9]))";
inline constexpr std::string_view F3_REG = R"((\d{3}))";
inline constexpr std::string_view F6_REG = R"((\d{6}))";
inline constexpr std::string_view F7_REG = R"((\d{7}))";
inline constexpr std::string_view F9_REG = R"((\d{9}))";
inline constexpr std::string_view AM_REG = R"(([^\d\s]*))";
inline constexpr std::string_view TZR_REG = R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?)";

/// One candidate: a format name and the expression that recognises texts written in it.
struct TDateFormatEntry {
    std::string Name;
    std::string Expression;
};

/// The expression of a format name by the token rule: "^", one piece per part of the name read
/// longest part first ("yyyy", "hh24", "TZR", "mon", "mm", "fff", ...), "$".
std::string DateFormatExpression(std::string_view name);

/// The candidates in the order of the tries, built once per process.
const std::vector<TDateFormatEntry>& DateFormatEntries();

/// The text as the expressions see it: trimmed, ASCII letters upper-cased, then one enclosing
/// pair of double quotes removed (doubled ones inside made single), then the same for single quotes.
std::string PrepareDateText(std::string_view value);

/// Recognises the format of a date, time or timestamp text. The table is built and compiled once
/// per process; detectors are cheap and may be used from any thread.
class TDateFormatDetector {
public:
    TDateFormatDetector();

    /// A format name of the table, or "Cannot Detect" (also for an empty text). Never throws on
    /// account of the text.
    std::string Detect(std::string_view value) const;

    /// The candidates in the order of the tries.
    const std::vector<TDateFormatEntry>& Entries() const;
};

} // namespace kestrin
