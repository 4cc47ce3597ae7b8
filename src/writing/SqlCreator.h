#pragma once
// Turns a destination table structure into the statements the writers send to PostgreSQL and
// each source value into an SQL literal or a text to bind.

#include "values/FieldType.h"
#include "values/NumberFormatParser.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class TDBHelper;
class TDBTableStruct;

/// Field-type groups shared by the statement builder and the write executors.
bool IsDateFieldType(TFieldType type);
bool IsNumberFieldType(TFieldType type);
/// Number columns that hold whole numbers only (smallint, integer, bigint and their kin).
bool IsIntegerFieldType(TFieldType type);
bool IsBinaryLobFieldType(TFieldType type);
bool IsTextLobFieldType(TFieldType type);
/// True for a database type name of a column that keeps a time zone (timestamptz, timetz).
bool IsZonedDBTypeName(std::string_view dbTypeName);
/// A yes/no word (true, t, y, yes, on, 是 / false, f, n, no, off, 否; any case, trimmed) read as a
/// boolean; nothing for any other text. Both executors read boolean words through it.
std::optional<bool> ReadBooleanWord(std::string_view text);

/// What a value becomes in a statement before it is put into the statement text: null, a quoted
/// literal, or a bare word (a number, True, False, the dialect's date keyword). The statement
/// texts and the staged bulk route both start from it, so both read a value the same way.
struct TStagedValue {
    enum class TKind { Null, Quoted, Bare };
    TKind Kind = TKind::Null;
    std::string Text;
};

/// The statement and literal builder of one writer. Reads its table structure (not owned) and
/// builds its dialect for the structure's database type.
///
/// Date values: to_timestamp reads a clock time in the session's zone, which moves clock times in
/// its daylight-saving gaps. The date expressions therefore read each value at offset +00 and take
/// the UTC clock time, which is the source's clock time in any zone; the session keeps its own
/// zone, so defaults such as now() and the cast of that clock time into a column with a time zone
/// follow the server's zone.
class TSqlCreator {
public:
    TSqlCreator();
    virtual ~TSqlCreator();
    TSqlCreator(const TSqlCreator&) = delete;
    TSqlCreator& operator=(const TSqlCreator&) = delete;

    void SetTableStruct(TDBTableStruct& tableStruct);
    TDBTableStruct* TableStruct() const { return FTableStruct; }
    TDBHelper& Dialect() const;

    void PrepareColumns();
    void ClassifyColumns();

    std::string GetWriteSql();
    std::string GetInsertSql();
    std::string GetUpdateSql();
    std::string GetUpsertSql();
    std::string GetPlainInsertSql();
    std::string GetTruncateSql() const;
    std::string GetDeleteSql() const;
    std::string GetFullTableName() const;

    /// RowText with column i's parameter expression replaced by the value's literal.
    virtual std::string RenderValue(const std::string& rowText, std::size_t i, const std::string& value);
    /// What column i's literal is for `value` (see RenderValue); raises as RenderValue does.
    TStagedValue StageValue(std::size_t i, const std::string& value);
    /// The same into `staged`, whose text storage is reused: the common values of prepared
    /// columns (plain numbers, yes/no words, dates their parser keeps as they are, text) cost no
    /// allocation once that storage has grown. `staged` is undefined after an exception.
    void StageValueInto(std::size_t i, std::string_view value, TStagedValue& staged);
    /// Off: every value takes the general reading, which the short cuts of StageValueInto must
    /// match exactly (tests compare the two).
    static inline bool ShortCuts = true;
    /// RowText with column i's parameter expression replaced by the literal of `staged`; a null
    /// or a bare keyword replaces a date column's whole conversion expression.
    std::string ApplyStaged(const std::string& rowText, std::size_t i, const TStagedValue& staged);
    /// Column i's parameter expression is its bare parameter (no conversion call around it).
    bool HasPlainParamExpr(std::size_t i) const;
    /// The template the conversion call of date column i reads every value with; empty when the
    /// column has no conversion call or reads each value with its own template.
    std::string DateTemplate(std::size_t i) const;
    /// Column i is read as a date, a number or a boolean by the statement texts.
    bool IsDateRendered(std::size_t i) const;
    bool IsNumberRendered(std::size_t i) const;
    bool IsBooleanRendered(std::size_t i) const;

