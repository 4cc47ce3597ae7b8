/*
 * Builds the SQL statements a writer sends for a table structure, and turns each source value into
 * a literal that replaces a column's parameter in statement text. SetTableStruct must be called
 * first: it stores the structure and creates the dialect. Each Get*Sql builder then runs
 * PrepareColumns, which builds parameter names, sorts the columns into date, number and LOB
 * classes, resets each column's number shape, builds the parameter expressions and caches
 * per-column render data. A value goes through StageValueInto, which uses a fast path for common
 * values when ShortCuts is on and the column is prepared, and otherwise StageAnyValue. ApplyStaged
 * then writes the staged value into the row text. The first number read in a column fixes that
 * column's shape in FNumberFormats, and ParseNumber and NumberValue both read and set it.
 */
#include "writing/SqlCreator.h"

#include "app/Log.h"
#include "pgaccess/DBHelper.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/DBUtil.h"
#include "platform/TextConv.h"
#include "values/DBTableStruct.h"
#include "values/DateFormatParser.h"
#include "values/DateText.h"
#include "writing/SqlText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace kestrin {

using datetext::ReplaceAll;
using datetext::UpperAscii;

bool IsDateFieldType(TFieldType type) {
    using enum TFieldType;
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp ||
           type == ftTimeStampOffset;
}

bool IsNumberFieldType(TFieldType type) {
    using enum TFieldType;
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftFloat ||
           type == ftCurrency || type == ftBCD || type == ftAutoInc || type == ftLargeint ||
           type == ftShortint;
}

// A subset of IsNumberFieldType without ftFloat, ftCurrency and ftBCD. NumberValue uses it to
// refuse fractions, and StageCommonValue uses it to send any text with a "." to the general
// reading.
bool IsIntegerFieldType(TFieldType type) {
    using enum TFieldType;
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc ||
           type == ftLargeint || type == ftShortint;
}

// ClassifyColumns puts both LOB groups into FLobColumns, but only this group sets FHasBinaryLob.
// IsByteaColumn also requires the database type name to contain "bytea".
bool IsBinaryLobFieldType(TFieldType type) {
    using enum TFieldType;
    return type == ftVarBytes || type == ftBlob || type == ftGraphic || type == ftOraBlob;
}

bool IsTextLobFieldType(TFieldType type) {
    using enum TFieldType;
    return type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
}

// The name is trimmed and lowered, so " TIMESTAMPTZ" matches, and "timestamp(3) with time zone"
// matches through the third test. "timestamp without time zone" and "timestamp(3) without time
// zone" match no test, because "without" breaks the phrase "with time zone".
bool IsZonedDBTypeName(std::string_view dbTypeName) {
    const std::string lower = AsciiLower(Trim(dbTypeName));
    return lower == "timestamptz" || lower.starts_with("timestamp with time zone") ||
           (lower.starts_with("timestamp(") && lower.find("with time zone") != std::string::npos);
}

// The word is trimmed and lowered before the exact search in the two lists, so " YES" and "Off"
// are read. Digits such as "1" or "0" give nothing here; BooleanValue reads them as numbers
// instead.
std::optional<bool> ReadBooleanWord(std::string_view text) {
    static constexpr std::string_view trueWords[] = {"true", "t", "y", "yes", "on", "\xe6\x98\xaf"};
    static constexpr std::string_view falseWords[] = {"false", "f", "n", "no", "off", "\xe5\x90\xa6"};
    const std::string word = AsciiLower(Trim(text));
    if (std::find(std::begin(trueWords), std::end(trueWords), word) != std::end(trueWords)) {
        return true;
    }
    if (std::find(std::begin(falseWords), std::end(falseWords), word) != std::end(falseWords)) {
        return false;
    }
    return std::nullopt;
}

namespace {

// An exact, case-sensitive comparison, unlike IsDateColumn and IsNumberColumn. Parameter names
// that differ only in case therefore do not count as duplicates.
bool ContainsName(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n == name; });
}

std::string JoinTexts(const std::vector<std::string>& texts, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            result += separator;
        }
        result += texts[i];
    }
    return result;
}

/// "'&" becomes "&"; with `lineBreaks`, carriage returns and line feeds become blanks.
std::string CleanValue(std::string_view value, bool lineBreaks) {
    std::string result = ReplaceAll(value, "'&", "&");
    if (lineBreaks) {
        std::replace(result.begin(), result.end(), '\r', ' ');
        std::replace(result.begin(), result.end(), '\n', ' ');
    }
    return result;
}

// Empty text is false, so a lone "_" after the cut is never read as a counter.
bool IsAllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// Texts that stand for no number in a number column.
bool IsNullNumberWord(std::string_view lower) {
    // Callers pass trimmed, lowered text, so "NULL", " N/A " and an empty value all match.
    static constexpr std::string_view words[] = {"", "null", "(null)", "n/a", "na", "nan", "-", "--"};
    return std::find(std::begin(words), std::end(words), lower) != std::end(words);
}

