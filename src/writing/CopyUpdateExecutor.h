#pragma once
// The bulk route of Update and Upsert: the bound values of a batch of rows are streamed with COPY
// into a temporary staging table and applied by one UPDATE ... FROM (Update) or one UPDATE ... FROM
// followed by an INSERT ... SELECT of the rows it did not find (Upsert) per run of rows, all in
// one transaction per batch. The result is that of the one-by-one executor's statement run once
// per row.

#include "pgaccess/PgConnection.h"
#include "writing/CopyExecutor.h"
#include "writing/DBWriteExecutor.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrin {

class TPgConnection;

/// Binds every value as the one-by-one executor does and stages it in a column of the type the
/// server gives that statement's parameter, so the server reads it with the same input function.
/// Per batch, in one transaction:
/// - the rows are copied into the staging table; rows COPY refuses are found by the lines COPY
///   names and run alone with the one-row statement, in their turn. Once a transaction is open, a
///   batch is streamed into the staging table while it fills, so the server reads the rows while
///   the next ones are read from the file; a stream that does not hold the batch exactly as sent
///   (rows sent in part, a refusal, a broken connection) is given up and the batch staged anew;
/// - the rows are cut into runs in which no key comes twice (the key read as the destination
///   column would store it), so a key repeated in the file is applied after the earlier row, as
///   one row at a time would;
/// - each run is applied by one statement under a savepoint; a run the database refuses is halved
///   down to single rows, which are run with the one-row statement, so a refused row gets the
///   message and the error-log lines of the one-by-one executor and the rows before it are applied
///   first, those after it afterwards.
/// A batch stops at the row that passes the reject limit: the rows after it are not applied.
///
/// Where the set statements could give another result than the rows one by one (triggers, rules,
/// a unique or exclusion index or a foreign key over a column the statement sets, a deferrable or
/// self-referencing foreign key, inheritance, row security) the executor runs the one-by-one
/// statement for each row instead.
class TCopyUpdateExecutor : public TOneByOneExecutor {
public:
    /// Rows per batch.
    static inline int BatchRows = 10000;

    TCopyUpdateExecutor();
    ~TCopyUpdateExecutor() override;

    void Prepare() override;
    void Finish() override;
    void Execute(int rowIndex) override;
    void FlushPending() override;
    void SettleGroups() override { FlushPending(); }
    int PendingRowCount() const override { return static_cast<int>(FRows.size()); }
    int StatementRows() const override { return 1; }

    /// True while rows go through the staging table; false when each row runs its own statement.
    bool UsesBatches() const { return FUseBatches; }
    /// The statement that applies a run of staged rows ($1 and $2: the first row and the row after
    /// the last); empty without batches.
    const std::string& RunSql() const { return FRunSql; }

private:
    struct TRow {
        std::vector<std::optional<std::string>> Values;
        /// The date values of the row, kept for the error log of the first rows of a run.
        std::string DateLog;
    };

    /// Builds the staging table and the run statement; false (with the reason) when the route's
    /// conditions do not hold.
    bool PrepareBatches(std::string& reason);
    /// Sends the buffered rows and raises the messages of the rows refused.
    void Send();
    /// The work of one batch inside its transaction; `staged`: the rows are in the staging table
    /// already; `refusedLine`: the line a stream of the batch was refused at (0: none).
    void ApplyBatch(TPgConnection& pg, bool staged, std::size_t refusedLine);
    /// Copies rows [begin, end) into the staging table; the rows COPY refuses are marked in
    /// `unstaged`. `refusedLine` as for StageByCopy.
    void StageRows(TPgConnection& pg, std::size_t begin, std::size_t end, std::vector<bool>& unstaged,
                   std::size_t refusedLine);
    /// Appends row `r` in COPY's text format: its number, then its parameters, each after a tab.
    void AppendCopyRow(std::string& out, std::size_t r) const;
    /// Streams the row just added when its batch streams (or starts the stream with it).
    void StreamLastRow();
    /// True when the client can tell that no key comes twice in the batch (the key column an
    /// integer written in plain digits in every row); then the server is not asked.
    bool KeysDiffer() const;
    /// For each row, the row before it in the batch with the same key (-1 when none); false when
    /// the keys cannot be read together.
    bool FindRepeatedKeys(TPgConnection& pg, std::vector<int>& previous);
    /// Applies staged rows [begin, end) as one statement, halving when the database refuses it.
    void ApplyRun(TPgConnection& pg, std::size_t begin, std::size_t end);
    /// Runs row `r` alone with the one-row statement and records it as written or refused.
    void ApplyRow(TPgConnection& pg, std::size_t r);
    /// The parameters of the one-row statement for row `r`.
    std::vector<TPgParam> ParamsOf(std::size_t r) const;

    bool FUseBatches = false;
    std::string FStageName;
    bool FStageCreated = false;
    std::string FCopySql;
    std::string FRunName;
    std::string FRunSql;
    /// The key read as the destination column stores it, over the staging table.
    std::string FKeySql;
    /// The key's column when the client can compare the keys of a batch itself (see KeysDiffer);
    /// -1 otherwise.
    int FKeyColumn = -1;
    std::vector<TRow> FRows;
    /// For each parameter of the one-row statement, the column whose value it takes (-1: none).
    std::vector<int> FColumnOfParam;
    /// Bytes a row of COPY's text format took in the longest batch so far, and a little more.
    std::size_t FCopyRowBytes = 64;

    TCopyStream FStream;
    /// Batches sent, and those of them that were streamed in full while they filled.
    long long FBatches = 0;
    long long FStreamedBatches = 0;
    /// Rows written since `Prepare`: the one-by-one executor's row index of the next row.
    long long FWritten = 0;

    // The outcome of the batch being sent.
    std::size_t FApplied = 0;
    bool FStopped = false;
    std::string FMessage;
};

} // namespace kestrin
