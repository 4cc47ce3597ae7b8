#include "writing/CopyExecutor.h"

#include "app/Log.h"
#include "pgaccess/CommitTracker.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBHelper.h"
#include "pgaccess/PgConnection.h"
#include "values/DBTableStruct.h"
#include "writing/SqlText.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrin {

namespace {

std::atomic<int> StageCounter{0};

} // namespace

namespace {

bool IsCopySpecial(char c) {
    return c == '\\' || c == '\t' || c == '\n' || c == '\r';
}

/// The first of the four characters COPY's text format escapes at or after `from`, or the size.
std::size_t FindCopySpecial(std::string_view text, std::size_t from) {
    const char* const data = text.data();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, backslash), _mm_cmpeq_epi8(c, tab)),
                         _mm_or_si128(_mm_cmpeq_epi8(c, lineFeed), _mm_cmpeq_epi8(c, carriageReturn)));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
    }
#endif
    while (i < text.size() && !IsCopySpecial(data[i])) {
        ++i;
    }
    return i;
}

} // namespace

/// Appends `text` in COPY's text format: backslash, tab, line feed and carriage return escaped.
void AppendCopyText(std::string& out, std::string_view text) {
    // Most values hold none of the four: they go in one piece.
    std::size_t from = 0;
    for (std::size_t at = FindCopySpecial(text, 0); at < text.size(); at = FindCopySpecial(text, from)) {
        const char c = text[at];
        out.append(text.data() + from, at - from);
        out += '\\';
        out += c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : 'r';
        from = at + 1;
    }
    out.append(text.data() + from, text.size() - from);
}

namespace {

std::string ResultMessage(PGconn* conn, const PGresult* result) {
    const char* text = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    std::string message = text ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? std::string(PQerrorMessage(conn)) : message;
}

std::string ResultState(const PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

/// A value the server could not read (a data exception): the row holding it is refused alone.
/// Anything else (a constraint, a trigger, the server) is the unit of work's failure.
bool IsRefusedValue(std::string_view sqlState) {
    return sqlState.starts_with("22");
}

} // namespace

namespace {

/// The line of the COPY data the server stopped at, from the first line of the error's context
/// ("COPY <table>, line <n>, ..."): the first number after the table's name; 0 when there is none.
std::size_t RefusedLine(const PGresult* result) {
    const char* context = result ? PQresultErrorField(result, PG_DIAG_CONTEXT) : nullptr;
    if (context == nullptr) {
        return 0;
    }
    const std::string_view text(context);
    const std::string_view first = text.substr(0, text.find('\n'));
    const std::size_t comma = first.find(", ");
    if (!first.starts_with("COPY ") || comma == std::string_view::npos) {
        return 0;
    }
    std::size_t at = first.find_first_of("0123456789", comma);
    std::size_t line = 0;
    for (; at < first.size() && first[at] >= '0' && first[at] <= '9'; ++at) {
        if (line > 100000000) {
            return 0;
        }
        line = line * 10 + static_cast<std::size_t>(first[at] - '0');
    }
    return line;
}

} // namespace

/// Runs `sql` (a COPY ... FROM STDIN) and streams `data` to it; raises EPgError when the server
/// refuses the statement or the data, with `refusedLine` (when given) set to the line of `data`
/// the server stopped at (0 when it named none). The connection is ready for the next statement
/// afterwards.
void CopyIn(TPgConnection& pg, const std::string& sql, const std::string& data, std::size_t* refusedLine,
            const std::string& before) {
    if (refusedLine) {
        *refusedLine = 0;
    }
    PGconn* conn = pg.Handle();
    if (conn == nullptr) {
        throw EPgError(sql, "not connected", "");
    }
    // The statements before the COPY travel with it and answer first.
    const std::string text = before.empty() ? sql : before + "; " + sql;
    if (PQsendQuery(conn, text.c_str()) != 1) {
        throw EPgError(text, ResultMessage(conn, nullptr), "");
    }
    for (;;) {
        PGresult* raw = PQgetResult(conn);
        if (raw == nullptr) {
            throw EPgError(text, "the COPY did not start", "");
        }
        TPgResult result(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_COPY_IN) {
            break;
        }
        if (status != PGRES_COMMAND_OK) {
            const std::string message = ResultMessage(conn, raw);
            const std::string state = ResultState(raw);
            while (PGresult* rest = PQgetResult(conn)) {
                PQclear(rest);
            }
            throw EPgError(text, message, state);
        }
    }
    constexpr std::size_t chunk = 1 << 20;
    bool sent = true;
    for (std::size_t at = 0; at < data.size() && sent; at += chunk) {
        const std::size_t size = std::min(chunk, data.size() - at);
        sent = PQputCopyData(conn, data.data() + at, static_cast<int>(size)) == 1;
    }
    if (PQputCopyEnd(conn, sent ? nullptr : "the data could not be sent") != 1) {
        sent = false;
    }
    std::string message;
    std::string state;
    bool failed = !sent;
    while (PGresult* raw = PQgetResult(conn)) {
        TPgResult result(raw);
        if (PQresultStatus(raw) != PGRES_COMMAND_OK && !failed) {
            failed = true;
            message = ResultMessage(conn, raw);
            state = ResultState(raw);
            if (refusedLine) {
                *refusedLine = RefusedLine(raw);
            }
        }
    }
    if (failed) {
        throw EPgError(sql, message.empty() ? ResultMessage(conn, nullptr) : message, state);
    }
}

namespace {

/// Stages rows with COPY, each try under a savepoint whose release (or rollback) travels with the
/// next COPY, so a refused row costs two COPY round trips: the try it stops, and the rows before it
/// sent again.
class TCopyStager {
public:
    TCopyStager(TPgConnection& pg, const std::string& copySql,
                const std::function<std::string(std::size_t, std::size_t)>& data, std::vector<bool>& refused)
        : FPg(pg), FCopySql(copySql), FData(data), FRefused(refused) {}