/// A date template with an offset field in front. Values get "+00 " in front: read so, the result's
/// UTC clock time is the source's clock time whatever the session's zone, daylight-saving gaps and
/// overlaps included, and text after the template's end is ignored as without the offset.
std::string OffsetTemplate(std::string_view format) {
    // "FX" must stay the template's first item.
    if (format.size() >= 2 && SameTextAscii(format.substr(0, 2), "FX")) {
        // For example, "FXYYYY-MM-DD" becomes "FXTZH YYYY-MM-DD" and "YYYY-MM-DD" becomes "TZH
        // YYYY-MM-DD". Either way the "+00 " put in front of the value is read by TZH.
        return "FXTZH " + std::string(format.substr(2));
    }
    return "TZH " + std::string(format);
}

} // namespace

TSqlCreator::TSqlCreator() : FNumberParser() {}
TSqlCreator::~TSqlCreator() = default;

// Only a pointer is kept, so the structure must outlive this creator. The dialect is rebuilt on
// every call. Prepared names, expressions and render columns still describe the earlier structure
// until PrepareColumns or a Get*Sql builder runs again.
void TSqlCreator::SetTableStruct(TDBTableStruct& tableStruct) {
    FTableStruct = &tableStruct;
    FDialect = TDBObjectFactory::CreateDBHelper(tableStruct.DBType());
}

// Every statement builder and dialect-dependent expression passes through here, so any use before
// SetTableStruct raises std::logic_error.
TDBHelper& TSqlCreator::Dialect() const {
    if (!FDialect) {
        throw std::logic_error("TSqlCreator: no table structure");
    }
    return *FDialect;
}

const std::vector<std::string>& TSqlCreator::StructFieldNames() const {
    if (!FTableStruct) {
        throw std::logic_error("TSqlCreator: no table structure");
    }
    return FTableStruct->FieldNames;
}

// A field with no entry in FieldTypes reads as ftUnknown, which falls into none of the type
// groups. An index past the field names raises std::out_of_range from at().
TFieldType TSqlCreator::FieldType(std::size_t i) const {
    const auto& types = FTableStruct->FieldTypes;
    const auto found = types.find(StructFieldNames().at(i));
    return found == types.end() ? TFieldType::ftUnknown : found->second;
}

std::string TSqlCreator::FieldDBType(std::size_t i) const {
    return FTableStruct->FieldDBTypes.Value(StructFieldNames().at(i));
}

// The order matters. BuildParamExprs needs the parameter names and the column classes.
// BuildRenderColumns comes last because it reads names, classes and the dialect. Resetting
// FNumberFormats makes every statement build detect each column's number shape again from its
// first value.
void TSqlCreator::PrepareColumns() {
    BuildParamNames();
    ClassifyColumns();
    FNumberFormats.assign(StructFieldNames().size(), TNumberFormat::nfUndefined);
    BuildParamExprs();
    FTableStruct->DateParser().ClearCaches();
    BuildRenderColumns();
}

// Fills one render column per field, indexed like the field names and FParamNames. This lets
// StageCommonValue and ApplyStaged test flags instead of searching name lists.
void TSqlCreator::BuildRenderColumns() {
    const auto& names = StructFieldNames();
    FRenderColumns.assign(names.size(), TRenderColumn{});
    for (std::size_t i = 0; i < names.size(); ++i) {
        TRenderColumn& column = FRenderColumns[i];
        column.Placeholder = ":" + FParamNames[i];
        column.Date = IsDateColumn(names[i]);
        column.Boolean = FieldType(i) == TFieldType::ftBoolean;
        column.Number = IsNumberColumn(names[i]);
        column.Bytea = IsByteaColumn(i);
        column.Integer = IsIntegerFieldType(FieldType(i));
        if (column.Date) {
            // NormalizeDate detects a format per value also for the name with blanks around it.
            const std::string format = FTableStruct->DateFormats.Value(names[i]);
            // A format of the detect name with blanks around it still means per-record detection,
            // so such a column never gets DateAsIs. Its values must carry their own templates.
            column.DateAsIs = !SameTextAscii(Trim(format), DetectPerRecordFormat) &&
                              FTableStruct->DateParser().KeepsValues(format);
        }
        if (FTableStruct->NullIfs.Contains(names[i])) {
            column.NullIf = FTableStruct->NullIfs.Value(names[i]);
        }
    }
    FDateKeyword = Dialect().GetDateKeyword();
    // Any database type name containing "postgres" in any case gives True and False; any other
    // name gives 1 and 0. StageAnyValue makes the same test per value, so both paths agree.
    FBooleanWords = AsciiLower(FTableStruct->DBType()).find("postgres") != std::string::npos;
}

