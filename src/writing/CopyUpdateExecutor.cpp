/*
 * Applies rows as keyed UPDATE statements, or as an update followed by an insert of the rows left
 * over (upsert), in batches instead of one statement per row. Rows are buffered in `FRows`, and
 * each is streamed by COPY into a session temporary staging table as it arrives. At each full
 * batch, `Send` runs one tracker unit that applies runs of staged rows with a prepared statement
 * over row-number ranges. Refused runs are halved until single rows fall back to the one-row
 * prepared statement, which reports them. `FApplied`, `FStopped` and `FMessage` carry each batch's
 * outcome between these methods. `Prepare` must run first; when `PrepareBatches` fails, every row
 * takes the one-by-one route of the base class.
 */
#include "writing/CopyUpdateExecutor.h"

#include "app/Log.h"
#include "pgaccess/CommitTracker.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBHelper.h"
#include "pgaccess/PgConnection.h"
#include "platform/TextConv.h"
#include "values/DBTableStruct.h"
#include "values/DateText.h"
#include "writing/CopyExecutor.h"
#include "writing/SqlCreator.h"
#include "writing/SqlText.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <map>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace kestrin {

namespace {

// Gives each executor its own staging table and run statement names within the process.
std::atomic<int> RunCounter{0};

// Puts `separator` only between parts, so an empty vector gives an empty string and a single part
// comes back unchanged.
std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i > 0 ? separator : "") + parts[i];
    }
    return text;
}

} // namespace

TCopyUpdateExecutor::TCopyUpdateExecutor() = default;

// Ends any open stream and closes the tracker before issuing SQL on the connection. Any error
// while dropping the staging table or deallocating the run statement is swallowed.
TCopyUpdateExecutor::~TCopyUpdateExecutor() {
    FStream.End(0);
    CloseTracker();
    try {
        TPgConnection& pg = Query().Pg();
        if (pg.Connected()) {
            if (FStageCreated) {
                pg.Exec("drop table if exists pg_temp." + pg.QuoteIdentifier(FStageName));
            }
            if (!FRunName.empty()) {
                pg.Exec("deallocate " + pg.QuoteIdentifier(FRunName));
            }
        }
    } catch (...) {
        // Both go with the session anyway.
    }
}

// Empties the buffered rows and the written count, then chooses the route once for the whole run
// and logs the reason for a one-by-one route.
void TCopyUpdateExecutor::Prepare() {
    TOneByOneExecutor::Prepare();
    FRows.clear();
    FWritten = 0;
    std::string reason;
    FUseBatches = PrepareBatches(reason);
    const std::string table = SqlCreator().GetFullTableName();
    if (FUseBatches) {
        Global().Debug("Write route of " + table + ": batches through a staging table");
    } else {
        Global().Debug("Write route of " + table + ": one statement per row (" + reason + ")");
    }
}

