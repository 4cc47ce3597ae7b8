/*
 * Maps PostgreSQL column types to field-type codes through one shared table. The table is searched
 * by OID, or by name once SQL spellings have been turned into catalog names; anything unlisted
 * falls back to ftString.
 */
#include "values/PgFieldTypeMap.h"

#include "platform/TextConv.h"

#include <utility>

namespace kestrin {

// Built once, on the first call, as a function-local static. Several types share a code (float4
// and float8 both give ftFloat; text, json, jsonb and xml all give ftMemo), so a code does not
// lead back to a single type.
const std::vector<TPgFieldTypeEntry>& PgFieldTypeTable() {
    // OIDs of the built-in types are fixed by the server's catalog (pg_type).
    static const std::vector<TPgFieldTypeEntry> table = {
        {21, "int2", TFieldType::ftSmallint},
        {23, "int4", TFieldType::ftInteger},
        {20, "int8", TFieldType::ftLargeint},
        {1700, "numeric", TFieldType::ftBCD},
        {700, "float4", TFieldType::ftFloat},
        {701, "float8", TFieldType::ftFloat},
        {790, "money", TFieldType::ftCurrency},
        {16, "bool", TFieldType::ftBoolean},
        {1082, "date", TFieldType::ftDate},
        {1083, "time", TFieldType::ftTime},
        {1114, "timestamp", TFieldType::ftDateTime},
        {1184, "timestamptz", TFieldType::ftTimeStampOffset},
        {17, "bytea", TFieldType::ftBlob},
        {25, "text", TFieldType::ftMemo},
        {114, "json", TFieldType::ftMemo},
        {3802, "jsonb", TFieldType::ftMemo},
        {142, "xml", TFieldType::ftMemo},
        {1042, "bpchar", TFieldType::ftString},
        {1043, "varchar", TFieldType::ftString},
        {2950, "uuid", TFieldType::ftGuid},
    };
    return table;
}

// A linear scan in table order: 1184 gives ftTimeStampOffset, and the OID of an array type gives
// ftString.
TFieldType FieldTypeOfPgOid(unsigned int oid) {
    for (const auto& entry : PgFieldTypeTable()) {
        if (entry.Oid == oid) {
            return entry.FieldType;
        }
    }
    return TFieldType::ftString;
}

TFieldType FieldTypeOfPgTypeName(std::string_view typeName) {
    // The SQL spellings of the same types, as information_schema and DDL write them.
    static const std::vector<std::pair<std::string_view, std::string_view>> aliases = {
        {"smallint", "int2"},
        {"integer", "int4"},
        {"int", "int4"},
        {"bigint", "int8"},
        {"decimal", "numeric"},
        {"real", "float4"},
        {"double precision", "float8"},
        {"boolean", "bool"},
        {"time without time zone", "time"},
        {"timestamp without time zone", "timestamp"},
        {"timestamp with time zone", "timestamptz"},
        {"character", "bpchar"},
        {"char", "bpchar"},
        {"character varying", "varchar"},
    };
    // An alias, compared without case, is swapped for its catalog name, and any other text is
    // looked up as given. So "INTEGER" and "int4" both give ftInteger, while "character
    // varying(20)" matches neither list and gives ftString.
    std::string_view name = typeName;
    for (const auto& [alias, catalogName] : aliases) {
        if (SameTextAscii(alias, typeName)) {
            name = catalogName;
            break;
        }
    }
    for (const auto& entry : PgFieldTypeTable()) {
        if (SameTextAscii(entry.TypeName, name)) {
            return entry.FieldType;
        }
    }
    return TFieldType::ftString;
}

} // namespace kestrin