// Renames a parameter until it is unique among those already built, in field order. The first
// field keeps its name, and later duplicates get a numbered suffix after the cut position.
void TSqlCreator::BuildParamNames() {
    FRenderColumns.clear();
    FParamNames.clear();
    for (const std::string& field : StructFieldNames()) {
        std::string name = MakeParamName(field);
        while (ContainsName(FParamNames, name)) {
            const std::size_t cut = Utf8Offset(name, 26);
            int counter = 1;
            if (cut < name.size()) {
                const std::string_view rest = std::string_view(name).substr(cut);
                // A suffix of "_" plus one to eight digits continues the count: "_001" after the
                // cut gives counter 2, so the name becomes the cut prefix plus "_002". Any other
                // text after the cut starts again at "_001".
                if (rest.size() > 1 && rest[0] == '_' && IsAllDigits(rest.substr(1)) && rest.size() < 10) {
                    counter = std::atoi(std::string(rest.substr(1)).c_str()) + 1;
                }
            }
            char suffix[16];
            // %03d pads to at least three digits: 1 gives "_001", 12 gives "_012", 1000 gives
            // "_1000". Sixteen bytes hold any int.
            std::snprintf(suffix, sizeof suffix, "_%03d", counter);
            name = name.substr(0, cut) + suffix;
        }
        FParamNames.push_back(std::move(name));
    }
}

// This clears FRenderColumns, so the *Rendered checks and RenderValue work out each column's class
// per value until BuildRenderColumns runs again.
void TSqlCreator::ClassifyColumns() {
    FRenderColumns.clear();
    FDateColumns.clear();
    FNumberColumns.clear();
    FLobColumns.clear();
    FHasBinaryLob = false;
    const auto& names = StructFieldNames();
    // With field types, each column lands in at most one class, tested in the order date, number,
    // LOB. Without field types, no column is a LOB.
    if (!FTableStruct->FieldTypes.empty()) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const TFieldType type = FieldType(i);
            if (IsDateFieldType(type)) {
                FDateColumns.push_back(names[i]);
            } else if (IsNumberFieldType(type)) {
                FNumberColumns.push_back(names[i]);
            } else if (IsBinaryLobFieldType(type) || IsTextLobFieldType(type)) {
                FLobColumns.push_back(names[i]);
                FHasBinaryLob = FHasBinaryLob || IsBinaryLobFieldType(type);
            }
        }
    } else {
        for (const auto& [name, format] : FTableStruct->DateFormats) {
            FDateColumns.push_back(name);
        }
        // Numbers named by the SQL-file writer take priority over the structure's own list. The
        // choice is between whole lists; the two are not merged.
        FNumberColumns = !FileNumberColumns.empty() ? FileNumberColumns : FTableStruct->NumberColumns;
    }
}

// Case-insensitive comparison, so "OrderDate" matches a date class entry "orderdate".
bool TSqlCreator::IsDateColumn(const std::string& column) const {
    return std::any_of(FDateColumns.begin(), FDateColumns.end(),
                       [&](const std::string& n) { return SameTextAscii(n, column); });
}

bool TSqlCreator::IsNumberColumn(const std::string& column) const {
    return std::any_of(FNumberColumns.begin(), FNumberColumns.end(),
                       [&](const std::string& n) { return SameTextAscii(n, column); });
}

// Some examples: "timestamp(3) with time zone" gives timestamptz, "time with time zone" gives
// timetz, "time(0)" gives time, "date" gives date, and any other name, such as "datetime", falls
// back to timestamp. With no type name, the field type decides.
std::string TSqlCreator::DateCastType(std::size_t i) const {
    const std::string dbType = AsciiLower(Trim(FieldDBType(i)));
    if (dbType.empty()) {
        switch (FieldType(i)) {
        case TFieldType::ftDate:
            return "date";
        case TFieldType::ftTime:
            return "time";
        case TFieldType::ftTimeStampOffset:
            return "timestamptz";
        default:
            return "timestamp";
        }
    }
    if (IsZonedDBTypeName(dbType)) {
        return "timestamptz";
    }
    if (dbType == "date") {
        return "date";
    }
    if (dbType == "timetz" ||
        (dbType.starts_with("time") && dbType.find("with time zone") != std::string::npos &&
         !dbType.starts_with("timestamp"))) {
        return "timetz";
    }
    if (dbType.starts_with("time") && !dbType.starts_with("timestamp")) {
        return "time";
    }
    return "timestamp";
}

// Without a database type the expression is the bare placeholder, which is also what
// HasPlainParamExpr looks for. Otherwise the dialect decides the expression.
std::string TSqlCreator::PlainParamExpr(std::size_t i) const {
    const std::string dbType = FieldDBType(i);
    return dbType.empty() ? ":" + FParamNames[i] : Dialect().GetParamExpr(FParamNames[i], dbType);
}

