#pragma once
// Text helpers for building SQL: safe literals and replacements that respect quoted text.

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

/// The text as a string literal that means the same under any standard_conforming_strings
/// setting: '...' with quotes doubled, or E'...' with backslashes doubled too when it holds one.
std::string QuoteSqlText(std::string_view text);

/// True for a plain decimal number: optional sign, digits with an optional fraction, an optional
/// exponent. Such a text can stand unquoted in a statement.
bool IsSqlNumberLiteral(std::string_view text);

/// `sql` with every occurrence of `expr` outside quoted literals and quoted names replaced by
/// `literal`. A match must not run on into a longer name (":p_a_0" never matches ":p_a_0_001"),
/// and text put in by earlier replacements is never searched again.
std::string ReplaceParam(std::string_view sql, std::string_view expr, std::string_view literal);

/// Position of the first keyword `word` (any letter case, standing alone) outside quoted text and
/// comments; npos when there is none.
std::size_t FindKeyword(std::string_view sql, std::string_view word);

/// A statement with named parameters (:name) rewritten for libpq ($1, $2, ...): quoted texts,
/// quoted names, comments and "::" casts are left alone. `names` receives each distinct parameter
/// name in the order of its $n; a name used twice gets the same $n.
std::string ConvertNamedParams(std::string_view sql, std::vector<std::string>& names);

} // namespace kestrin