// Each check that fails fills `reason` and returns false, leaving `FUseBatches` off. The key is
// the single column whose name matches `UpdateKey` in an ASCII case-insensitive comparison.
bool TCopyUpdateExecutor::PrepareBatches(std::string& reason) {
    TSqlCreator& creator = SqlCreator();
    if (!FPrepared) {
        reason = "the statement is not prepared";
        return false;
    }
    const auto& names = FieldNames();
    const std::string keyName = datetext::UpperAscii(creator.TableStruct()->UpdateKey);
    std::size_t key = names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (datetext::UpperAscii(names[i]) == keyName) {
            if (key != names.size()) {
                reason = "more than one column is the key";
                return false;
            }
            key = i;
        }
        // A staged row holds only parameters, so a column without one could not be rebuilt from
        // the staging table.
        if (FParamIndexes.at(i) < 0) {
            reason = "column " + names[i] + " has no parameter";
            return false;
        }
    }
    if (key == names.size()) {
        reason = "the key is not among the columns";
        return false;
    }
    TPgConnection& pg = Query().Pg();
    const std::string table = creator.GetFullTableName();
    std::vector<std::string> paramTypes;
    std::map<std::string, std::pair<std::string, std::string>> columns;
    try {
        // The types the server gives the one-row statement's parameters: a staged value is read
        // by the same input function as the parameter.
        const TPgResult described(PQdescribePrepared(pg.Handle(), FStatementName.c_str()));
        // The number of parameter types must equal `FParamCount`, because staging column k gets
        // the type of parameter k.
        if (PQresultStatus(described.Handle()) != PGRES_COMMAND_OK ||
            PQnparams(described.Handle()) != static_cast<int>(FParamCount)) {
            reason = "the statement's parameters cannot be described";
            return false;
        }
        // Builds an oid array literal such as `{23,25}`. `with ordinality ... order by` keeps the
        // result rows in parameter order, so `paramTypes[k]` is the type of parameter k.
        std::string oids = "{";
        for (int k = 0; k < PQnparams(described.Handle()); ++k) {
            oids += (k > 0 ? "," : "") + std::to_string(PQparamtype(described.Handle(), k));
        }
        oids += "}";
        const TPgResult types =
            pg.ExecParams("select pg_catalog.format_type(u.t, null) from "
                          "unnest($1::pg_catalog.oid[]) with ordinality u(t, n) order by u.n",
                          {oids});
        for (int r = 0; r < types.RowCount(); ++r) {
            paramTypes.push_back(types.Value(r, 0));
        }
        // Maps each live column name to its attnum and its type with modifier. An unknown table
        // gives no rows, so the loop below reports the first column as missing.
        const TPgResult attributes = pg.ExecParams(
            "select a.attname, a.attnum, pg_catalog.format_type(a.atttypid, a.atttypmod) from "
            "pg_catalog.pg_attribute a where a.attrelid = pg_catalog.to_regclass($1) and a.attnum > 0 "
            "and not a.attisdropped",
            {table});
        for (int r = 0; r < attributes.RowCount(); ++r) {
            columns[attributes.Value(r, 0)] = {attributes.Value(r, 1), attributes.Value(r, 2)};
        }
    } catch (const EPgError& error) {
        reason = "the destination's columns cannot be read: " + error.Message();
        return false;
    }
    // Collects the attnums of the set columns, excluding the key, as an int2 array. For example,
    // with the key at attnum 1 and two columns at attnums 2 and 3, this gives `{2,3}`.
    std::string assigned = "{";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto found = columns.find(names[i]);
        if (found == columns.end()) {
            reason = "column " + names[i] + " is not in the destination";
            return false;
        }
        if (i != key) {
            assigned += (assigned.size() > 1 ? "," : "") + found->second.first;
        }
    }
    assigned += "}";
    try {
        // What would let a statement over many rows end otherwise than the rows one by one: code
        // that runs per row or reads the table, and constraints between rows over the columns the
        // statement sets (checked at the end of a statement, or in another order).
        const TPgResult checks = pg.ExecParams(
            "select c.relkind = 'r' and not c.relhasrules and not c.relhassubclass and not c.relrowsecurity, "
            "(select count(*) from pg_catalog.pg_trigger g where g.tgrelid = c.oid and not g.tgisinternal), "
            "(select count(*) from pg_catalog.pg_index i where i.indrelid = c.oid and (i.indisunique or "
            "i.indisexclusion) and (i.indexprs is not null or i.indpred is not null or "
            "i.indkey::pg_catalog.int2[] operator(pg_catalog.&&) $2::pg_catalog.int2[])), "
            "(select count(*) from pg_catalog.pg_constraint f where f.contype = 'f' and ((f.conrelid = c.oid "
            "and (f.confrelid = c.oid or f.condeferrable)) or (f.confrelid = c.oid and f.confkey "
            "operator(pg_catalog.&&) $2::pg_catalog.int2[]))) "
            "from pg_catalog.pg_class c where c.oid = pg_catalog.to_regclass($1)",
            {table, assigned});
        // `to_regclass` yields null for a name it cannot resolve, and then no pg_class row
        // matches.
        if (checks.RowCount() != 1) {
            reason = "the destination is not found";
            return false;
        }
        if (checks.Value(0, 0) != "t") {
            reason = "the destination is no plain table, or has rules, child tables or row security";
            return false;
        }
        if (checks.Value(0, 1) != "0") {
            reason = "the destination has triggers";
            return false;
        }
        if (checks.Value(0, 2) != "0") {
            reason = "a unique or exclusion index covers a column the statement sets";
            return false;
        }
        if (checks.Value(0, 3) != "0") {
            reason =
                "a foreign key refers to a column the statement sets, to the table itself, or is deferrable";
            return false;
        }
    } catch (const EPgError& error) {
        reason = "the destination cannot be checked: " + error.Message();
        return false;
    }

    // Each parameter's staging column; the columns' expressions over them.
    std::string stageColumns = "kestrin_row integer";
    std::string copyColumns = "kestrin_row";
    for (std::size_t k = 0; k < FParamCount; ++k) {
        stageColumns += ", c" + std::to_string(k) + " " + paramTypes.at(k);
        copyColumns += ", c" + std::to_string(k);
    }
    // Each column's expression has its parameter replaced by a staging column, so the batch
    // computes every value with the same expression as the one-row statement.
    std::vector<std::string> exprs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        exprs.push_back(ReplaceParam(creator.ParamExprs().at(i), ":" + creator.ParamName(i),
                                     "kestrin_s.c" + std::to_string(FParamIndexes[i])));
    }
    const TDBHelper& dialect = creator.Dialect();
    std::vector<std::string> assignments;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != key) {
            assignments.push_back(dialect.QuoteName(names[i]) + "=" + exprs[i]);
        }
    }
    // Compares the stored key with the key's expression over the staging row. This is the join
    // condition of the update, and in an upsert without other columns it is also its only
    // assignment.
    const std::string keyCondition = dialect.QuoteName(names[key]) + "=" + exprs[key];
    if (assignments.empty()) {
        if (!FUpsert) {
            reason = "the statement sets no column";
            return false;
        }
        // As the one-row statement: the key set to itself.
        assignments.push_back(keyCondition);
    }
    // The `pg_temp` qualifier makes the statements use this session's temporary table and never a
    // table of the same name in another schema.
    FStageName = "kestrin_stage_u" + std::to_string(++RunCounter);
    const std::string stageTable = "pg_temp." + pg.QuoteIdentifier(FStageName);
    // `$1` and `$2` bound the half-open range [begin, end) of row numbers that one execution
    // applies.
    const std::string range = "kestrin_s.kestrin_row >= $1 and kestrin_s.kestrin_row < $2";
    const std::string update = "update " + table + " as kestrin_t set " + Join(assignments, ",") + " from " +
                               stageTable + " kestrin_s where " + range + " and kestrin_t." + keyCondition;
    // The CTE updates the rows whose key exists and returns their row numbers. The insert then
    // adds, in row order, the range's other rows. Repeated keys must not share a range, and
    // `ApplyBatch` splits runs so they never do.
    if (FUpsert) {
        FRunSql =
            "with kestrin_u as (" + update + " returning kestrin_s.kestrin_row) insert into " + table + " (" +
            dialect.GetQuotedNameList(names) + ") select " + Join(exprs, ",") + " from " + stageTable +
            " kestrin_s where " + range +
            " and not exists (select 1 from kestrin_u where kestrin_u.kestrin_row = kestrin_s.kestrin_row) "
            "order by kestrin_s.kestrin_row";
    } else {
        FRunSql = update;
    }
    // Maps each parameter to the column that fills it. A parameter without a column stays at -1
    // and is staged as null.
    FColumnOfParam.assign(FParamCount, -1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // As the one-row statement's parameters: a parameter two columns share takes the later one.
        FColumnOfParam.at(static_cast<std::size_t>(FParamIndexes[i])) = static_cast<int>(i);
    }
    // The cast gives the key's value as the destination stores it, so `FindRepeatedKeys` groups
    // rows by the key they would actually match.
    FKeySql = "cast(" + exprs[key] + " as " + columns.at(names[key]).second + ")";
    // An integer key staged as such and stored as it is: rows whose keys are written alike in
    // plain digits hold the same key, and only those.
    const auto isInteger = [](const std::string& type) {
        return type == "smallint" || type == "integer" || type == "bigint";
    };
    const std::size_t keyParam = static_cast<std::size_t>(FParamIndexes[key]);
    // Set only when both the key column and its parameter are integer types, the key's expression
    // is the bare staging column, and the key column is the one that fills that parameter.
    // Otherwise it is -1 and `KeysDiffer` always returns false.
    FKeyColumn = isInteger(columns.at(names[key]).second) && isInteger(paramTypes.at(keyParam)) &&
                         exprs[key] == "kestrin_s.c" + std::to_string(keyParam) &&
                         FColumnOfParam.at(keyParam) == static_cast<int>(key)
                     ? static_cast<int>(key)
                     : -1;
    // The COPY column order is the one `AppendCopyRow` writes: the row number first, then c0, c1
    // and so on.
    FCopySql = "copy " + stageTable + " (" + copyColumns + ") from stdin";
    // `on commit delete rows` empties the table at each commit, so every batch's unit starts with
    // an empty table and row numbers can restart at 0.
    const std::string create = "create temporary table " + pg.QuoteIdentifier(FStageName) + " (" +
                               stageColumns + ") on commit delete rows";
    const std::string runName = "kestrin_run_" + std::to_string(RunCounter.load());
    try {
        pg.Exec(create);
        FStageCreated = true;
        // The run statement is prepared with two parameters, the range bounds.
        pg.Prepare(runName, FRunSql, 2);
        FRunName = runName;
    } catch (const EPgError& error) {
        reason = "no staging table: " + error.Message();
        return false;
    }
    // A connection opened again gets the temporary table and the statement anew.
    auto again = Tracker().OnReconnected;
    Tracker().OnReconnected = [again, create, runName, sql = FRunSql](TPgConnection& connection) {
        if (again) {
            again(connection);
        }
        connection.Exec(create);
        connection.Prepare(runName, sql, 2);
    };
    return true;
}