// Builds one expression per field in field order, so FParamExprs[i] lines up with the field names
// and FParamNames. GetInsertSql joins them as they stand.
void TSqlCreator::BuildParamExprs() {
    FParamExprs.clear();
    const auto& names = StructFieldNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string dbType = FieldDBType(i);
        // The LOB test uses exact names and comes before the date test, so a LOB column never gets
        // a date conversion call.
        const bool lob = std::any_of(FLobColumns.begin(), FLobColumns.end(),
                                     [&](const std::string& n) { return n == names[i]; });
        if (lob) {
            FParamExprs.push_back(dbType.empty() ? ":" + FParamNames[i]
                                                 : Dialect().GetLobParamExpr(FParamNames[i], dbType));
        } else if (IsDateColumn(names[i])) {
            FParamExprs.push_back(DateParamExpr(i));
        } else {
            FParamExprs.push_back(PlainParamExpr(i));
        }
    }
}

// ApplyStaged and RenderNull call this again to find the text to replace. It must give the same
// text BuildParamExprs gave, which holds while the structure's formats and the dialect are
// unchanged.
std::string TSqlCreator::DateParamExpr(std::size_t i) const {
    const std::string& column = StructFieldNames().at(i);
    if (!Dialect().HasStringToDateFunction()) {
        return PlainParamExpr(i);
    }
    // Without field types, each date column is read as ftDateTime when the conversion function is
    // chosen.
    const TFieldType type = FTableStruct->FieldTypes.empty() ? TFieldType::ftDateTime : FieldType(i);
    const std::string function = Dialect().GetStringToDateFunction(static_cast<int>(type));
    const std::string param = ":" + FParamNames[i];
    const std::string columnFormat = FTableStruct->DateFormats.Value(column);
    if (SameTextAscii(Trim(columnFormat), DetectPerRecordFormat)) {
        // Each value arrives as its own template, a tab and the value (see NormalizeDate), and is
        // read exactly as a column with that template reads it; a value without a template (an
        // empty one before the tab) is read by the column's type.
        const std::string templ = "split_part(" + param + ", chr(9), 1)";
        // strpos gives the position of the first tab, so the value part is everything after it.
        // NormalizeDate always puts exactly one tab in front of the value.
        const std::string text = "substr(" + param + ", strpos(" + param + ", chr(9)) + 1)";
        const std::string castType = DateCastType(i);
        // When the template part is empty (no format was detected), a plain cast reads the value
        // by the column's type. Otherwise the value is read with its own template at offset +00
        // and then cast.
        return "(case when " + templ + " = '' then cast(" + text + " as " + castType + ") else cast(" +
               function + "('+00 ' || " + text + ", " + templ + ") at time zone 'UTC' as " + castType +
               ") end)";
    }
    // An empty template falls back to the plain expression, so the database reads the value with
    // its own default rules.
    const std::string format = DateTemplate(i);
    if (format.empty()) {
        return PlainParamExpr(i);
    }
    // The template is user text: it always goes into the statement as a quoted literal, so a
    // format can never carry an expression of its own.
    return "(" + function + "('+00 ' || " + param + ", " + QuoteSqlText(OffsetTemplate(format)) +
           ") at time zone 'UTC')";
}

// Returns empty for a dialect without a conversion function, for per-record detection, and for a
// format whose parameter form is blank or exactly "auto detect" in any case.
std::string TSqlCreator::DateTemplate(std::size_t i) const {
    if (!Dialect().HasStringToDateFunction()) {
        return {};
    }
    const std::string columnFormat = FTableStruct->DateFormats.Value(StructFieldNames().at(i));
    if (SameTextAscii(Trim(columnFormat), DetectPerRecordFormat)) {
        return {};
    }
    std::string format = FTableStruct->DateParser().ToDBParamFormat(columnFormat);
    // Only the lowered text is compared, without trimming, so " auto detect" is kept as a
    // template.
    if (Trim(format).empty() || AsciiLower(format) == "auto detect") {
        return {};
    }
    return format;
}

std::string TSqlCreator::GetFullTableName() const {
    return Dialect().GetFullTableName(FTableStruct->SchemaName, FTableStruct->TableName);
}

std::string TSqlCreator::GetTruncateSql() const {
    return "truncate table " + GetFullTableName();
}

std::string TSqlCreator::GetDeleteSql() const {
    return "delete from " + GetFullTableName();
}

// The column list and the values list follow the same field order, so the n-th name gets the n-th
// parameter expression.
std::string TSqlCreator::GetInsertSql() {
    PrepareColumns();
    return "insert into " + GetFullTableName() + " (" + Dialect().GetQuotedNameList(StructFieldNames()) +
           ") \r\n" + "  values (" + JoinTexts(FParamExprs, ",") + ") ";
}

// Uses bare placeholders even for date and LOB columns, for callers that bind values without
// conversion calls. PrepareColumns still runs and resets the number shapes.
std::string TSqlCreator::GetPlainInsertSql() {
    PrepareColumns();
    std::vector<std::string> params;
    for (const std::string& name : FParamNames) {
        params.push_back(":" + name);
    }
    return "insert into " + GetFullTableName() + " (" + Dialect().GetQuotedNameList(StructFieldNames()) +
           ") \r\n" + "  values (" + JoinTexts(params, ",") + ") ";
}

