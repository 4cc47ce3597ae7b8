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
#include <iterator>
#include <map>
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

} // namespace

/// Runs `sql` (a COPY ... FROM STDIN) and streams `data` to it; raises EPgError when the server
/// refuses the statement or the data. The connection is ready for the next statement afterwards.
void CopyIn(TPgConnection& pg, const std::string& sql, const std::string& data) {
    PGconn* conn = pg.Handle();
    if (conn == nullptr) {
        throw EPgError(sql, "not connected", "");
    }
    TPgResult start(PQexec(conn, sql.c_str()));
    if (PQresultStatus(start.Handle()) != PGRES_COPY_IN) {
        throw EPgError(sql, ResultMessage(conn, start.Handle()), ResultState(start.Handle()));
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
        }
    }
    if (failed) {
        throw EPgError(sql, message.empty() ? ResultMessage(conn, nullptr) : message, state);
    }
}

TCopyExecutor::TCopyExecutor() = default;

TCopyExecutor::~TCopyExecutor() {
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
    FailedRows.clear();
    FailedRowCount = 0;
    FailedRowDetails.clear();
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
    std::string reason;
    FUseCopy = PrepareStaging(reason);
    if (FUseCopy) {
        Global().Debug("Write route of " + creator.GetFullTableName() + ": COPY through a staging table");
    } else {
        Global().Debug("Write route of " + creator.GetFullTableName() + ": INSERT statements (" + reason +
                       ")");
    }
    NewRecord();
}

bool TCopyExecutor::PrepareStaging(std::string& reason) {
    TSqlCreator& creator = SqlCreator();
    if (!creator.Dialect().GetDateKeyword().empty()) {
        reason = "the dialect has a date keyword";
        return false;
    }
    TPgConnection& pg = Query().Pg();
    std::map<std::string, std::string> types;
    try {
        const TPgResult columns = pg.ExecParams(
            "select a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod) from pg_catalog.pg_attribute "
            "a "
            "where a.attrelid = pg_catalog.to_regclass($1) and a.attnum > 0 and not a.attisdropped",
            {creator.GetFullTableName()});
        for (int r = 0; r < columns.RowCount(); ++r) {
            types[columns.Value(r, 0)] = columns.Value(r, 1);
        }
    } catch (const EPgError& error) {
        reason = "the destination's columns cannot be read: " + error.Message();
        return false;
    }
    const auto& names = FieldNames();
    std::string stageColumns = "kestrin_row integer";
    std::string copyColumns = "kestrin_row";
    std::string selectList;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto found = types.find(names[i]);
        if (found == types.end()) {
            reason = "column " + names[i] + " is not in the destination";
            return false;
        }
        const std::string stage = "c" + std::to_string(i);
        const std::string stageRef = "kestrin_s." + stage;
        std::string type;
        std::string expr;
        if (creator.IsDateRendered(i) && !creator.HasPlainParamExpr(i)) {
            // The conversion call of the INSERT statement, reading the staged text.
            type = "text";
            expr = ReplaceParam(creator.ParamExprs().at(i), ":" + creator.ParamName(i), stageRef);
        } else if (creator.IsBooleanRendered(i)) {
            // The statement's literal is the boolean True or False.
            type = "boolean";
            expr = stageRef;
        } else if (creator.IsNumberRendered(i)) {
            // The statement's literal is a bare number, which is assigned to the column from numeric.
            type = "numeric";
            expr = stageRef;
        } else if (creator.HasPlainParamExpr(i)) {
            // A quoted literal is read by the column type's own input function, as COPY reads it.
            type = found->second;
            expr = stageRef;
        } else {
            reason = "column " + names[i] + " has an expression the route cannot phrase";
            return false;
        }
        stageColumns += ", " + stage + " " + type;
        copyColumns += ", " + stage;
        selectList += (i > 0 ? "," : "") + expr;
    }
    FStageName = "kestrin_stage_" + std::to_string(++StageCounter);
    const std::string stageTable = "pg_temp." + pg.QuoteIdentifier(FStageName);
    const std::string create = "create temporary table " + pg.QuoteIdentifier(FStageName) + " (" +
                               stageColumns + ") on commit delete rows";
    try {
        pg.Exec(create);
    } catch (const EPgError& error) {
        reason = "no staging table: " + error.Message();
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
    AddCopyRow();
    NewRecord();
    const int group = TValuesArrayExecutor::GroupSize;
    if (static_cast<int>(FRows.size()) >=
        (FUseCopy ? std::max(1, (BatchRows + group - 1) / group) * group : group)) {
        Send(FRows.size());
    }
}