// With batches, the record's values move into the buffer and `FValues` is refilled with as many
// nulls for the next record.
void TCopyUpdateExecutor::Execute(int rowIndex) {
    if (!FUseBatches) {
        TOneByOneExecutor::Execute(rowIndex);
        ++FWritten;
        return;
    }
    FRowIndex = rowIndex;
    TRow row;
    row.Values = std::move(FValues);
    FValues.assign(row.Values.size(), std::nullopt);
    // Only a row among the first ones of the run can need its dates for the error log.
    if (FWritten + static_cast<long long>(FRows.size()) <= 20) {
        row.DateLog = FDateLog;
    }
    FDateLog.clear();
    FRows.push_back(std::move(row));
    StreamLastRow();
    // `std::max` keeps the batch at one row or more when `BatchRows` is zero or negative.
    if (static_cast<int>(FRows.size()) >= std::max(1, BatchRows)) {
        Send();
    }
}

void TCopyUpdateExecutor::FlushPending() {
    if (!FRows.empty()) {
        Send();
    }
}

// When flushing fails, the route is still logged and the base class still finishes. Any error from
// the base class is dropped and the flush's exception is rethrown.
void TCopyUpdateExecutor::Finish() {
    const auto tell = [this] {
        if (FUseBatches && FBatches > 0) {
            Global().Debug("Write route of " + SqlCreator().GetFullTableName() + ": " +
                           std::to_string(FStreamedBatches) + " of " + std::to_string(FBatches) +
                           " batches streamed while they filled");
        }
    };
    try {
        FlushPending();
    } catch (...) {
        tell();
        try {
            TOneByOneExecutor::Finish();
        } catch (...) {
            // The failure of the rows is the one to report.
        }
        throw;
    }
    tell();
    TOneByOneExecutor::Finish();
}