    void Stage(std::size_t begin, std::size_t end, std::size_t refusedLine = 0) {
        // Rows sent per COPY: the whole part at first; after a refusal about twice the distance
        // between refused rows, so a part dense with them is not sent again and again in full.
        std::size_t span = end - begin;
        std::size_t at = begin;
        while (at < end) {
            const std::size_t stop = std::min(end, at + span);
            std::size_t line = std::exchange(refusedLine, 0);
            if (line == 0 && Try(at, stop, line)) {
                at = stop;
                span = std::min(end - begin, span * 2);
                continue;
            }
            if (stop - at == 1) {
                FRefused[at] = true;
                at = stop;
                continue;
            }
            if (line == 0 || line > stop - at) {
                // The server named no line of the data: the part is halved.
                const std::size_t middle = at + (stop - at) / 2;
                Stage(at, middle);
                Stage(middle, stop);
                at = stop;
                continue;
            }
            // The rows before the line were read; sent again they go through (should they not,
            // the refusal ends the caller's unit of work).
            const std::size_t row = at + line - 1;
            if (row > at) {
                CopyIn(FPg, FCopySql, FData(at, row), nullptr, TakeOwed());
            }
            FRefused[row] = true;
            at = row + 1;
            span = std::max<std::size_t>(64, 2 * line);
        }
    }

    /// Sends what is still owed to the last savepoint.
    void Settle() {
        if (!FOwed.empty()) {
            FPg.Exec(TakeOwed());
        }
    }

private:
    bool Try(std::size_t begin, std::size_t end, std::size_t& line) {
        const std::string owed = TakeOwed();
        try {
            CopyIn(FPg, FCopySql, FData(begin, end), &line,
                   owed.empty() ? "savepoint kestrin_copy" : owed + "; savepoint kestrin_copy");
            FOwed = "release savepoint kestrin_copy";
            return true;
        } catch (const EPgError& error) {
            if (IsConnectionLoss(FPg, error) || !IsRefusedValue(error.SqlState())) {
                throw;
            }
            FOwed = "rollback to savepoint kestrin_copy; release savepoint kestrin_copy";
            return false;
        }
    }

    std::string TakeOwed() { return std::exchange(FOwed, std::string()); }

