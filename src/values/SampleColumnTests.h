#pragma once
// Tests of one column of a source sample, used by type inference: does the column hold long texts,
// whole numbers, numbers with the regional decimal separator, numbers with a full stop.
//
// Each test reads the value at the column of every record. Empty values and "N/A" in any letter
// case are skipped (except by the long test); a record too short to have the column counts as an
// empty value. With no records, or a first record without the column, a test is false.

#include "values/DateFormatParser.h"

#include <cstddef>
#include <string_view>

namespace kestrin {

/// The length from which a text counts as long, in characters.
inline constexpr std::size_t LongTextLength = 256;

/// Some value (none skipped) has LongTextLength or more characters.
bool IsLongColumn(const TSampleRows& rows, std::size_t column);
/// At least one value was looked at and every one is a 32-bit signed integer.
bool IsIntegerColumn(const TSampleRows& rows, std::size_t column);
/// The same, every value a number with `decimalSeparator` as its decimal mark or a 64-bit integer.
bool IsFloatColumn(const TSampleRows& rows, std::size_t column, std::string_view decimalSeparator);
/// The same, every value a number with the full stop as its decimal mark.
bool IsNumericColumn(const TSampleRows& rows, std::size_t column);

/// Optional sign and decimal digits, within [min, max]; blanks around the text are allowed.
bool IsIntegerText(std::string_view text, long long min, long long max);
/// Optional sign, digits with at most one `decimalSeparator`, optional exponent ("1e5", "-2,5E-3");
/// blanks around the text are allowed.
bool IsFloatText(std::string_view text, std::string_view decimalSeparator);

} // namespace kestrin
