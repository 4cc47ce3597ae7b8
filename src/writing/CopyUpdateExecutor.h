#pragma once
// The bulk route of Update and Upsert: the bound values of a batch of rows are streamed with COPY
// into a temporary staging table and applied by one UPDATE ... FROM (Update) or one UPDATE ... FROM
// followed by an INSERT ... SELECT of the rows it did not find (Upsert) per run of rows, all in
// one transaction per batch. The result is that of the one-by-one executor's statement run once
// per row.

#include "pgaccess/PgConnection.h"
#include "writing/DBWriteExecutor.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrin {

class TPgConnection;

/// Binds every value as the one-by-one executor does and stages it in a column of the type the
/// server gives that statement's parameter, so the server reads it with the same input function.
/// Per batch, in one transaction:
/// - the rows are copied into the staging table; rows COPY refuses are found by halving and run
///   alone with the one-row statement, in their turn;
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
    /// The work of one batch inside its transaction.
    void ApplyBatch(TPgConnection& pg);
    /// Copies rows [begin, end) into the staging table, halving where COPY refuses them.
    void StageRows(TPgConnection& pg, std::size_t begin, std::size_t end, std::vector<bool>& unstaged);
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
    std::vector<TRow> FRows;
    /// Rows written since `Prepare`: the one-by-one executor's row index of the next row.
    long long FWritten = 0;

    // The outcome of the batch being sent.
    std::size_t FApplied = 0;
    bool FStopped = false;
    std::string FMessage;
};

} // namespace kestrin