// A column without a parameter is skipped. When two columns share a parameter, the later column's
// value is kept, as in `FColumnOfParam`.
std::vector<TPgParam> TCopyUpdateExecutor::ParamsOf(std::size_t r) const {
    std::vector<TPgParam> params(FParamCount);
    const TRow& row = FRows[r];
    for (std::size_t i = 0; i < row.Values.size(); ++i) {
        if (FParamIndexes[i] >= 0) {
            params[static_cast<std::size_t>(FParamIndexes[i])] = row.Values[i];
        }
    }
    return params;
}

void TCopyUpdateExecutor::Send() {
    const std::size_t count = FRows.size();
    // Clears the batch's outcome. It runs before the unit and again at the start of every run of
    // it, so a rerun after a reconnect starts clean.
    const auto reset = [this] {
        ClearFailures();
        WithheldRows = 0;
        FApplied = 0;
        FStopped = false;
        FMessage.clear();
    };
    reset();
    // The streamed rows count only in the transaction they were sent in: the unit's first run.
    std::size_t refusedLine = 0;
    // True only when the stream held all `count` rows. `refusedLine` receives the line where the
    // server stopped the streamed COPY, if it named one.
    bool streamed = FStream.End(count, &refusedLine);
    ++FBatches;
    FStreamedBatches += streamed ? 1 : 0;
    try {
        // One unit of the tracker: a lost connection neither loses nor doubles the batch.
        Tracker().Run([&](TPgConnection& pg) {
            reset();
            // Only the first run may use the streamed rows and the refused line. A rerun after a
            // reconnect gets false and 0 and stages the batch again, because the lost
            // transaction's staged rows are gone.
            ApplyBatch(pg, std::exchange(streamed, false), std::exchange(refusedLine, 0));
        });
    } catch (EConnectionLost& lost) {
        reset();
        lost.FirstUnknownRow = 0;
        lost.UnknownRowCount = lost.TransactionId() != 0 ? static_cast<int>(count) : 0;
        lost.UnsentRowCount = static_cast<int>(count) - lost.UnknownRowCount;
        FRows.clear();
        throw;
    } catch (const EPgError& error) {
        // The batch as a whole was refused (at its end): each row runs alone, in its own unit.
        Global().Debug("Write route of " + SqlCreator().GetFullTableName() + ": a batch of " +
                       std::to_string(count) + " rows runs one statement per row (SQLSTATE " +
                       error.SqlState() + ")");
        reset();
        // The counters are saved before each row so that every rerun of its unit can roll them
        // back to that point.
        for (std::size_t r = 0; r < count && !FStopped; ++r) {
            const std::size_t applied = FApplied;
            const int failed = FailedRowCount;
            const std::size_t rowsText = FailedRows.size();
            const std::size_t details = FailedRowDetails.size();
            const std::size_t message = FMessage.size();
            try {
                Tracker().Run([&](TPgConnection& pg) {
                    // Run again after a reconnect: only the last run's outcome counts.
                    FApplied = applied;
                    FailedRowCount = failed;
                    FailedRows.resize(rowsText);
                    FailedRowDetails.resize(details);
                    FMessage.resize(message);
                    FStopped = false;
                    WithheldRows = 0;
                    ApplyRow(pg, r);
                });
            } catch (EConnectionLost& lost) {
                // Rows before r were committed in their own units and are counted as written. Row
                // r is unknown when a transaction id exists, and the rest are unsent. For example,
                // 10 rows with r = 3 and a known id give 1 unknown and 6 unsent.
                FWritten += static_cast<long long>(FApplied);
                lost.FirstUnknownRow = static_cast<int>(r);
                lost.UnknownRowCount = lost.TransactionId() != 0 ? 1 : 0;
                lost.UnsentRowCount = static_cast<int>(count - r) - lost.UnknownRowCount;
                FRows.clear();
                throw;
            }
        }
    }
    // The rows are counted and the buffer is cleared before the collected messages of refused rows
    // are raised once for the whole batch.
    FWritten += static_cast<long long>(FApplied);
    FRows.clear();
    if (!FMessage.empty()) {
        throw std::runtime_error(FMessage);
    }
}