// The key is compared in upper case, so "id" matches a field named "ID". The key column appears
// only in the where clause, never among the assignments.
std::string TSqlCreator::GetUpdateSql() {
    PrepareColumns();
    const auto& names = StructFieldNames();
    const std::string key = UpperAscii(FTableStruct->UpdateKey);
    std::string assignments;
    std::string condition;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string quoted = Dialect().QuoteName(names[i]);
        if (UpperAscii(names[i]) != key) {
            assignments += quoted + "=" + FParamExprs[i] + ",";
        } else {
            condition = "where " + quoted + "=" + FParamExprs[i] + " ";
        }
    }
    // Without its condition the statement would overwrite every row with each record.
    if (condition.empty()) {
        throw std::invalid_argument("Update key not found in the mapped fields: " + FTableStruct->UpdateKey);
    }
    if (!assignments.empty()) {
        // Removes the trailing comma left by the loop.
        assignments.pop_back();
    }
    return "update " + GetFullTableName() + " set " + assignments + "\r\n" + condition;
}

std::string TSqlCreator::GetUpsertSql() {
    PrepareColumns();
    return Dialect().GetUpsertSql(FTableStruct->SchemaName, FTableStruct->TableName, StructFieldNames(),
                                  FParamExprs, FTableStruct->UpdateKey);
}

// The mode is compared in lower case. Any text other than "update" or "upsert", including an empty
// one, gives an insert.
std::string TSqlCreator::GetWriteSql() {
    const std::string mode = AsciiLower(FTableStruct->ImportMode);
    if (mode == "update") {
        return GetUpdateSql();
    }
    if (mode == "upsert") {
        return GetUpsertSql();
    }
    return GetInsertSql();
}

// Compares the whole value in upper case without trimming, so with NULLIF text "NA", "na" matches
// but " NA" does not.
bool TSqlCreator::IsNullValue(const std::string& column, std::string_view value) const {
    if (!FTableStruct->NullIfs.Contains(column)) {
        return false;
    }
    return UpperAscii(value) == UpperAscii(FTableStruct->NullIfs.Value(column));
}

namespace {

/// Texts a date column stores as null; none has an upper-case letter.
constexpr std::string_view kEmptyDates[] = {"",
                                            "-",
                                            "--",
                                            "null",
                                            "1899-12-31",
                                            "1899-12-31 00:00:00",
                                            "1900-01-01",
                                            "1900-01-01 00:00:00",
                                            "0000-00-00 00:00:00.0",
                                            "00-00-0000",
                                            "0/0/0 0:0:0.0"};

/// IsEmptyDate of the text in lower case.
bool IsEmptyDateAnyCase(std::string_view value) {
    // Matches the table ignoring case. The short date path uses it on trimmed text so it can skip
    // the lowering that the general reading does.
    return std::any_of(std::begin(kEmptyDates), std::end(kEmptyDates),
                       [&](std::string_view empty) { return SameTextAscii(value, empty); }) ||
           SameTextAscii(value, "N/A");
}

/// "-" then digits, with "." and digits after them if at all: a number every shape reads as it is.
bool IsPlainDecimal(std::string_view text) {
    // Some examples: "-12.50" and "7" pass; "12.", ".5", "+3", "1e3", "-" and "" fail.
    std::size_t at = !text.empty() && text.front() == '-' ? 1 : 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        return at > from;
    };
    if (!digits()) {
        return false;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!digits()) {
            return false;
        }
    }
    return at == text.size();
}

} // namespace

// An exact comparison against lower-case entries. StageAnyValue passes trimmed, lowered text, so
// "NULL" counts as empty there.
bool TSqlCreator::IsEmptyDate(std::string_view value) {
    return std::find(std::begin(kEmptyDates), std::end(kEmptyDates), value) != std::end(kEmptyDates) ||
           SameTextAscii(value, "N/A");
}

// The parser's result is returned unchanged for a fixed format, and also for an empty result,
// which gets no tab and no template.
std::string TSqlCreator::NormalizeDate(const std::string& column, std::string_view value) {
    const std::string format = FTableStruct->DateFormats.Value(column);
    TDateFormatParser& parser = FTableStruct->DateParser();
    std::string normalized = parser.NormalizeValue(value, format);
    if (!SameTextAscii(Trim(format), DetectPerRecordFormat) || normalized.empty()) {
        return normalized;
    }
    // Each record has its own format: the value goes with the template a column of that format
    // has (see DateParamExpr). A value whose format cannot be detected goes without one.
    const std::string name = parser.Detect(value);
    // An empty template before the tab tells DateParamExpr's case expression to use a plain cast.
    if (SameTextAscii(name, CannotDetectFormat)) {
        return "\t" + normalized;
    }
    // The detected format's name becomes a database template with the offset field in front, then
    // a tab, then the value, matching what split_part and substr take apart in SQL.
    return OffsetTemplate(parser.ToDBParamFormat(parser.ToDBFormat(name))) + "\t" + normalized;
}