    TPgConnection& FPg;
    const std::string& FCopySql;
    const std::function<std::string(std::size_t, std::size_t)>& FData;
    std::vector<bool>& FRefused;
    /// Statements the last savepoint is owed, sent ahead of the next statement.
    std::string FOwed;
};

} // namespace

void StageByCopy(TPgConnection& pg, const std::string& copySql, std::size_t begin, std::size_t end,
                 const std::function<std::string(std::size_t, std::size_t)>& data, std::vector<bool>& refused,
                 std::size_t refusedLine) {
    TCopyStager stager(pg, copySql, data, refused);
    stager.Stage(begin, end, refusedLine);
    stager.Settle();
}

namespace {

/// A plain number's parts: its sign and its digits before the point, leading zeros left out.
struct TPlainNumber {
    bool Negative = false;
    std::string_view Whole;
    bool Fraction = false;
};

/// `text` as [+-]digits[.digits]; nothing for any other text.
std::optional<TPlainNumber> ReadPlainNumber(std::string_view text) {
    TPlainNumber number;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        number.Negative = text[at] == '-';
        ++at;
    }
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        return text.substr(from, at - from);
    };
    number.Whole = digits();
    if (number.Whole.empty()) {
        return std::nullopt;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        number.Fraction = true;
        digits();
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    number.Whole.remove_prefix(std::min(number.Whole.find_first_not_of('0'), number.Whole.size()));
    return number;
}

/// The number of `digits` digits at `at` of `text`; -1 when they are not all digits.
int DigitsAt(std::string_view text, std::size_t at, std::size_t digits) {
    int value = 0;
    for (std::size_t k = at; k < at + digits; ++k) {
        if (k >= text.size() || text[k] < '0' || text[k] > '9') {
            return -1;
        }
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

/// "YYYY-MM-DD" of a real day of the years 1000 to 9999.
bool IsIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    const int year = DigitsAt(text, 0, 4);
    const int month = DigitsAt(text, 5, 2);
    const int day = DigitsAt(text, 8, 2);
    return year >= 1000 && month >= 0 && day >= 0 &&
           std::chrono::year_month_day(std::chrono::year(year),
                                       std::chrono::month(static_cast<unsigned>(month)),
                                       std::chrono::day(static_cast<unsigned>(day)))
               .ok();
}

/// "YYYY-MM-DD HH:MM:SS" of a real day and a clock time from 00:00:00 to 23:59:59.
bool IsIsoDateTime(std::string_view text) {
    if (text.size() != 19 || !IsIsoDate(text.substr(0, 10)) || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':') {
        return false;
    }
    const int hour = DigitsAt(text, 11, 2);
    const int minute = DigitsAt(text, 14, 2);
    const int second = DigitsAt(text, 17, 2);
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

/// "-"? digits.
bool IsWholeNumberText(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

/// p and s of "numeric(p,s)"; nothing for another type.
std::optional<std::pair<int, int>> NumericTypmod(std::string_view type) {
    if (!type.starts_with("numeric(") || !type.ends_with(")")) {
        return std::nullopt;
    }
    const std::string_view inside = type.substr(8, type.size() - 9);
    const std::size_t comma = inside.find(',');
    int precision = 0;
    int scale = 0;
    const auto read = [](std::string_view text, int& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    };
    if (comma == std::string_view::npos || !read(inside.substr(0, comma), precision) ||
        !read(inside.substr(comma + 1), scale)) {
        return std::nullopt;
    }
    return std::pair{precision, scale};
}

} // namespace

bool TCopyStream::Open(TCommitTracker& tracker, TPgConnection& pg, const std::string& sql) {
    if (FConn != nullptr || !tracker.HasOpenTransaction() || !pg.Connected() ||
        PQtransactionStatus(pg.Handle()) != PQTRANS_INTRANS) {
        return false;
    }
    PGconn* conn = pg.Handle();
    if (PQsendQuery(conn, sql.c_str()) != 1) {
        return false;
    }
    const TPgResult started(PQgetResult(conn));
    if (PQresultStatus(started.Handle()) != PGRES_COPY_IN) {
        while (PGresult* rest = PQgetResult(conn)) {
            PQclear(rest);
        }
        return false;
    }
    FConn = conn;
    FFailed = false;
    FRows = 0;
    FBuffer.clear();
    return true;
}

bool TCopyStream::Next(std::size_t r) {
    if (FConn == nullptr || FFailed || FRows != r) {
        FFailed = true;
        return false;
    }
    ++FRows;
    return true;
}

void TCopyStream::Pass() {
    constexpr std::size_t chunk = 256 * 1024;
    if (FConn != nullptr && !FFailed && FBuffer.size() >= chunk) {
        FFailed = PQputCopyData(FConn, FBuffer.data(), static_cast<int>(FBuffer.size())) != 1;
        FBuffer.clear();
    }
}

bool TCopyStream::End(std::size_t count, std::size_t* refusedLine) {
    if (refusedLine) {
        *refusedLine = 0;
    }
    PGconn* const conn = std::exchange(FConn, nullptr);
    if (conn == nullptr) {
        return false;
    }
    bool whole = !FFailed && FRows == count && count > 0;
    if (whole && !FBuffer.empty()) {
        whole = PQputCopyData(conn, FBuffer.data(), static_cast<int>(FBuffer.size())) == 1;
    }
    FBuffer.clear();
    bool staged = PQputCopyEnd(conn, whole ? nullptr : "the batch is staged anew") == 1 && whole;
    while (PGresult* raw = PQgetResult(conn)) {
        const TPgResult result(raw);
        if (PQresultStatus(raw) != PGRES_COMMAND_OK) {
            // Only a value refused names a row to leave out (see StageByCopy).
            if (staged && refusedLine && IsRefusedValue(ResultState(raw))) {
                *refusedLine = RefusedLine(raw);
            }
            staged = false;
        }
    }
    return staged;
}

TCopyExecutor::TCopyExecutor() = default;

TCopyExecutor::~TCopyExecutor() {
    FStream.End(0);
    CloseTracker();
    try {
        if (FStageCreated) {
            TPgConnection& pg = Query().Pg();
            if (pg.Connected()) {
                pg.Exec("drop table if exists pg_temp." + pg.QuoteIdentifier(FStageName));
            }
        }
    } catch (...) {
        // The temporary table goes with the session anyway.
    }
}

void TCopyExecutor::Prepare() {
    FGroupSize = BatchRows;
    ClearFailures();
    TSqlCreator& creator = SqlCreator();
    // The INSERT statement of the values-array executor: its route for refused batches, and the
    // expressions the move statement uses.
    const std::string sql = creator.GetWriteSql();
    const std::size_t keyword = FindKeyword(sql, "values");
    if (keyword == std::string::npos) {
        throw std::runtime_error(sql + "\r\nThe statement has no values list");
    }
    FHead = sql.substr(0, keyword + 6);
    FRowTemplate = "\r\n" + sql.substr(keyword + 6) + ",";
    FRows.clear();
    FRowFlags.clear();
    std::string reason;
    FUseCopy = PrepareStaging(reason);
    if (FUseCopy && FDirectReady) {
        Global().Debug("Write route of " + creator.GetFullTableName() +
                       ": COPY straight into the table, through a staging table for a batch with values "
                       "of another form");
    } else if (FUseCopy) {
        Global().Debug("Write route of " + creator.GetFullTableName() + ": COPY through a staging table");
    } else {
        Global().Debug("Write route of " + creator.GetFullTableName() + ": INSERT statements (" + reason +
                       ")");
    }
    NewRecord();
}

bool TCopyExecutor::PrepareStaging(std::string& reason) {
    FDirectReady = false;
    TSqlCreator& creator = SqlCreator();
    if (!creator.Dialect().GetDateKeyword().empty()) {
        reason = "the dialect has a date keyword";
        return false;
    }
    TPgConnection& pg = Query().Pg();
    std::map<std::string, std::string> types;
    // The columns that draw from a sequence when a row gives them no value (identity, or a default
    // calling nextval): a COPY refused in the middle has drawn for the rows before the refusal.
    std::vector<std::string> drawing;
    try {
        const TPgResult columns = pg.ExecParams(
            "select a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attidentity <> '' or "
            "exists (select 1 from pg_catalog.pg_attrdef d join pg_catalog.pg_depend p on p.classid = "
            "'pg_catalog.pg_attrdef'::pg_catalog.regclass and p.objid = d.oid and p.refclassid = "
            "'pg_catalog.pg_class'::pg_catalog.regclass join pg_catalog.pg_class s on s.oid = p.refobjid and "
            "s.relkind = 'S' where d.adrelid = a.attrelid and d.adnum = a.attnum) "
            "from pg_catalog.pg_attribute a "
            "where a.attrelid = pg_catalog.to_regclass($1) and a.attnum > 0 and not a.attisdropped",
            {creator.GetFullTableName()});
        for (int r = 0; r < columns.RowCount(); ++r) {
            types[columns.Value(r, 0)] = columns.Value(r, 1);
            if (columns.Value(r, 2) == "t") {
                drawing.push_back(columns.Value(r, 0));
            }
        }
    } catch (const EPgError& error) {
        reason = "the destination's columns cannot be read: " + error.Message();
        return false;
    }
    const auto& names = FieldNames();
    std::string stageColumns = "kestrin_row integer";
    std::string copyColumns = "kestrin_row";
    std::string selectList;
    FColumns.assign(names.size(), TColumnCheck{});
    // Whether every column's values can go straight into the destination, read by its own input
    // function exactly as the INSERT statement reads them (some only for values of a plain form).
    bool direct = true;
    using TDirect = TColumnCheck::TDirect;
    using TLimit = TColumnCheck::TLimit;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto found = types.find(names[i]);
        if (found == types.end()) {
            reason = "column " + names[i] + " is not in the destination";
            return false;
        }
        const std::string& column = found->second;
        TColumnCheck& check = FColumns[i];
        const std::string stage = "c" + std::to_string(i);
        const std::string stageRef = "kestrin_s." + stage;
        std::string type;
        std::string expr;
        if (creator.IsDateRendered(i) && !creator.HasPlainParamExpr(i)) {
            // The conversion call of the INSERT statement, reading the staged text.
            type = "text";
            expr = ReplaceParam(creator.ParamExprs().at(i), ":" + creator.ParamName(i), stageRef);
            // The call reads a clock time at offset +00 with the column's template and takes the
            // UTC clock time: for the ISO form of a real date and time that is the clock time as
            // written, which is what a column without a time zone reads from the same text.
            const std::string format = creator.DateTemplate(i);
            const bool timestamp =
                column == "timestamp without time zone" ||
                (column.starts_with("timestamp(") && column.ends_with(") without time zone"));
            if (format == "YYYY-MM-DD HH24:MI:SS" && timestamp) {
                check.Direct = TDirect::DateTime;
            } else if (format == "YYYY-MM-DD" && (timestamp || column == "date")) {
                check.Direct = TDirect::Date;
            } else {
                direct = false;
            }
        } else if (creator.IsBooleanRendered(i)) {
            // The statement's literal is the boolean True or False.
            type = "boolean";
            expr = stageRef;
            direct = direct && column == "boolean";
        } else if (creator.IsNumberRendered(i)) {
            // The statement's literal is a bare number, which is assigned to the column from numeric.
            // A numeric column reads the number text with the same rounding and the same limits of
            // its precision: staged as the column's own type, a value it cannot hold is refused by
            // COPY, which names its row.
            const auto typmod = NumericTypmod(column);
            type = column == "numeric" || (column.starts_with("numeric(") && column.ends_with(")"))
                       ? column
                       : std::string("numeric");
            expr = stageRef;
            if (typmod && typmod->second >= 0 && typmod->second <= typmod->first) {
                check.Limit = TLimit::WholeDigits;
                check.WholeDigits = typmod->first - typmod->second;
            }
            // A whole number literal is an integer constant, which the column's type reads as its
            // input function reads the digits.
            const bool whole = column == "smallint" || column == "integer" || column == "bigint";
            if (whole) {
                check.Limit = column == "smallint"  ? TLimit::Int2
                              : column == "integer" ? TLimit::Int4
                                                    : TLimit::Int8;
                check.Direct = TDirect::WholeNumber;
            }
            direct = direct && (whole || type == column);
        } else if (creator.HasPlainParamExpr(i)) {
            // A quoted literal is read by the column type's own input function, as COPY reads it.
            type = column;
            expr = stageRef;
        } else {
            reason = "column " + names[i] + " has an expression the route cannot phrase";
            return false;
        }
        stageColumns += ", " + stage + " " + type;
        copyColumns += ", " + stage;
        selectList += (i > 0 ? "," : "") + expr;
    }
    // A value a COPY straight into the table refuses must leave no trace: no column the rows give
    // no value draws from a sequence, and no trigger of the table's own runs for the rows before it.
    for (const std::string& column : drawing) {
        direct = direct && std::find(names.begin(), names.end(), column) != names.end();
    }
    if (direct) {
        // COPY passes by rules, and refuses a table with row security.
        try {
            const TPgResult table = pg.ExecParams(
                "select c.relkind = 'r' and not c.relhasrules and not c.relrowsecurity and not exists "
                "(select 1 from pg_catalog.pg_trigger g where g.tgrelid = c.oid and not g.tgisinternal) from "
                "pg_catalog.pg_class c where c.oid = pg_catalog.to_regclass($1)",
                {creator.GetFullTableName()});
            direct = table.RowCount() == 1 && table.Value(0, 0) == "t";
        } catch (const EPgError&) {
            direct = false;
        }
    }
    FDirectReady = direct;
    FDirectSql = "copy " + creator.GetFullTableName() + " (" + creator.Dialect().GetQuotedNameList(names) +
                 ") from stdin";
    FStageName = "kestrin_stage_" + std::to_string(++StageCounter);
    const std::string stageTable = "pg_temp." + pg.QuoteIdentifier(FStageName);
    const std::string create = "create temporary table " + pg.QuoteIdentifier(FStageName) + " (" +
                               stageColumns + ") on commit delete rows";
    try {
        pg.Exec(create);
    } catch (const EPgError& error) {
        reason = "no staging table: " + error.Message();
        FDirectReady = false;
        return false;
    }
    FStageCreated = true;
    // A temporary table goes with its session: a connection opened again gets it anew.
    Tracker().OnReconnected = [create](TPgConnection& again) { again.Exec(create); };
    FCopySql = "copy " + stageTable + " (" + copyColumns + ") from stdin";
    FMoveSql = "insert into " + creator.GetFullTableName() + " (" +
               creator.Dialect().GetQuotedNameList(names) + ") select " + selectList + " from " + stageTable +
               " kestrin_s order by kestrin_s.kestrin_row";
    return true;
}

void TCopyExecutor::NewRecord() {
    const std::size_t width = FieldNames().size();
    if (FCurrent.size() != width && !FSpareRows.empty()) {
        // A row of a batch sent before: its values' storage is used again.
        FCurrent = std::move(FSpareRows.back());
        FSpareRows.pop_back();
        // That storage has mostly left the cache since: the values of the row after next and the
        // texts of the next row are fetched ahead.
        const std::size_t spare = FSpareRows.size();
        if (spare >= 2) {
            const std::vector<TStagedValue>& later = FSpareRows[spare - 2];
            const char* const bytes = reinterpret_cast<const char*>(later.data());
            for (std::size_t at = 0; at < later.size() * sizeof(TStagedValue); at += 64) {
                __builtin_prefetch(bytes + at, 1);
            }
        }
        if (spare >= 1) {
            for (const TStagedValue& value : FSpareRows[spare - 1]) {
                __builtin_prefetch(value.Text.data(), 1);
            }
        }
    }
    FCurrent.resize(width);
    for (TStagedValue& value : FCurrent) {
        value.Kind = TStagedValue::TKind::Null;
        value.Text.clear();
    }
    FValueSet.assign(width, false);
    FRowStarted = false;
}

void TCopyExecutor::SetValue(int, int fieldIndex, const std::string& value) {
    // As in the values-array executor: a record whose first column comes again starts afresh.
    if (fieldIndex == 0 && FRowStarted) {
        NewRecord();
    }
    const auto i = static_cast<std::size_t>(fieldIndex);
    try {
        if (i < FCurrent.size()) {
            SqlCreator().StageValueInto(i, value, FCurrent[i]);
            FValueSet[i] = true;
        } else {
            // Read all the same, so that a value the column cannot take is refused.
            SqlCreator().StageValue(i, value);
        }
        FRowStarted = true;
    } catch (...) {
        NewRecord();
        throw;
    }
}

void TCopyExecutor::Execute(int rowIndex) {
    FRowIndex = rowIndex;
    // A column the record has no value for stays null (its slot was reset by NewRecord).
    FRows.push_back(std::move(FCurrent));
    NewRecord();
    if (FUseCopy) {
        FRowFlags.push_back(CheckRow(FRows.back()));
        StreamLastRow();
    }
    const int group = TValuesArrayExecutor::GroupSize;
    if (static_cast<int>(FRows.size()) >=
        (FUseCopy ? std::max(1, (BatchRows + group - 1) / group) * group : group)) {
        Send(FRows.size());
    }
}

void TCopyExecutor::Finish() {
    const auto tell = [this] {
        if (FUseCopy && FBatches > 0) {
            Global().Debug("Write route of " + SqlCreator().GetFullTableName() + ": " +
                           std::to_string(FStreamedBatches) + " of " + std::to_string(FBatches) +
                           " batches streamed while they filled, " + std::to_string(FDirectBatches) +
                           " copied straight into the table");
        }
    };
    try {
        FlushAndCloseTracker();
    } catch (...) {
        tell();
        throw;
    }
    tell();
}

void TCopyExecutor::FlushPending() {
    if (!FRows.empty()) {
        Send(FRows.size());
    }
}

void TCopyExecutor::SettleGroups() {
    const std::size_t complete =
        FRows.size() / TValuesArrayExecutor::GroupSize * TValuesArrayExecutor::GroupSize;
    if (complete > 0) {
        Send(complete);
    }
}

namespace {

/// Row `index` of a batch in COPY's text format: its number when `numbered`, then its values,
/// separated by tabs.
void AppendCopyRow(std::string& out, std::size_t index, const std::vector<TStagedValue>& row, bool numbered) {
    bool first = true;
    if (numbered) {
        char number[24];
        out.append(number, std::to_chars(number, number + sizeof number, index).ptr);
        first = false;
    }
    for (const TStagedValue& value : row) {
        if (!std::exchange(first, false)) {
            out += '\t';
        }
        if (value.Kind == TStagedValue::TKind::Null) {
            out += "\\N";
        } else {
            AppendCopyText(out, value.Text);
        }
    }
    out += '\n';
}

} // namespace

void TCopyExecutor::DropRows(std::size_t count) {
    const auto end = FRows.begin() + static_cast<std::ptrdiff_t>(std::min(count, FRows.size()));
    std::move(FRows.begin(), end, std::back_inserter(FSpareRows));
    FRowFlags.erase(FRowFlags.begin(),
                    FRowFlags.begin() + static_cast<std::ptrdiff_t>(std::min(count, FRowFlags.size())));
    FRows.erase(FRows.begin(), end);
}

std::uint8_t TCopyExecutor::CheckRow(const std::vector<TStagedValue>& row) const {
    using TDirect = TColumnCheck::TDirect;
    using TLimit = TColumnCheck::TLimit;
    std::uint8_t flags = 0;
    for (std::size_t i = 0; i < row.size() && i < FColumns.size(); ++i) {
        const TStagedValue& value = row[i];
        const TColumnCheck& column = FColumns[i];
        if (value.Kind == TStagedValue::TKind::Null) {
            continue;
        }
        const std::string_view text = value.Text;
        switch (column.Direct) {
        case TDirect::Any:
            break;
        case TDirect::WholeNumber:
            flags |= IsWholeNumberText(text) ? 0 : NotDirect;
            break;
        case TDirect::Date:
            flags |= IsIsoDate(text) ? 0 : NotDirect;
            break;
        case TDirect::DateTime:
            flags |= IsIsoDateTime(text) ? 0 : NotDirect;
            break;
        }
        if (column.Limit == TLimit::None || value.Kind != TStagedValue::TKind::Bare) {
            continue;
        }
        // A number with more digits before the point than the column holds is refused whatever
        // its rounding; a whole number past the type's range likewise.
        const std::optional<TPlainNumber> number = ReadPlainNumber(text);
        if (!number) {
            continue;
        }
        if (column.Limit == TLimit::WholeDigits) {
            flags |= number->Whole.size() > static_cast<std::size_t>(column.WholeDigits) ? RefusedAhead : 0;
            continue;
        }
        if (number->Fraction) {
            continue;
        }
        const std::string_view bound =
            column.Limit == TLimit::Int2 ? (number->Negative ? "32768" : "32767")
            : column.Limit == TLimit::Int4
                ? (number->Negative ? "2147483648" : "2147483647")
                : (number->Negative ? "9223372036854775808" : "9223372036854775807");
        const std::string_view whole = number->Whole;
        if (whole.size() > bound.size() || (whole.size() == bound.size() && whole > bound)) {
            flags |= RefusedAhead;
        }
    }
    return flags;
}

bool TCopyExecutor::GoesDirect(std::size_t count) const {
    return FDirectReady &&
           std::none_of(FRowFlags.begin(), FRowFlags.begin() + static_cast<std::ptrdiff_t>(count),
                        [](std::uint8_t flags) { return (flags & NotDirect) != 0; });
}

std::string TCopyExecutor::CopyData(const std::vector<std::size_t>& rows, std::size_t begin, std::size_t end,
                                    bool numbered) {
    std::string data;
    // Room for rows as long as the longest batch's so far, so that the text is seldom moved.
    data.reserve((end - begin) * FCopyRowBytes);
    for (std::size_t k = begin; k < end; ++k) {
        AppendCopyRow(data, rows[k], FRows[rows[k]], numbered);
    }
    if (end > begin) {
        FCopyRowBytes = std::max<std::size_t>(FCopyRowBytes, data.size() / (end - begin) + 16);
    }
    return data;
}

void TCopyExecutor::StreamLastRow() {
    const std::size_t r = FRows.size() - 1;
    if (!FStream.IsOpen()) {
        if (r != 0) {
            return;
        }
        // A batch streams from its first row: straight into the destination when that row may go
        // there (a later row that may not gives the stream up).
        FStreamDirect = FDirectReady && (FRowFlags[r] & NotDirect) == 0;
        if (!FStream.Open(Tracker(), Query().Pg(), FStreamDirect ? FDirectSql : FCopySql)) {
            return;
        }
    }
    if (FStreamDirect && (FRowFlags[r] & NotDirect) != 0) {
        FStream.GiveUp();
    }
    if (!FStream.Next(r)) {
        return;
    }
    // A row certain to be refused is left out: its statement reports it.
    if ((FRowFlags[r] & RefusedAhead) == 0) {
        AppendCopyRow(FStream.Text(), r, FRows[r], !FStreamDirect);
    }
    FStream.Pass();
}

std::string TCopyExecutor::RowText(std::size_t r) {
    TSqlCreator& creator = SqlCreator();
    std::string text = FRowTemplate;
    for (std::size_t i = 0; i < FRows[r].size(); ++i) {
        text = creator.ApplyStaged(text, i, FRows[r][i]);
    }
    return text;
}

void TCopyExecutor::CopyBatch(TPgConnection& pg, std::size_t count, std::string& message, bool direct,
                              bool staged, std::size_t refusedLine) {
    // The rows certain to be refused are left out of the COPY, as they were out of the stream.
    std::vector<std::size_t> sent;
    sent.reserve(count);
    for (std::size_t r = 0; r < count; ++r) {
        if ((FRowFlags[r] & RefusedAhead) == 0) {
            sent.push_back(r);
        }
    }
    std::vector<bool> refusedSent(sent.size(), false);
    if (!staged) {
        StageByCopy(
            pg, direct ? FDirectSql : FCopySql, 0, sent.size(),
            [&](std::size_t begin, std::size_t end) { return CopyData(sent, begin, end, !direct); },
            refusedSent, refusedLine);
    }
    std::vector<bool> refused(count, true);
    for (std::size_t k = 0; k < sent.size(); ++k) {
        refused[sent[k]] = refusedSent[k];
    }
    const auto refusedCount = std::count(refused.begin(), refused.end(), true);
    if (RejectLimit >= 0 && refusedCount > RejectLimit) {
        // Where the run stops is counted in groups of statements: the INSERT statements say it.
        throw EPgError(FCopySql, "the batch holds more refused rows than the run may reject", "");
    }
    if (!direct) {
        pg.Exec(FMoveSql);
    }
    if (refusedCount > 0) {
        Global().Debug("Write route of " + SqlCreator().GetFullTableName() + ": " +
                       std::to_string(refusedCount) + " rows of a batch of " + std::to_string(count) +
                       " are refused by COPY or certain to be, and sent as INSERT statements");
    }
    // A value COPY refuses is refused by the INSERT statement too, whatever came before it: the
    // statements of such rows run now, for the messages they give.
    std::vector<std::pair<int, std::string>> rows;
    for (std::size_t r = 0; r < count; ++r) {
        if (refused[r]) {
            rows.emplace_back(static_cast<int>(r), RowText(r));
        }
    }
    SendRefusedRows(pg, FHead, rows, message);
}

std::string TCopyExecutor::SendAsInserts(std::size_t count) {
    std::string message;
    std::vector<std::string> group;
    for (std::size_t start = 0; start < count; start += TValuesArrayExecutor::GroupSize) {
        const std::size_t end = std::min(count, start + TValuesArrayExecutor::GroupSize);
        group.clear();
        for (std::size_t r = start; r < end; ++r) {
            group.push_back(RowText(r));
        }
        try {
            message += SendGroup(FHead, group, static_cast<int>(start));
        } catch (EConnectionLost& lost) {
            // The rows after this group were never sent either.
            lost.UnsentRowCount += static_cast<int>(FRows.size() - end);
            throw;
        }
        if (RejectLimit >= 0 && FailedRowCount > RejectLimit) {
            // The record loop stops after this group: the rows after it are never sent.
            WithheldRows = static_cast<int>(FRows.size() - end);
            break;
        }
    }
    return message;
}

void TCopyExecutor::Send(std::size_t count) {
    ClearFailures();
    WithheldRows = 0;
    std::string message;
    bool sent = false;
    const auto forget = [this](std::size_t n) { DropRows(n); };
    if (FUseCopy) {
        std::size_t refusedLine = 0;
        const bool direct = GoesDirect(count);
        // The streamed rows count only in the transaction they were sent in: the unit's first run.
        bool streamed = FStreamDirect == direct ? FStream.End(count, &refusedLine) : FStream.End(0);
        ++FBatches;
        FStreamedBatches += streamed ? 1 : 0;
        try {
            // One unit of the tracker: a lost connection neither loses nor doubles the batch.
            Tracker().Run([&](TPgConnection& pg) {
                // Run again after a reconnect: only the last run's findings count.
                ClearFailures();
                message.clear();
                CopyBatch(pg, count, message, direct, std::exchange(streamed, false),
                          std::exchange(refusedLine, 0));
            });
            sent = true;
            FDirectBatches += direct ? 1 : 0;
        } catch (EConnectionLost& lost) {
            ClearFailures();
            lost.FirstUnknownRow = 0;
            lost.UnknownRowCount = lost.TransactionId() != 0 ? static_cast<int>(count) : 0;
            lost.UnsentRowCount = static_cast<int>(FRows.size()) - lost.UnknownRowCount;
            forget(FRows.size());
            throw;
        } catch (const EPgError& error) {
            ClearFailures();
            message.clear();
            // The rows' own messages come from the INSERT statements; the log keeps only the state.
            Global().Debug("Write route of " + SqlCreator().GetFullTableName() + ": a batch of " +
                           std::to_string(count) + " rows is sent as INSERT statements (SQLSTATE " +
                           error.SqlState() + ")");
        }
    }
    if (!sent) {
        try {
            message = SendAsInserts(count);
        } catch (...) {
            forget(FRows.size());
            throw;
        }
    }
    forget(WithheldRows > 0 ? FRows.size() : count);
    if (!message.empty()) {
        throw std::runtime_error(message);
    }
}

} // namespace kestrin
