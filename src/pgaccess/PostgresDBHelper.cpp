/*
 * The PostgreSQL dialect's quoting, upsert and limit text; its other answers are written inline in
 * the class. QuoteName doubles embedded double quotes, so a"b becomes "a""b". GetUpsertSql builds
 * a writable CTE that updates the row by its key and inserts it only when no row was updated.
 */
#include "pgaccess/PostgresDBHelper.h"

#include "platform/TextConv.h"

#include <stdexcept>

namespace kestrin {

std::string TPostgresDBHelper::QuoteName(const std::string& name) const {
    if (IsQuotedIdentifier(name)) {
        return name;
    }
    std::string result = "\"";
    for (const char c : name) {
        result += c;
        if (c == '"') {
            result += '"';
        }
    }
    return result + '"';
}

std::string TPostgresDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                            const std::vector<std::string>& fields,
                                            const std::vector<std::string>& values,
                                            const std::string& keyField) const {
    // The key is matched case-insensitively, and the first matching field wins. With no match,
    // keyIndex stays at fields.size() and the call throws.
    std::size_t keyIndex = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (SameTextAscii(fields[i], keyField)) {
            keyIndex = i;
            break;
        }
    }
    if (keyIndex == fields.size()) {
        throw std::out_of_range("List index out of bounds (-1)");
    }
    // Values pair with fields by position and are pasted as given, so each must already be a SQL
    // literal or expression.
    if (values.size() != fields.size()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(values.size()) + ")");
    }
    const std::string fullName = GetFullTableName(schema, table);
    std::string assignments;
    std::string valueList;
    // For fields id,name, values 1,'x' and key id, this gives SET "name"='x' WHERE "id"=1 and
    // SELECT 1,'x'.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            valueList += ',';
        }
        valueList += values[i];
        if (i != keyIndex) {
            if (!assignments.empty()) {
                assignments += ',';
            }
            assignments += QuoteName(fields[i]) + "=" + values[i];
        }
    }
    const std::string keyCondition = QuoteName(fields[keyIndex]) + "=" + values[keyIndex];
    if (assignments.empty()) {
        // With the key as the only column, an empty SET list would be a syntax error; setting the
        // key to itself keeps the statement valid and still finds the existing row.
        assignments = keyCondition;
    }
    // The INSERT runs only when the UPDATE returned no row. The two parts are joined by CR LF.
    return "WITH upsert AS (UPDATE " + fullName + " SET " + assignments + " WHERE " + keyCondition +
           " RETURNING *)\r\nINSERT INTO " + fullName + " (" + GetQuotedNameList(fields) + ") SELECT " +
           valueList + " WHERE NOT EXISTS (SELECT * FROM upsert)";
}

// Appends at the very end: ("select * from t", 10) gives "select * from t limit 10".
std::string TPostgresDBHelper::AddLimit(const std::string& sql, int count) const {
    return sql + " limit " + std::to_string(count);
}

} // namespace kestrin