// The list grows when i is past it, for example before PrepareColumns has run. Later values of the
// column reuse the shape fixed by its first value.
std::string TSqlCreator::ParseNumber(std::size_t i, std::string_view value, std::string_view target) {
    if (FNumberFormats.size() <= i) {
        FNumberFormats.resize(i + 1, TNumberFormat::nfUndefined);
    }
    if (FNumberFormats[i] == TNumberFormat::nfUndefined) {
        FNumberFormats[i] = FNumberParser.DetectFormat(value);
        Global().Debug("In TSqlCreator.ParseNumber, " + StructFieldNames().at(i) + " => " +
                       std::string(NumberFormatName(FNumberFormats[i])));
    }
    return FNumberParser.ConvertNumber(value, FNumberFormats[i], target);
}

// When the render columns were dropped or i is past them, the class is looked up by name per call.
bool TSqlCreator::IsDateRendered(std::size_t i) const {
    return i < FRenderColumns.size() ? FRenderColumns[i].Date : IsDateColumn(StructFieldNames().at(i));
}

bool TSqlCreator::IsNumberRendered(std::size_t i) const {
    return i < FRenderColumns.size() ? FRenderColumns[i].Number : IsNumberColumn(StructFieldNames().at(i));
}

bool TSqlCreator::IsBooleanRendered(std::size_t i) const {
    return i < FRenderColumns.size() ? FRenderColumns[i].Boolean : FieldType(i) == TFieldType::ftBoolean;
}

// False before the expressions are built. True when column i had no database type, or the dialect
// returned the bare placeholder.
bool TSqlCreator::HasPlainParamExpr(std::size_t i) const {
    return i < FParamExprs.size() && FParamExprs[i] == ":" + FParamNames.at(i);
}

TStagedValue TSqlCreator::StageValue(std::size_t i, const std::string& value) {
    TStagedValue staged;
    StageValueInto(i, value, staged);
    return staged;
}

void TSqlCreator::StageValueInto(std::size_t i, std::string_view value, TStagedValue& staged) {
    // The fast path needs the short cuts switched on and a prepared column. If it declines,
    // `staged` is replaced as a whole by the general reading.
    if (ShortCuts && i < FRenderColumns.size() && StageCommonValue(FRenderColumns[i], i, value, staged)) {
        return;
    }
    staged = StageAnyValue(i, std::string(value));
}

bool TSqlCreator::StageCommonValue(const TRenderColumn& column, std::size_t i, std::string_view value,
                                   TStagedValue& staged) {
    using TKind = TStagedValue::TKind;
    // A value that stands for null is turned into "null", and one with a NUL byte refused, by the
    // general reading (a plain number has no NUL byte).
    if (value == "(null)" || (column.NullIf && SameTextAscii(value, *column.NullIf))) {
        return false;
    }
    const auto hasNul = [&] { return value.find('\0') != std::string_view::npos; };
    const auto set = [&](TKind kind, std::string_view text) {
        staged.Kind = kind;
        staged.Text.assign(text);
        return true;
    };
    if (column.Date) {
        // The general reading cleans quotes before "&" and line breaks, lowers the letters for the
        // empty-date and keyword tests and hands the value to a parser that keeps it.
        if (!column.DateAsIs || !FDateKeyword.empty() ||
            value.find_first_of("'\r\n") != std::string_view::npos || hasNul()) {
            return false;
        }
        return IsEmptyDateAnyCase(TrimView(value)) ? set(TKind::Null, {}) : set(TKind::Quoted, value);
    }
    if (column.Boolean) {
        // A yes/no word is never one of the texts that stand for null.
        const std::optional<bool> flag = hasNul() ? std::nullopt : ReadBooleanWord(value);
        if (!flag) {
            return false;
        }
        return set(TKind::Bare, FBooleanWords ? (*flag ? "True" : "False") : (*flag ? "1" : "0"));
    }
    if (column.Number) {
        // Once the column's numbers are of the full-stop shape, a plain number is its own literal;
        // a whole number column checks fractions in the general reading.
        if (i >= FNumberFormats.size() || FNumberFormats[i] != TNumberFormat::nfNormal ||
            !IsPlainDecimal(value) || (column.Integer && value.find('.') != std::string_view::npos)) {
            return false;
        }
        return set(TKind::Bare, value);
    }
    // Bytea values need the hexadecimal form, and a NUL byte must raise, so both take the general
    // reading.
    if (column.Bytea || hasNul()) {
        return false;
    }
    // Only lower-case "null" is null for text, in both paths. "NULL" is stored as text unless it
    // is the column's NULLIF text.
    return value == "null" ? set(TKind::Null, {}) : set(TKind::Quoted, value);
}