    /// Number text for `target` "SQL" (statement text) or "DB" (bound parameter); the first value
    /// of a column decides its shape for the run.
    std::string ParseNumber(std::size_t i, std::string_view value, std::string_view target);
    /// The number column i stores for `value`, as a plain number literal; nothing for a value
    /// that stands for null (empty, "null", "(null)", "n/a", "na", "nan", "-", "--", any case, or
    /// the column's NULLIF text). "(12)" is the accounting form of -12; NumberInt(...) and
    /// NumberLong(...) give the number inside. The first number of the column decides its shape
    /// for the run; a value written in another shape, a text that is no number, and a fraction
    /// for an integer column raise std::invalid_argument: such a value is never stored altered.
    /// Both executors and the script writer read numbers through it.
    std::optional<std::string> NumberValue(std::size_t i, std::string_view value);
    /// The boolean column i stores for `value`: a yes/no word of `ReadBooleanWord` or a number
    /// (zero false, any other true); nothing for empty, "null", "(null)" or "N/A" (any case) and
    /// the column's NULLIF text; std::invalid_argument for any other text.
    std::optional<bool> BooleanValue(std::size_t i, std::string_view value) const;
    /// RowText with column i's whole parameter expression replaced by null (a column the record
    /// has no value for).
    std::string RenderNull(const std::string& rowText, std::size_t i);
    /// Raises std::invalid_argument when column i cannot store `value` as it is: a NUL byte
    /// fits only a bytea column.
    void CheckStorable(std::size_t i, std::string_view value) const;
    /// Column i is a bytea column: its values go as the hexadecimal form of their bytes.
    bool IsByteaColumn(std::size_t i) const;
    /// The bytes in PostgreSQL's hexadecimal bytea form ("\x6162"), so every byte arrives as it is.
    static std::string ByteaHexText(std::string_view bytes);
    /// The text sent for a date value of the column. Under "detect per record" it is the template
    /// of the value's own format, a tab and the value (a tab and the value when no format fits).
    std::string NormalizeDate(const std::string& column, std::string_view value);
    bool IsNullValue(const std::string& column, std::string_view value) const;
    static bool IsEmptyDate(std::string_view value);

    const std::string& ParamName(std::size_t i) const { return FParamNames.at(i); }
    TFieldType FieldType(std::size_t i) const;
    /// Column i's database type name; empty when the structure has none.
    std::string FieldDBType(std::size_t i) const;
    bool HasBinaryLob() const { return FHasBinaryLob; }
    bool HasLobColumns() const { return !FLobColumns.empty(); }

    const std::vector<std::string>& ParamNames() const { return FParamNames; }
    const std::vector<std::string>& ParamExprs() const { return FParamExprs; }
    const std::vector<std::string>& DateColumns() const { return FDateColumns; }
    const std::vector<std::string>& NumberColumns() const { return FNumberColumns; }
    const std::vector<std::string>& LobColumns() const { return FLobColumns; }
    const std::vector<TNumberFormat>& NumberFormats() const { return FNumberFormats; }

    /// Number columns named by the SQL-file writer (used when the structure has no field types).
    std::vector<std::string> FileNumberColumns;

private:
    void BuildParamNames();
    void BuildParamExprs();
    std::string PlainParamExpr(std::size_t i) const;
    std::string DateParamExpr(std::size_t i) const;
    bool IsDateColumn(const std::string& column) const;
    bool IsNumberColumn(const std::string& column) const;
    /// The type a date column's value is cast to when it is read without a template: timestamp,
    /// timestamptz, date, time or timetz.
    std::string DateCastType(std::size_t i) const;
    const std::vector<std::string>& StructFieldNames() const;
    void BuildRenderColumns();
    /// StageValue without short cuts.
    TStagedValue StageAnyValue(std::size_t i, const std::string& value);

    /// What `RenderValue` needs of one column, worked out once by `PrepareColumns` so that a value
    /// costs no name lookups. Dropped whenever the column classes or parameter names are rebuilt
    /// on their own; `RenderValue` then works them out per value.
    struct TRenderColumn {
        /// ":" + the parameter name: the text a value replaces.
        std::string Placeholder;
        bool Date = false;
        bool Number = false;
        bool Boolean = false;
        bool Bytea = false;
        /// A number column that holds whole numbers only.
        bool Integer = false;
        /// A date column whose date format the parser reads every value of as it is.
        bool DateAsIs = false;
        /// The column's NULLIF text, when it has one.
        std::optional<std::string> NullIf;
    };
    /// Stages the values of `column` that need no more than a look at their characters; false
    /// (with `staged` untouched) for any other value, which then takes the general reading.
    bool StageCommonValue(const TRenderColumn& column, std::size_t i, std::string_view value,
                          TStagedValue& staged);
    std::vector<TRenderColumn> FRenderColumns;
    /// Worked out with FRenderColumns: the dialect's date keyword and whether booleans are the
    /// words True and False (else 1 and 0).
    std::string FDateKeyword;
    bool FBooleanWords = false;

    TDBTableStruct* FTableStruct = nullptr;
    std::unique_ptr<TDBHelper> FDialect;
    TNumberFormatParser FNumberParser;
    std::vector<std::string> FParamNames;
    std::vector<std::string> FParamExprs;
    std::vector<std::string> FDateColumns;
    std::vector<std::string> FNumberColumns;
    std::vector<std::string> FLobColumns;
    bool FHasBinaryLob = false;
    std::vector<TNumberFormat> FNumberFormats;
};

} // namespace kestrin
