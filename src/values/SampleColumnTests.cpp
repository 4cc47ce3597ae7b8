/*
 * Answers, for one column of a sample, whether its values look like long texts, 32-bit integers or
 * decimal numbers. Each value is scanned character by character, and only the integer test
 * converts the text, to check its range. The three value tests share EveryValue, which skips empty
 * and "N/A" values and needs at least one value looked at. The long-text test reads every value
 * and needs only one hit.
 */
#include "values/SampleColumnTests.h"

#include "platform/TextConv.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace kestrin {

namespace {

bool IsSkipped(std::string_view value) {
    return value.empty() || SameTextAscii(value, "N/A");
}

bool HasColumn(const TSampleRows& rows, std::size_t column) {
    // Only the first record's width decides whether the column exists; a shorter later record is
    // passed over by the callers.
    return !rows.empty() && column < rows.front().size();
}

/// True when at least one value was looked at and `accepts` took every one; stops at the first
/// value it refuses.
template <class TAccepts> bool EveryValue(const TSampleRows& rows, std::size_t column, TAccepts accepts) {
    if (!HasColumn(rows, column)) {
        return false;
    }
    // A column whose values are all skipped gives false, so an all-empty column is never typed as
    // a number.
    bool looked = false;
    for (const auto& row : rows) {
        if (column >= row.size() || IsSkipped(row[column])) {
            continue;
        }
        if (!accepts(std::string_view(row[column]))) {
            return false;
        }
        looked = true;
    }
    return looked;
}

std::size_t SkipDigits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        ++pos;
    }
    return pos;
}

} // namespace

bool IsIntegerText(std::string_view text, long long min, long long max) {
    text = TrimView(text);
    std::size_t start = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        start = 1;
    }
    // Rejects "", "+", "-" and any non-digit after the sign, such as "12a" or "1 2", since
    // trimming removes only the blanks around the text.
    if (start == text.size() || SkipDigits(text, start) != text.size()) {
        return false;
    }
    // from_chars reads a leading minus but no plus.
    const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A value beyond long long gives result_out_of_range and so false; "+40" with the range [0,
    // 30] reads 40 and fails the bound.
    return error == std::errc() && end == digits.data() + digits.size() && value >= min && value <= max;
}

bool IsFloatText(std::string_view text, std::string_view decimalSeparator) {
    text = TrimView(text);
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
    const std::size_t intStart = pos;
    pos = SkipDigits(text, pos);
    // Digits on either side of the separator count, so with "," the texts "5,", ",5" and "5,5"
    // pass, while "," alone fails the next check.
    std::size_t digitCount = pos - intStart;
    if (!decimalSeparator.empty() && text.substr(pos).starts_with(decimalSeparator)) {
        pos += decimalSeparator.size();
        const std::size_t fracStart = pos;
        pos = SkipDigits(text, pos);
        digitCount += pos - fracStart;
    }
    if (digitCount == 0) {
        return false;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            ++pos;
        }
        const std::size_t expStart = pos;
        pos = SkipDigits(text, pos);
        // An exponent mark needs at least one digit after its optional sign: "1e" and "1e+" fail,
        // "1e+3" passes.
        if (pos == expStart) {
            return false;
        }
    }
    return pos == text.size();
}

bool IsLongColumn(const TSampleRows& rows, std::size_t column) {
    if (!HasColumn(rows, column)) {
        return false;
    }
    for (const auto& row : rows) {
        // A UTF-8 text has at least as many bytes as characters, so the byte size is a cheap first
        // filter before the characters are counted.
        if (column < row.size() && row[column].size() >= LongTextLength &&
            Utf8Length(row[column]) >= LongTextLength) {
            return true;
        }
    }
    return false;
}

bool IsIntegerColumn(const TSampleRows& rows, std::size_t column) {
    return EveryValue(rows, column, [](std::string_view value) {
        return IsIntegerText(value, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
    });
}

bool IsFloatColumn(const TSampleRows& rows, std::size_t column, std::string_view decimalSeparator) {
    return EveryValue(rows, column, [decimalSeparator](std::string_view value) {
        return IsFloatText(value, decimalSeparator) ||
               IsIntegerText(value, std::numeric_limits<long long>::min(),
                             std::numeric_limits<long long>::max());
    });
}

bool IsNumericColumn(const TSampleRows& rows, std::size_t column) {
    // Always uses the full stop, whatever the regional separator is, so "2,5" is not numeric here.
    return EveryValue(rows, column, [](std::string_view value) { return IsFloatText(value, "."); });
}

} // namespace kestrin
