// Cleaning proposed names and checking typed ones.

#include "ddl/TableCreator.h"
#include "platform/TextConv.h"

#include <algorithm>

namespace kestrin {
namespace {

// Scanning resumes after the inserted text, so the replacement is never searched again: replacing
// "a" with "aa" in "aa" gives "aaaa" instead of looping.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// Empty parts are kept, so the pieces always join back into the text. "a..b" gives "a", "", "b". A
// trailing separator adds a final empty part. An empty text gives one empty part, so callers
// always get at least one element.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = text.find(separator, start);
        parts.push_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) {
            return parts;
        }
        start = pos + 1;
    }
}

} // namespace

// Each entry of both lists is a whole string, removed wherever it occurs. Quote characters are
// taken out before invalid ones. The name is otherwise left as it is, with no case change or
// cutting.
std::string TTableCreator::StripChars(const std::string& name) const {
    std::string result = name;
    for (const auto& c : FQuoteChars) {
        ReplaceAll(result, c, "");
    }
    for (const auto& c : FInvalidChars) {
        ReplaceAll(result, c, "");
    }
    return result;
}

std::string TTableCreator::ReplaceSeparators(std::string name) const {
    // "<br/>" and "<br>" come first in the list, so each becomes one "_".
    for (const auto& separator : FSeparatorChars) {
        ReplaceAll(name, separator, "_");
    }
    // Full-width characters are turned into "_" only after every separator has been replaced.
    for (const auto& c : FFullWidthChars) {
        ReplaceAll(name, c, "_");
    }
    return name;
}

// Cutting counts characters, not bytes, and case adjustment runs on the already shortened text.
std::string TTableCreator::CutAndAdjust(const std::string& name, int maxLength) const {
    std::string result = name;
    // Utf8Offset gives the byte position where character maxLength begins, so a multi-byte
    // character is never split. With a limit of 3, a name of five two-byte characters keeps its
    // first 6 bytes.
    if (Utf8Length(result) > static_cast<std::size_t>(maxLength)) {
        result.resize(Utf8Offset(result, static_cast<std::size_t>(maxLength)));
    }
    return AdjustNameCase(result);
}

// Order matters. Surrounding space is trimmed before stripping, and separators become "_" after
// stripping. The length limit applies last, so the result never exceeds GetMaxTableNameLength()
// characters.
std::string TTableCreator::GetValidTableName(const std::string& name) const {
    return CutAndAdjust(ReplaceSeparators(StripChars(Trim(name))), GetMaxTableNameLength());
}

// Unlike table names, field names have their dotted path simplified after stripping. This runs
// before separators are replaced, so the dots and dashes it inspects are still present.
std::string TTableCreator::GetValidFieldName(const std::string& name) const {
    return CutAndAdjust(ReplaceSeparators(SimplifyDottedPath(StripChars(Trim(name)))),
                        GetMaxFieldNameLength());
}

// A dotted path such as items.item or order-item.item_id names a field inside a repeated or
// compound element; the element part that only repeats the field's own name is dropped.
std::string TTableCreator::SimplifyDottedPath(const std::string& name) const {
    // Each adjacent pair of path parts is tested. Positions are searched in the current result,
    // which earlier pairs may already have shortened.
    const std::vector<std::string> parts = SplitAt(name, '.');
    std::string result = name;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& part = parts[i];
        const std::string& next = parts[i + 1];
        // Plural case, traced with "items.item". The parts are "items" and "item". "items" equals
        // "item" + "s", so everything up to and including "items." is dropped, leaving "item".
        if (part == next + "s") {
            const std::size_t pos = result.find(part + ".");
            if (pos != std::string::npos) {
                result = result.substr(pos + part.size() + 1);
            }
            continue;
        }
        const std::size_t dash = part.find('-');
        // Dash case, traced with "order-item.item_id". The dash sits at 5 and the suffix is
        // "item". "item_id" starts with "item", so the first "order-item" becomes "order", giving
        // "order.item_id".
        if (dash != std::string::npos && next.starts_with(std::string_view(part).substr(dash + 1))) {
            const std::size_t pos = result.find(part);
            if (pos != std::string::npos) {
                // Only the first occurrence of the part is replaced, and the dot after it stays.
                result.replace(pos, part.size(), part.substr(0, dash));
            }
        }
    }
    return result;
}

std::string TTableCreator::CheckName(const std::string& name, std::string_view what, int maxLength) const {
    // An overlong name is reported on its own. Character checks are skipped in that case, so a
    // name fails on at most one kind of problem per call.
    if (Utf8Length(name) > static_cast<std::size_t>(maxLength)) {
        return std::string(what) + " length can not > " + std::to_string(maxLength) + ".";
    }
    std::string found;
    // Invalid characters and separators are both refused in typed names, even though proposed
    // names only have separators turned into "_". Every entry found is listed, each followed by a
    // space.
    for (const auto* list : {&FInvalidChars, &FSeparatorChars}) {
        for (const auto& c : *list) {
            if (name.find(c) != std::string::npos) {
                found += c + " ";
            }
        }
    }
    if (found.empty()) {
        // An empty string means the name passed both checks.
        return {};
    }
    return std::string(what) + " can not contain char \" " + found + " \".";
}

