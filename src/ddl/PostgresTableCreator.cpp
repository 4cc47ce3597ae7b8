/*
 * Supplies PostgreSQL's part of table creation: the column types offered with varchar(255) as the
 * default, the types kept out of keys, lower-case names, a PostgreSQL dialect helper and the
 * DEFAULT clause. The constructor calls Initialize, and Initialize calls the fill and dialect
 * overrides defined here. The base class then builds the statements from these pieces.
 */
#include "ddl/PostgresTableCreator.h"

#include "pgaccess/PostgresDBHelper.h"
#include "platform/TextConv.h"

namespace kestrin {

TPostgresTableCreator::TPostgresTableCreator() {
    // Initialize runs here and not in the base constructor, so that its virtual calls reach these
    // overrides. Afterwards it may replace FDefaultType with the configured text type.
    Initialize();
}

std::unique_ptr<TDBHelper> TPostgresTableCreator::CreateDialect() const {
    return std::make_unique<TPostgresDBHelper>();
}

void TPostgresTableCreator::FillDataTypes() {
    FDataTypes = {"smallint",
                  "integer",
                  "bigint",
                  "decimal",
                  "numeric",
                  "real",
                  "double precision",
                  "serial",
                  "bigserial",
                  "varchar(255)",
                  "char(255)",
                  "text",
                  "timestamp",
                  "interval",
                  "date",
                  "time",
                  "boolean",
                  "bit(n)",
                  "bit varying(n)",
                  "bytea",
                  "xml",
                  "point",
                  "line",
                  "lseg",
                  "box",
                  "path",
                  "polygon",
                  "circle",
                  "cidr",
                  "inet",
                  "macaddr"};
    // Initialize records this value as a type mode before any configured default replaces it.
    FDefaultType = "varchar(255)";
}

void TPostgresTableCreator::FillNonKeyTypes() {
    FNonKeyTypes = {"text", "bytea", "bit varying(n)"};
}

std::string TPostgresTableCreator::AdjustNameCase(const std::string& name) const {
    return AsciiLower(name);
}

std::string TPostgresTableCreator::GetDefaultClause() const {
    const TFieldInfo& field = FieldInfo();
    const std::string type = AsciiLower(field.FieldType);
    // The timestamp test runs on the lower-cased type, so it also matches "timestamp with time
    // zone". The date test compares FieldType exactly as written.
    if (type.find("timestamp") != std::string::npos || field.FieldType == "date") {
        return " DEFAULT now() ";
    }
    // The default is a value, never SQL: quotes are doubled, and a backslash makes it an escape
    // string with the backslashes doubled, so that the literal ends where it should whatever the
    // server's standard_conforming_strings.
    const std::string& value = field.DefaultValue;
    std::string escaped = Dialect().EscapeString(value);
    // With no backslash, O'Brien gives " DEFAULT 'O''Brien' ". The text a\b has its backslash
    // doubled and is written as " DEFAULT E'a\\b' ".
    if (value.find('\\') == std::string::npos) {
        return " DEFAULT '" + escaped + "' ";
    }
    std::string doubled;
    for (const char c : escaped) {
        doubled += c;
        if (c == '\\') {
            doubled += '\\';
        }
    }
    return " DEFAULT E'" + doubled + "' ";
}

} // namespace kestrin