void TCopyExecutor::Finish() {
    FlushAndCloseTracker();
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

/// Row `index` of a batch in COPY's text format: its number, then its values, each after a tab.
void AppendCopyRow(std::string& out, std::size_t index, const std::vector<TStagedValue>& row) {
    char number[24];
    out.append(number, std::to_chars(number, number + sizeof number, index).ptr);
    for (const TStagedValue& value : row) {
        out += '\t';
        if (value.Kind == TStagedValue::TKind::Null) {
            out += "\\N";
        } else {
            AppendCopyText(out, value.Text);
        }
    }
    out += '\n';
}

constexpr std::size_t kNoCopyText = static_cast<std::size_t>(-1);

} // namespace

void TCopyExecutor::AddCopyRow() {
    if (!FUseCopy) {
        return;
    }
    if (FRows.size() == 1) {
        FCopyText.clear();
        FCopyText.reserve(FCopyRowBytes * static_cast<std::size_t>(std::max(1, BatchRows)));
        FCopyRows = 0;
    }
    // The row is rendered while its values are fresh in the cache, unless rows before it were
    // dropped from the text (CopyData then renders the batch).
    if (FCopyRows + 1 == FRows.size()) {
        AppendCopyRow(FCopyText, FCopyRows, FRows.back());
        ++FCopyRows;
    }
}

void TCopyExecutor::DropRows(std::size_t count) {
    const auto end = FRows.begin() + static_cast<std::ptrdiff_t>(std::min(count, FRows.size()));
    std::move(FRows.begin(), end, std::back_inserter(FSpareRows));
    FRows.erase(FRows.begin(), end);
    // The rows left are numbered anew from 0 when they are sent.
    FCopyRows = FRows.empty() ? 0 : kNoCopyText;
}

std::string TCopyExecutor::CopyData(std::size_t count) {
    std::string data;
    if (count > 0 && count == FRows.size() && FCopyRows == count) {
        data = std::exchange(FCopyText, {});
        FCopyRows = kNoCopyText;
    } else {
        // Room for rows as long as the longest batch's so far, so that the text is seldom moved.
        data.reserve(count * FCopyRowBytes);
        for (std::size_t r = 0; r < count; ++r) {
            AppendCopyRow(data, r, FRows[r]);
        }
    }
    if (count > 0) {
        FCopyRowBytes = std::max<std::size_t>(FCopyRowBytes, data.size() / count + 16);
    }
    return data;
}

std::string TCopyExecutor::SendAsInserts(std::size_t count) {
    TSqlCreator& creator = SqlCreator();
    std::string message;
    std::vector<std::string> group;
    for (std::size_t start = 0; start < count; start += TValuesArrayExecutor::GroupSize) {
        const std::size_t end = std::min(count, start + TValuesArrayExecutor::GroupSize);
        group.clear();
        for (std::size_t r = start; r < end; ++r) {
            std::string text = FRowTemplate;
            for (std::size_t i = 0; i < FRows[r].size(); ++i) {
                text = creator.ApplyStaged(text, i, FRows[r][i]);
            }
            group.push_back(std::move(text));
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
    FailedRows.clear();
    FailedRowCount = 0;
    FailedRowDetails.clear();
    WithheldRows = 0;
    std::string message;
    bool sent = false;
    const auto forget = [this](std::size_t n) { DropRows(n); };
    if (FUseCopy) {
        const std::string data = CopyData(count);
        try {
            // One unit of the tracker: a lost connection neither loses nor doubles the batch.
            Tracker().Run([&](TPgConnection& pg) {
                CopyIn(pg, FCopySql, data);
                pg.Exec(FMoveSql);
            });
            sent = true;
        } catch (EConnectionLost& lost) {
            lost.FirstUnknownRow = 0;
            lost.UnknownRowCount = lost.TransactionId() != 0 ? static_cast<int>(count) : 0;
            lost.UnsentRowCount = static_cast<int>(FRows.size()) - lost.UnknownRowCount;
            forget(FRows.size());
            throw;
        } catch (const EPgError& error) {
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
