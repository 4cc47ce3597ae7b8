#include "pgaccess/DBUtil.h"

#include "pgaccess/DBConnection.h"
#include "pgaccess/PgConnection.h"
#include "platform/TextConv.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

namespace kestrin {

namespace {

using TNamePair = std::pair<std::string_view, std::string_view>;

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
    return "U" + type + std::string(suffix) + ".T" + type + std::string(suffix);
}

bool IsNullText(std::string_view text) {
    return text == "null" || text == "(null)";
}

bool IsEmptyValueText(std::string_view text) {
    return text.empty() || text == "-" || text == "--" || SameTextAscii(text, "N/A");
}

bool IsVarcharWithLength(std::string_view typeText) {
    return typeText.find("varchar") != std::string_view::npos &&
           typeText.find('(') != std::string_view::npos && typeText.find(')') != std::string_view::npos;
}

std::string FieldToText(const TPgResult& result, int row, int column) {
    // Type OIDs of date, time, timestamp and timestamp with time zone. The server writes them in
    // ISO form, "2024-01-02 03:04:05.678+01"; the text keeps the leading date and time parts.
    constexpr Oid kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184;
    if (result.IsNull(row, column)) {
        return {};
    }
    std::string text = result.Value(row, column);
    const Oid type = result.ColumnType(column);
    const bool digits = !text.empty() && text[0] >= '0' && text[0] <= '9'; // not "infinity"
    if (digits && type == kTime && text.size() > 8) {
        text.erase(8);
    } else if (digits && (type == kTimestamp || type == kTimestampTz) && text.size() > 19 &&
               text[10] == ' ') {
        text.erase(19);
    } else if (digits && type == kDate && text.size() > 10) {
        text.erase(10);
    }
    return text;
}

std::string MakeParamName(std::string_view fieldName) {
    static constexpr std::string_view kReplaced = " .-:\"\\?|`~!@#$%^&*()[]<>'";
    std::string name;
    name.reserve(fieldName.size());
    for (const char c : fieldName) {
        if (c == '\r' || c == '\n') {
            continue;
        }
        name += kReplaced.find(c) != std::string_view::npos ? '_' : c;
    }
    const auto slash = name.find('/');
    if (slash != std::string::npos) {
        name.erase(slash);
    }
    name = "p_" + name;
    // Cut after 28 characters (code points), never inside one.
    name.erase(Utf8Offset(name, 28));
    return name + "_0";
}

std::string ExpandDateMacros(std::string_view text) {
    std::string result(text);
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
        while ((pos = AsciiLower(result).find(macro, pos)) != std::string::npos) {
            result.replace(pos, macro.size(), value);
            pos += value.size();
        }
    }
    return result;
}

std::string FormatElapsed(long long milliseconds) {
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
    if (!name.empty() && name.back() == ':') {
        name.pop_back();
    }
    return name;
}

void ReopenIfDbf(TDBConnection& connection) {
    if (connection.ProviderName == "DBF") {
        connection.Disconnect();
        connection.Connect();
    }
}

} // namespace kestrin