std::string TTableCreator::CheckTableName(const std::string& name) const {
    return CheckName(name, "Table Name", GetMaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(const std::string& name) const {
    return CheckName(name, "Field Name", GetMaxFieldNameLength());
}

std::string TTableCreator::CheckIndexName(const std::string& name) const {
    // Index names share the field-name length limit; there is no separate index limit.
    return CheckName(name, "Index Name", GetMaxFieldNameLength());
}

std::string TTableCreator::MakeIndexName(const std::string& name) const {
    // The table name comes from the checked table info, so that info must be available before
    // index names are made.
    const std::string& table = CheckedTableInfo().TableName;
    std::string result = name;
    // The test is ASCII case-insensitive. With table "orders", "idx_ORDERS" already ends with it
    // and gets no suffix.
    const bool endsWithTable =
        result.size() >= table.size() &&
        SameTextAscii(std::string_view(result).substr(result.size() - table.size()), table);
    if (!IndexNamesPerTable() && !endsWithTable) {
        // With table "orders", "idx name" becomes "idx name_orders" here and "idxname_orders"
        // after the spaces are removed.
        result += "_" + table;
    }
    ReplaceAll(result, " ", "");
    // Cutting happens after the table suffix is added, so a long base name can lose part of that
    // suffix.
    if (Utf8Length(result) > static_cast<std::size_t>(GetMaxFieldNameLength())) {
        result.resize(Utf8Offset(result, static_cast<std::size_t>(GetMaxFieldNameLength())));
    }
    // Dots become "_" only after cutting. Both are one byte, so the length stays within the limit.
    ReplaceAll(result, ".", "_");
    return result;
}

bool IsReservedKeyword(std::string_view name) {
    // PostgreSQL 15's reserved keywords, those that may name a function or type included: none
    // of them can stand unquoted as the name of an index.
    static constexpr std::string_view words[] = {"all",
                                                 "analyse",
                                                 "analyze",
                                                 "and",
                                                 "any",
                                                 "array",
                                                 "as",
                                                 "asc",
                                                 "asymmetric",
                                                 "authorization",
                                                 "binary",
                                                 "both",
                                                 "case",
                                                 "cast",
                                                 "check",
                                                 "collate",
                                                 "collation",
                                                 "column",
                                                 "concurrently",
                                                 "constraint",
                                                 "create",
                                                 "cross",
                                                 "current_catalog",
                                                 "current_date",
                                                 "current_role",
                                                 "current_schema",
                                                 "current_time",
                                                 "current_timestamp",
                                                 "current_user",
                                                 "default",
                                                 "deferrable",
                                                 "desc",
                                                 "distinct",
                                                 "do",
                                                 "else",
                                                 "end",
                                                 "except",
                                                 "false",
                                                 "fetch",
                                                 "for",
                                                 "foreign",
                                                 "freeze",
                                                 "from",
                                                 "full",
                                                 "grant",
                                                 "group",
                                                 "having",
                                                 "ilike",
                                                 "in",
                                                 "initially",
                                                 "inner",
                                                 "intersect",
                                                 "into",
                                                 "is",
                                                 "isnull",
                                                 "join",
                                                 "lateral",
                                                 "leading",
                                                 "left",
                                                 "like",
                                                 "limit",
                                                 "localtime",
                                                 "localtimestamp",
                                                 "natural",
                                                 "not",
                                                 "notnull",
                                                 "null",
                                                 "offset",
                                                 "on",
                                                 "only",
                                                 "or",
                                                 "order",
                                                 "outer",
                                                 "overlaps",
                                                 "placing",
                                                 "primary",
                                                 "references",
                                                 "returning",
                                                 "right",
                                                 "select",
                                                 "session_user",
                                                 "similar",
                                                 "some",
                                                 "symmetric",
                                                 "table",
                                                 "tablesample",
                                                 "then",
                                                 "to",
                                                 "trailing",
                                                 "true",
                                                 "union",
                                                 "unique",
                                                 "user",
                                                 "using",
                                                 "variadic",
                                                 "verbose",
                                                 "when",
                                                 "where",
                                                 "window",
                                                 "with"};
    // Only ASCII letters are lowered, so "SELECT" and "Select" both match "select". The search is
    // a linear scan of the list.
    const std::string lower = AsciiLower(name);
    return std::find(std::begin(words), std::end(words), lower) != std::end(words);
}

bool IsPlainIdentifier(std::string_view name) {
    // An empty name is never plain.
    if (name.empty()) {
        return false;
    }
    // Underscore counts as a letter here, so "_a1" is plain while "2nd" is not.
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!isLetter(name.front())) {
        return false;
    }
    for (const char c : name) {
        // Any byte outside ASCII letters, digits and underscore fails. A name with "é" or a "-"
        // therefore needs quoting even when it is not reserved.
        if (!isLetter(c) && !(c >= '0' && c <= '9')) {
            return false;
        }
    }
    return true;
}

} // namespace kestrin
