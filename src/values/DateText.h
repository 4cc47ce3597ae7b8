#pragma once
// Text helpers shared by the date parser's files: replacements with the semantics of the
// program's format rules (left to right, non-overlapping, exact case), ASCII upper-casing and
// calendar arithmetic.

#include <string>
#include <string_view>

namespace kestrin::datetext {

/// Replaces the first occurrence of `from` (when not empty) by `to`.
std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to);
/// Replaces every non-overlapping occurrence of `from` (when not empty) by `to`, left to right.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
/// ASCII letters upper-cased; other bytes unchanged.
std::string UpperAscii(std::string_view text);

/// Days from 1 January 1970 of a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, long long month, long long day);
/// Year, month and day of a day count from 1 January 1970 (proleptic Gregorian calendar).
void CivilFromDays(long long days, long long& year, long long& month, long long& day);

} // namespace kestrin::datetext
