#pragma once
// Text helpers shared by the date parser's files: replacements with the semantics of the
// program's format rules (left to right, non-overlapping, exact case) and ASCII upper-casing.

#include <string>
#include <string_view>

namespace kestrin::datetext {

/// Replaces the first occurrence of `from` (when not empty) by `to`.
std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to);
/// Replaces every non-overlapping occurrence of `from` (when not empty) by `to`, left to right.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
/// ASCII letters upper-cased; other bytes unchanged.
std::string UpperAscii(std::string_view text);

} // namespace kestrin::datetext
