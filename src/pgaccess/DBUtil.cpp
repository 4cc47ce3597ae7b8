/*
 * Maps between spellings of database types, provider names and class names, and formats values for
 * display and SQL: the text of date and time fields, parameter names, date macros, elapsed and
 * remaining time, and a connection's name. The name tables are small fixed arrays searched in
 * order, and input with no match is returned unchanged, so an unknown type passes through instead
 * of failing. GetQualifiedClassName builds on NormalizeDBType to form the names that type-specific
 * classes are created by.
 */
#include "pgaccess/DBUtil.h"

#include "pgaccess/DBConnection.h"
#include "pgaccess/PgConnection.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

namespace kestrin {

namespace {

using TNamePair = std::pair<std::string_view, std::string_view>;

// Exact-match linear search; an unknown key is returned as given, e.g. GetProviderName("Oracle")
// gives "Oracle".
template <std::size_t N> std::string Lookup(const std::array<TNamePair, N>& table, std::string_view key) {
    for (const auto& [from, to] : table) {
        if (from == key) {
            return std::string(to);
        }
    }
    return std::string(key);
}

} // namespace

std::string NormalizeDBType(std::string_view text) {
    static constexpr std::array<TNamePair, 5> kTypes = {{
        {"postgres", "Postgres"},
        {"sql server", "MsSql"},
        {"mysql", "Mysql"},
        {"sqlite", "Sqlite"},
        {"dbf", "DBF"},
    }};
    const std::string lower = AsciiLower(text);
    // Matches by substring of the lower-cased text, taking the first hit in table order:
    // "Microsoft SQL Server" gives "MsSql". Text with no match keeps its original case.
    for (const auto& [part, type] : kTypes) {
        if (lower.find(part) != std::string::npos) {
            return std::string(type);
        }
    }
    return std::string(text);
}

std::string GetProviderName(std::string_view dbType) {
    static constexpr std::array<TNamePair, 4> kProviders = {{
        {"MsSql", "SQL Server"},
        {"Mysql", "MySQL"},
        {"Postgres", "PostgreSQL"},
        {"Sqlite", "SQLite"},
    }};
    return Lookup(kProviders, dbType);
}

std::string GetDBTypeByAbbr(std::string_view abbr) {
    static constexpr std::array<TNamePair, 5> kTypes = {{
        {"My", "Mysql"},
        {"Ora", "Oracle"},
        {"PG", "Postgres"},
        {"Sql", "MsSql"},
        {"Mdb", "Access"},
    }};
    return Lookup(kTypes, abbr);
}

std::string GetQualifiedClassName(std::string_view dbType, std::string_view suffix) {
    const std::string type = NormalizeDBType(dbType);
    // For "PostgreSQL" and "DBLogonOption" this gives
    // "UPostgresDBLogonOption.TPostgresDBLogonOption".
    return "U" + type + std::string(suffix) + ".T" + type + std::string(suffix);
}

bool IsNullText(std::string_view text) {
    // The match is case-sensitive, so "NULL" does not count.
    return text == "null" || text == "(null)";
}

bool IsEmptyValueText(std::string_view text) {
    // Only "N/A" ignores case; "-" and "--" must match exactly.
    return text.empty() || text == "-" || text == "--" || SameTextAscii(text, "N/A");
}

bool IsVarcharWithLength(std::string_view typeText) {
    return typeText.find("varchar") != std::string_view::npos &&
           typeText.find('(') != std::string_view::npos && typeText.find(')') != std::string_view::npos;
}

std::string FieldToText(const TPgResult& result, int row, int column) {
    // Type OIDs of date, time, time with time zone, timestamp and timestamp with time zone. The
    // server writes them in ISO form, "2024-01-02 03:04:05.678+01", with " BC" after dates before
    // year 1 and with more than four year digits after year 9999. The text keeps the date and the
    // time to the second (and " BC"); fractions and offsets are dropped.
    constexpr Oid kDate = 1082, kTime = 1083, kTimeTz = 1266, kTimestamp = 1114, kTimestampTz = 1184;
    if (result.IsNull(row, column)) {
        return {};
    }
    std::string text = result.Value(row, column);
    const Oid type = result.ColumnType(column);
    const bool digits = !text.empty() && text[0] >= '0' && text[0] <= '9'; // not "infinity"
    // A value that does not start with a digit, such as "infinity" or "-infinity", and any date
    // value are returned untouched.
    if (!digits || type == kDate) {
        return text;
    }
    constexpr std::string_view kBc = " BC";
    // The era marker is removed before cutting and added back afterwards, so "2024-01-02
    // 03:04:05.678 BC" becomes "2024-01-02 03:04:05 BC".
    const bool bc = text.ends_with(kBc);
    if (bc) {
        text.erase(text.size() - kBc.size());
    }
    // Length of "hh:mm:ss".
    constexpr std::size_t kTimeLength = 8;
    if (type == kTime || type == kTimeTz) {
        // A time such as "03:04:05.678+01" is cut to its first 8 characters, "03:04:05".
        if (text.size() > kTimeLength) {
            text.erase(kTimeLength);
        }
    } else if (type == kTimestamp || type == kTimestampTz) {
        const auto space = text.find(' ');
        // The cut falls after the first space plus hh:mm:ss, so a year with more than four digits
        // only moves the space and the cut still lands after the seconds.
        if (space != std::string::npos && text.size() > space + 1 + kTimeLength) {
            text.erase(space + 1 + kTimeLength);
        }
    }
    return bc ? text + std::string(kBc) : text;
}

std::string MakeParamName(std::string_view fieldName) {
    std::string text;
    text.reserve(fieldName.size());
    for (const char c : fieldName) {
        if (c != '\r' && c != '\n') {
            text += c;
        }
    }
    // Everything from the first "/" on is dropped, so "amount/total" becomes "amount".
    const auto slash = text.find('/');
    if (slash != std::string::npos) {
        text.erase(slash);
    }
    // The name becomes part of a placeholder, so only ASCII letters, digits and "_" stay; every
    // other character (a UTF-8 sequence counts as one) becomes one "_".
    std::string name = "p_";
    const bool utf8 = IsValidUtf8(text);
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool keep =
            (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_';
        name += keep ? static_cast<char>(b) : '_';
        // In valid UTF-8 a multi-byte character is skipped as a whole sequence and gives one "_";
        // otherwise each byte gives one "_".
        i += utf8 ? Utf8Offset(std::string_view(text).substr(i), 1) : 1;
    }
    // Capped at 28 characters before the suffix is added; "Größe" gives "p_Gr__e", then
    // "p_Gr__e_0".
    name.resize(std::min<std::size_t>(name.size(), 28));
    return name + "_0";
}

std::string ExpandDateMacros(std::string_view text) {
    std::string result(text);
    // Text without "#" is returned without reading the clock.
    if (result.find('#') == std::string::npos) {
        return result;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16]; // fits any int, so the compiler sees no possible truncation
    const auto two = [&](int value) {
        std::snprintf(buffer, sizeof buffer, "%.2d", value);
        return std::string(buffer);
    };
    std::snprintf(buffer, sizeof buffer, "%.4d", local.tm_year + 1900);
    const std::array<std::pair<std::string_view, std::string>, 6> macros = {{
        {"#yyyy#", std::string(buffer)},
        {"#mm#", two(local.tm_mon + 1)},
        {"#dd#", two(local.tm_mday)},
        {"#hh#", two(local.tm_hour)},
        {"#mi#", two(local.tm_min)},
        {"#ss#", two(local.tm_sec)},
    }};
    for (const auto& [macro, value] : macros) {
        std::size_t pos = 0;
        // Each search runs on a lower-cased copy of the current result, so "#YYYY#" is replaced
        // too. pos moves past the inserted value, so an inserted value is never searched again.
        while ((pos = AsciiLower(result).find(macro, pos)) != std::string::npos) {
            result.replace(pos, macro.size(), value);
            pos += value.size();
        }
    }
    return result;
}

std::string FormatElapsed(long long milliseconds) {
    // Rounds to whole seconds: 3661499 ms gives 3661 s, shown as "01:01:01". Hours do not wrap, so
    // 100 hours show as "100:00:00".
    const long long totalSeconds = std::llround(static_cast<double>(milliseconds) / 1000.0);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld:%.2lld", totalSeconds / 3600, totalSeconds / 60 % 60,
                  totalSeconds % 60);
    return buffer;
}

double EstimateRemaining(double done, double total, double elapsed) {
    if (done == 0 || total == 0) {
        return 0;
    }
    // Scales the elapsed time by the fraction still to do: 25 of 100 done after 30 s gives 30/0.25
    // − 30 = 90 s. Zero done or a zero total returns 0 instead of dividing by zero.
    return elapsed / (done / total) - elapsed;
}

std::string GetConnectionName(const TDBConnection& connection) {
    std::string name;
    if (!connection.Username.empty()) {
        name += connection.Username + "@";
    }
    if (!connection.Server.empty()) {
        name += connection.Server + ":";
    }
    if (connection.Port > 0) {
        name += std::to_string(connection.Port) + ":";
    }
    name += connection.Database;
    // Only a trailing ":" is removed; with no database, "u@host:5432:" becomes "u@host:5432".
    if (!name.empty() && name.back() == ':') {
        name.pop_back();
    }
    return name;
}

void ReopenIfDbf(TDBConnection& connection) {
    // Only a DBF connection is closed and opened again; a connection with any other provider is
    // left as it is.
    if (connection.ProviderName == "DBF") {
        connection.Disconnect();
        connection.Connect();
    }
}

} // namespace kestrin