// `unstaged` marks the rows COPY refused, and each of these runs alone so the one-row statement
// reports it. Runs of rows go through together only when the keys are known to differ on the
// client or the server found where they repeat. Otherwise every row runs alone.
void TCopyUpdateExecutor::ApplyBatch(TPgConnection& pg, bool staged, std::size_t refusedLine) {
    const std::size_t count = FRows.size();
    std::vector<bool> unstaged(count, false);
    if (!staged) {
        StageRows(pg, 0, count, unstaged, refusedLine);
    }
    // For each row, the index of the earlier row in the batch with the same key, or -1.
    std::vector<int> previous(count, -1);
    const bool together = KeysDiffer() || FindRepeatedKeys(pg, previous);
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t start = none;
    // Builds runs of consecutive staged rows. A key seen earlier in the current run closes the run
    // before that row. For example, with keys A, B, A, C, D, row 2 has previous 0, so [0,2) runs
    // first and then [2,5).
    for (std::size_t r = 0; r < count && !FStopped; ++r) {
        if (unstaged[r] || !together) {
            if (start != none) {
                ApplyRun(pg, start, r);
                start = none;
                if (FStopped) {
                    break;
                }
            }
            ApplyRow(pg, r);
        } else if (start == none) {
            start = r;
        } else if (previous[r] >= 0 && static_cast<std::size_t>(previous[r]) >= start) {
            // The key came before in this run: the earlier row is applied first.
            ApplyRun(pg, start, r);
            start = r;
        }
    }
    if (!FStopped && start != none) {
        ApplyRun(pg, start, count);
    }
}