TStagedValue TSqlCreator::StageAnyValue(std::size_t i, const std::string& value) {
    using TKind = TStagedValue::TKind;
    const std::string& column = StructFieldNames().at(i);
    const TRenderColumn* known = i < FRenderColumns.size() ? &FRenderColumns[i] : nullptr;
    // Runs before any class test, so a NUL byte raises for every column except bytea, including
    // values that would otherwise be null.
    CheckStorable(i, value);
    // Only `w` is mapped to "null". The boolean and number readings get the raw value and make
    // their own null tests.
    std::string w = IsNullValue(column, value) || value == "(null)" ? std::string("null") : value;
    if (known ? known->Date : IsDateColumn(column)) {
        w = CleanValue(w, true);
        // Trimmed and lowered only for the empty-date and keyword tests. NormalizeDate gets the
        // cleaned but untrimmed `w`.
        const std::string v = AsciiLower(Trim(w));
        if (IsEmptyDate(v)) {
            return {};
        }
        if (v == Dialect().GetDateKeyword()) {
            return {TKind::Bare, v};
        }
        return {TKind::Quoted, NormalizeDate(column, w)};
    }
    if (known ? known->Boolean : FieldType(i) == TFieldType::ftBoolean) {
        const std::optional<bool> flag = BooleanValue(i, value);
        if (!flag) {
            return {};
        }
        // Same postgres test as FBooleanWords, so this path and StageCommonValue write the same
        // words.
        if (AsciiLower(FTableStruct->DBType()).find("postgres") != std::string::npos) {
            return {TKind::Bare, *flag ? "True" : "False"};
        }
        return {TKind::Bare, *flag ? "1" : "0"};
    }
    if (known ? known->Number : IsNumberColumn(column)) {
        std::optional<std::string> number = NumberValue(i, value);
        if (!number) {
            return {};
        }
        return {TKind::Bare, std::move(*number)};
    }
    // Here "null" may come from the value itself, its NULLIF text, or "(null)".
    if (w == "null") {
        return {};
    }
    if (known ? known->Bytea : IsByteaColumn(i)) {
        // Uses the cleaned value `w`, which at this point is the raw value unless it was mapped to
        // "null" above.
        return {TKind::Quoted, ByteaHexText(w)};
    }
    // Text is stored as it is: the literal only doubles what quoting needs.
    return {TKind::Quoted, std::move(w)};
}

std::string TSqlCreator::ApplyStaged(const std::string& rowText, std::size_t i, const TStagedValue& staged) {
    using TKind = TStagedValue::TKind;
    const bool date = IsDateRendered(i);
    // A quoted date replaces only the placeholder inside the conversion call, so the template
    // still reads it. A null or a keyword replaces the whole call.
    if (date && staged.Kind != TKind::Quoted) {
        // The whole string-to-date call gives way to a plain null (or the dialect's keyword).
        return ReplaceParam(rowText, DateParamExpr(i), staged.Kind == TKind::Null ? "null" : staged.Text);
    }
    // Only quoted values pass through QuoteSqlText. Bare text, such as numbers, True or False, and
    // the date keyword, goes into the statement as it is.
    const std::string literal = staged.Kind == TKind::Null   ? std::string("null")
                                : staged.Kind == TKind::Bare ? staged.Text
                                                             : QuoteSqlText(staged.Text);
    // The cached placeholder and the fallback build the same text, ":" plus the parameter name.
    return i < FRenderColumns.size() ? ReplaceParam(rowText, FRenderColumns[i].Placeholder, literal)
                                     : ReplaceParam(rowText, ":" + FParamNames.at(i), literal);
}

std::string TSqlCreator::RenderValue(const std::string& rowText, std::size_t i, const std::string& value) {
    return ApplyStaged(rowText, i, StageValue(i, value));
}

// Same result as ApplyStaged with a null staged value, but it skips value reading, so NUL and
// NULLIF checks never apply here.
std::string TSqlCreator::RenderNull(const std::string& rowText, std::size_t i) {
    const bool date =
        i < FRenderColumns.size() ? FRenderColumns[i].Date : IsDateColumn(StructFieldNames().at(i));
    // A date column's whole conversion call gives way, as for an empty date.
    return ReplaceParam(rowText, date ? DateParamExpr(i) : ":" + FParamNames.at(i), "null");
}

void TSqlCreator::CheckStorable(std::size_t i, std::string_view value) const {
    // Bytea columns may hold NUL bytes because ByteaHexText sends them as hexadecimal digits.
    if (value.find('\0') != std::string_view::npos && !IsByteaColumn(i)) {
        throw std::invalid_argument("The value holds a NUL byte (character code 0), which column " +
                                    StructFieldNames().at(i) + " cannot store.");
    }
}

bool TSqlCreator::IsByteaColumn(std::size_t i) const {
    // Both conditions must hold: a binary field type, and a database type name containing "bytea"
    // in any case. A blob with another type name is not treated as bytea.
    return IsBinaryLobFieldType(FieldType(i)) &&
           AsciiLower(FieldDBType(i)).find("bytea") != std::string::npos;
}

