#pragma once
// Splits an SQL script into statements at ";" outside string constants, quoted names, dollar
// quotes and comments, the way the PostgreSQL server reads them.

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

/// The statements of `script`, each trimmed and without its ";"; blank statements are dropped.
/// Comments stay inside the statement they belong to. An unterminated quote or comment runs to
/// the end of the script, which the server then reports.
std::vector<std::string> SplitSqlScript(std::string_view script);

} // namespace kestrin