void TCopyUpdateExecutor::AppendCopyRow(std::string& out, std::size_t r) const {
    char number[24];
    // 24 characters hold any `size_t` in decimal.
    out.append(number, std::to_chars(number, number + sizeof number, r).ptr);
    const std::vector<std::optional<std::string>>& values = FRows[r].Values;
    for (const int column : FColumnOfParam) {
        out += '\t';
        // A parameter without a column, or a null value, is written as COPY's null marker `\N`.
        if (column >= 0 && values[static_cast<std::size_t>(column)]) {
            AppendCopyText(out, *values[static_cast<std::size_t>(column)]);
        } else {
            out += "\\N";
        }
    }
    out += '\n';
}

void TCopyUpdateExecutor::StageRows(TPgConnection& pg, std::size_t begin, std::size_t end,
                                    std::vector<bool>& unstaged, std::size_t refusedLine) {
    // A row COPY refuses meets the same refusal from the one-row statement when its turn comes.
    StageByCopy(
        pg, FCopySql, begin, end,
        [this](std::size_t from, std::size_t to) {
            std::string data;
            // Room for rows as long as the longest batch's so far, so that the text is seldom moved.
            data.reserve((to - from) * FCopyRowBytes);
            for (std::size_t r = from; r < to; ++r) {
                AppendCopyRow(data, r);
            }
            if (to > from) {
                // Raises the estimate to the average row size plus 16. For example, 100 rows of
                // 5000 bytes give 66 when that exceeds the current value.
                FCopyRowBytes = std::max<std::size_t>(FCopyRowBytes, data.size() / (to - from) + 16);
            }
            return data;
        },
        unstaged, refusedLine);
}

void TCopyUpdateExecutor::StreamLastRow() {
    const std::size_t r = FRows.size() - 1;
    // A stream can only start with a batch's first row. If it does not open then, the batch is
    // staged when it is sent.
    if (!FStream.IsOpen() && (r != 0 || !FStream.Open(Tracker(), Query().Pg(), FCopySql))) {
        return;
    }
    // `Next` returns false once the stream has been given up, and the row is then left for
    // staging.
    if (FStream.Next(r)) {
        AppendCopyRow(FStream.Text(), r);
        FStream.Pass();
    }
}