std::string TSqlCreator::ByteaHexText(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string result = "\\x";
    result.reserve(2 + bytes.size() * 2);
    for (const char c : bytes) {
        // Casting to unsigned char keeps bytes above 127 from becoming negative indexes. For
        // example, byte 0xFF gives "ff" and "ab" gives "\x6162"; empty input gives "\x".
        const auto b = static_cast<unsigned char>(c);
        result += digits[b >> 4];
        result += digits[b & 15];
    }
    return result;
}

std::optional<bool> TSqlCreator::BooleanValue(std::size_t i, std::string_view value) const {
    const std::string text = Trim(value);
    // The NULLIF test gets the untrimmed value, matching IsNullValue's whole-value comparison.
    if (text.empty() || SameTextAscii(text, "null") || SameTextAscii(text, "(null)") ||
        SameTextAscii(text, "N/A") || IsNullValue(StructFieldNames().at(i), value)) {
        return std::nullopt;
    }
    if (const auto word = ReadBooleanWord(text)) {
        return word;
    }
    // Any number literal counts: "0" and "0.0" are false, while "-1" and "2" are true.
    if (IsSqlNumberLiteral(text)) {
        return std::strtod(text.c_str(), nullptr) != 0.0;
    }
    throw std::invalid_argument("'" + std::string(value) + "' is not a valid boolean value");
}

std::optional<std::string> TSqlCreator::NumberValue(std::size_t i, std::string_view value) {
    const std::string& column = StructFieldNames().at(i);
    std::string text = Trim(value);
    // The null words are tested on trimmed, lowered text, so "NaN" and " - " give no number.
    if (IsNullNumberWord(AsciiLower(text)) || IsNullValue(column, value)) {
        return std::nullopt;
    }
    const auto notANumber = [&] {
        return std::invalid_argument("'" + std::string(value) + "' is not a number");
    };
    // "(12)" is the accounting way of writing -12; NumberInt(12) and NumberLong(12) wrap a number.
    bool negative = false;
    // "(12)" has an empty head and gives "-12". "NumberLong(42)" gives "42". "abc(1)", "(12" and
    // "(12)x" raise, because the ")" must be the last character.
    if (const auto open = text.find('('); open != std::string::npos) {
        const std::string head = AsciiLower(Trim(std::string_view(text).substr(0, open)));
        const auto close = text.rfind(')');
        if (close != text.size() - 1 || close < open ||
            (!head.empty() && head != "numberint" && head != "numberlong")) {
            throw notANumber();
        }
        // Only bare parentheses mean a negative number; the named wrappers keep the sign of what
        // is inside.
        negative = head.empty();
        text = Trim(std::string_view(text).substr(open + 1, close - open - 1));
    }
    if (FNumberFormats.size() <= i) {
        FNumberFormats.resize(i + 1, TNumberFormat::nfUndefined);
    }
    std::optional<std::string> number;
    // A first value that is no number raises before any shape is stored, so the next value gets to
    // decide the shape.
    if (FNumberFormats[i] == TNumberFormat::nfUndefined) {
        // Only a number decides the column's shape; a text that is none leaves it open.
        const TNumberFormat own = FNumberParser.DetectFormat(text);
        number = FNumberParser.ReadNumber(text, own);
        if (!number) {
            throw notANumber();
        }
        FNumberFormats[i] = own;
        Global().Debug("In TSqlCreator.ParseNumber, " + column + " => " + std::string(NumberFormatName(own)));
    } else if (number = FNumberParser.ReadNumber(text, FNumberFormats[i]); !number) {
        // Only a value the column's shape cannot read is looked at in its own shape.
        const TNumberFormat own = FNumberParser.DetectFormat(text);
        // The value is read in its own shape only to choose the error. If that reading also fails,
        // the text is simply not a number; otherwise the error names both shapes.
        if (!FNumberParser.ReadNumber(text, own)) {
            throw notANumber();
        }
        throw std::invalid_argument("'" + std::string(value) + "' is written as " +
                                    std::string(NumberFormatName(own)) + ", but the numbers of column " +
                                    column + " are written as " +
                                    std::string(NumberFormatName(FNumberFormats[i])));
    }
    // "(-12)" raises: a number already negative cannot take the accounting sign as well.
    if (negative) {
        if (number->front() == '-') {
            throw notANumber();
        }
        number = "-" + *number;
    }
    if (IsIntegerFieldType(FieldType(i))) {
        // A fraction is refused rather than rounded away; ".0" alone is the same whole number.
        const auto point = number->find('.');
        const bool exponent = number->find('e') != std::string::npos;
        // Only an "e" and non-zero digits after the point refuse the value. "12.000" and "12."
        // both become "12", while "12.50" raises.
        if (exponent ||
            (point != std::string::npos && number->find_first_not_of('0', point + 1) != std::string::npos)) {
            throw std::invalid_argument("'" + std::string(value) + "' is not a whole number, which column " +
                                        column + " needs");
        }
        if (point != std::string::npos) {
            number->erase(point);
        }
    }
    return number;
}

} // namespace kestrin
