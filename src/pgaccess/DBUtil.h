#pragma once
// Small database functions shared across the program: database type names and the qualified
// class names built from them, and the texts that stand for NULL, empty values and elapsed time.

#include <string>
#include <string_view>

namespace kestrin {

class TDBConnection;
class TPgResult;

/// "Postgres", "MsSql", "Mysql", "Sqlite" or "DBF" when the text contains (in any case)
/// "postgres", "sql server", "mysql", "sqlite" or "dbf", tested in that order; else the text.
std::string NormalizeDBType(std::string_view text);
/// The connection's provider name of a normalised type ("Postgres" gives "PostgreSQL").
std::string GetProviderName(std::string_view dbType);
/// The type of a fixed database code ("PG" gives "Postgres").
std::string GetDBTypeByAbbr(std::string_view abbr);
/// "U" + T + suffix + "." + "T" + T + suffix, with T the normalised type.
std::string GetQualifiedClassName(std::string_view dbType, std::string_view suffix);

/// True for exactly "null" or "(null)".
bool IsNullText(std::string_view text);
/// True for empty text, "-", "--" and "N/A" in any letter case.
bool IsEmptyValueText(std::string_view text);
/// True when the type text contains "varchar", "(" and ")".
bool IsVarcharWithLength(std::string_view typeText);
/// A fetched value as text: a date as yyyy-mm-dd, a time (with or without time zone) as hh:nn:ss,
/// a timestamp (with or without time zone) as yyyy-mm-dd hh:nn:ss; a year beyond 9999 keeps all its
/// digits and a date before year 1 keeps its " BC". Any other type as the server wrote it, NULL as
/// empty.
std::string FieldToText(const TPgResult& result, int row, int column);
/// Parameter name of a field: "Order Date" gives "p_Order_Date_0". Line breaks are dropped, the
/// text is cut at the first "/", and every character other than an ASCII letter, digit or "_"
/// becomes one "_", so the name is always a valid placeholder name.
std::string MakeParamName(std::string_view fieldName);
/// Replaces #yyyy#, #mm#, #dd#, #hh#, #mi# and #ss# (any case) by the current local date and time.
std::string ExpandDateMacros(std::string_view text);
/// "hh:mm:ss" of a duration; the hours may exceed 23.
std::string FormatElapsed(long long milliseconds);
/// The time still needed when `done` of `total` took `elapsed`; 0 when done or total is 0.
double EstimateRemaining(double done, double total, double elapsed);
/// The logon name of a connection: user + "@", server + ":", port + ":" (when above 0) and the
/// database, each part only when set, without a trailing ":".
std::string GetConnectionName(const TDBConnection& connection);
/// Reconnects a connection whose provider is "DBF"; nothing for any other provider.
void ReopenIfDbf(TDBConnection& connection);

} // namespace kestrin