// Returns true only when every non-null key is written in plain digits and no two are equal. In
// that form, distinct strings are distinct integers, so no server check is needed.
bool TCopyUpdateExecutor::KeysDiffer() const {
    if (FKeyColumn < 0) {
        return false;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(FRows.size());
    for (const TRow& row : FRows) {
        const std::optional<std::string>& value = row.Values[static_cast<std::size_t>(FKeyColumn)];
        if (!value) {
            continue;
        }
        // Plain digits: an optional minus, no leading zero, at most 18 digits.
        const std::string_view digits = std::string_view(*value).substr(value->starts_with('-') ? 1 : 0);
        // Rejects empty text, more than 18 digits, leading zeros and `-0`. For example, `0`
        // passes, while `01`, `-0` and `007` fail.
        if (digits.empty() || digits.size() > 18 ||
            (digits[0] == '0' && (digits.size() > 1 || value->size() > 1)) ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return false;
        }
        if (!seen.insert(*value).second) {
            return false;
        }
    }
    return true;
}

bool TCopyUpdateExecutor::FindRepeatedKeys(TPgConnection& pg, std::vector<int>& previous) {
    // `lag` over each key gives the previous row with that key. Rows whose key is null are left
    // out, and only rows with a predecessor are returned. For example, keys A at rows 0, 2 and 4
    // give (2,0) and (4,2).
    const std::string sql =
        "select d.kestrin_row, d.kestrin_prev from (select kestrin_s.kestrin_row, pg_catalog.lag("
        "kestrin_s.kestrin_row) over (partition by " +
        FKeySql + " order by kestrin_s.kestrin_row) as kestrin_prev from pg_temp." +
        pg.QuoteIdentifier(FStageName) + " kestrin_s where " + FKeySql +
        " is not null) d where d.kestrin_prev is not null";
    TPgResult result;
    // When the query fails, the result is false, and `ApplyBatch` then runs every row alone.
    if (!TrySaved(pg, [&] { result = pg.ExecParams(sql, {}); })) {
        return false;
    }
    for (int r = 0; r < result.RowCount(); ++r) {
        const auto row = static_cast<std::size_t>(std::stoul(result.Value(r, 0)));
        if (row < previous.size()) {
            previous[row] = std::stoi(result.Value(r, 1));
        }
    }
    return true;
}

void TCopyUpdateExecutor::ApplyRun(TPgConnection& pg, std::size_t begin, std::size_t end) {
    if (FStopped || begin >= end) {
        return;
    }
    // A single row goes through `ApplyRow` so that a refusal is recorded with its values.
    if (end - begin == 1) {
        ApplyRow(pg, begin);
        return;
    }
    const std::vector<TPgParam> bounds = {std::to_string(begin), std::to_string(end)};
    if (TrySaved(pg, [&] { pg.ExecPrepared(FRunName, bounds); })) {
        FApplied += end - begin;
        return;
    }
    // A failed run is halved until it succeeds or reaches single rows. For example, [0,8) becomes
    // [0,4) and [4,8), and each half is split again only if it fails.
    const std::size_t middle = begin + (end - begin) / 2;
    ApplyRun(pg, begin, middle);
    ApplyRun(pg, middle, end);
}

void TCopyUpdateExecutor::ApplyRow(TPgConnection& pg, std::size_t r) {
    if (FStopped) {
        return;
    }
    const std::vector<TPgParam> params = ParamsOf(r);
    std::optional<EPgError> refusal;
    for (int attempt = 1;; ++attempt) {
        refusal.reset();
        if (TrySaved(
                pg, [&] { pg.ExecPrepared(FStatementName, params); }, &refusal)) {
            ++FApplied;
            return;
        }
        // As the one-row route: an upsert that meets another session's insert of the key runs again.
        if (!FUpsert || attempt >= 3 || refusal->SqlState() != "23505") {
            break;
        }
    }
    const TRow& row = FRows[r];
    // The row's index in the whole run decides whether its date note is attached, as kept by
    // `Execute`.
    const long long index = FWritten + static_cast<long long>(FApplied);
    std::string note;
    if (index <= 20 && !row.DateLog.empty()) {
        note = "In TUniDBWriter.Write, All Date: " + row.DateLog;
    }
    const EPgError error(FSql, refusal->Message(), refusal->SqlState());
    std::vector<std::string> values;
    for (const auto& value : row.Values) {
        // Missing values are shown as `null` in the list of failed rows.
        values.push_back(value ? *value : "null");
    }
    FailedRows += "\r\n" + Join(values, ",");
    ++FailedRowCount;
    FMessage += std::string(error.what()) + "\r\n";
    FailedRowDetails.push_back({static_cast<int>(r), error.what(), std::move(note)});
    // A negative `RejectLimit` means no limit. For example, with 100 rows and the limit passed at
    // r = 40, 59 rows are withheld.
    if (RejectLimit >= 0 && FailedRowCount > RejectLimit) {
        // The record loop stops after this row: the rows after it are never applied.
        FStopped = true;
        WithheldRows = static_cast<int>(FRows.size() - r - 1);
    }
}

} // namespace kestrin
