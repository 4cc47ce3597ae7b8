#pragma once
// The bulk route of Append and Replace: rows are streamed with COPY into a temporary staging table
// and moved into the destination by one INSERT ... SELECT per batch, whose select list holds the
// same value expressions as the INSERT statements of the values-array executor.

#include "writing/DBWriteExecutor.h"
#include "writing/SqlCreator.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <libpq-fe.h>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class TCommitTracker;
class TPgConnection;

/// Appends `text` in COPY's text format: backslash, tab, line feed and carriage return escaped.
void AppendCopyText(std::string& out, std::string_view text);
/// Runs `sql` (a COPY ... FROM STDIN) and streams `data` to it; raises EPgError when the server
/// refuses the statement or the data, with `refusedLine` (when given) set to the line of `data`
/// the server stopped at (0 when it named none). `before` (statements without parameters) is sent
/// ahead of the COPY in the same round trip. The connection is ready for the next statement
/// afterwards.
void CopyIn(TPgConnection& pg, const std::string& sql, const std::string& data,
            std::size_t* refusedLine = nullptr, const std::string& before = "");
/// Stages rows [begin, end) with `copySql` inside the open transaction, `data(b, e)` giving rows
/// [b, e) in COPY's text format, and marks in `refused` the rows COPY refuses (they are left out,
/// the others staged). `refusedLine`, when not 0, is the line a COPY of the whole part already
/// stopped at. A refused COPY names the line it stopped at: the rows before it are sent
/// again and the rest after it; where it names none, the part is halved. Raises EPgError when
/// rows COPY read once are refused when sent again.
void StageByCopy(TPgConnection& pg, const std::string& copySql, std::size_t begin, std::size_t end,
                 const std::function<std::string(std::size_t, std::size_t)>& data, std::vector<bool>& refused,
                 std::size_t refusedLine = 0);

/// A batch's COPY ... FROM STDIN that its rows go to as they come, so the server reads them while
/// the next ones are read from the file. It runs inside the transaction the commit tracker holds
/// open for its next unit; ending it tells whether it holds exactly the batch being sent.
class TCopyStream {
public:
    TCopyStream() = default;
    TCopyStream(const TCopyStream&) = delete;
    TCopyStream& operator=(const TCopyStream&) = delete;

    /// Starts `sql` when `tracker` holds an open transaction on `pg`; false when it does not or
    /// the server does not take it (the unit then finds its transaction spoilt and opens another).
    bool Open(TCommitTracker& tracker, TPgConnection& pg, const std::string& sql);
    bool IsOpen() const { return FConn != nullptr; }
    /// Row `r` of the batch comes next: true when the stream holds rows [0, r) and takes it (the
    /// caller then appends its text to `Text()` and calls `Pass()`); false when it is given up.
    bool Next(std::size_t r);
    std::string& Text() { return FBuffer; }
    /// Hands the text to libpq once it has grown to a chunk.
    void Pass();
    /// The stream no longer holds its batch as it will be sent.
    void GiveUp() { FFailed = true; }
    /// Ends the COPY: true when the server took exactly the batch's first `count` rows. Otherwise
    /// the COPY is given up (its transaction spoilt) and `refusedLine`, when given, names the line
    /// a value the server refused stopped it at (0: none).
    bool End(std::size_t count, std::size_t* refusedLine = nullptr);

private:
    PGconn* FConn = nullptr;
    bool FFailed = false;
    std::size_t FRows = 0;
    std::string FBuffer;
};

/// Writes batches of `BatchRows` rows, each in one transaction: COPY of the rows' values into the
/// staging table, then INSERT INTO target SELECT <the INSERT statement's expressions over the
/// staging columns>. Where the destination's own input functions read every value of a batch as
/// the INSERT statement would (see `PrepareStaging`), the batch is copied straight into the
/// destination instead. Every value is read on the client exactly as for the INSERT statements
/// (`TSqlCreator::StageValue`); a staging column has the destination column's type where the
/// INSERT statement assigns the literal as it is, numeric for a number, boolean for a boolean and
/// text where a conversion call reads the value, so the server reads each value with the same
/// function either way.
///
/// Once a transaction is open, a batch is streamed into the staging table while it fills, so the
/// server reads the rows while the next ones are read from the file; when the batch is sent, the
/// COPY ends and only the move is left. A stream that does not hold the batch exactly as sent
/// (rows sent in part, a refusal, a broken connection) is given up and the batch staged anew.
///
/// A batch the database refuses is rolled back and sent again as the INSERT statements of the
/// values-array executor, in groups of 100 counted from the start of the batch, so the refused
/// rows, their messages and the rows written are those of that executor. When the staging table
/// cannot be made (the destination's columns cannot be read, a dialect keyword for dates), every
/// batch takes that route.
class TCopyExecutor : public TDBWriteExecutor {
public:
    /// Rows per batch, rounded up to whole groups of 100.
    static inline int BatchRows = 10000;

    TCopyExecutor();
    ~TCopyExecutor() override;

    void Prepare() override;
    void Finish() override;
    void Execute(int rowIndex) override;
    void SetValue(int rowIndex, int fieldIndex, const std::string& value) override;
    void NewRecord() override;
    void FlushPending() override;
    void SettleGroups() override;
    int PendingRowCount() const override { return static_cast<int>(FRows.size()); }

    /// True while batches go through COPY; false when every batch takes the INSERT statements.
    bool UsesCopy() const { return FUseCopy; }
    /// The INSERT ... SELECT that moves a batch from the staging table (empty without COPY).
    const std::string& MoveSql() const { return FMoveSql; }

private:
    /// Sends the first `count` buffered rows (all when they pass the reject limit) and raises the
    /// messages of the rows refused.
    void Send(std::size_t count);
    /// Builds the staging table and the move statement, and finds whether batches may go straight
    /// into the destination; false (with the reason) when there is no staging table.
    bool PrepareStaging(std::string& reason);
    /// Rows rows[begin..end) in COPY's text format: for the staging table (`numbered`: each row
    /// after its number) or for the destination.
    std::string CopyData(const std::vector<std::size_t>& rows, std::size_t begin, std::size_t end,
                         bool numbered);
    /// What the checks of `FColumns` find in a row's values (the bits below).
    std::uint8_t CheckRow(const std::vector<TStagedValue>& row) const;
    /// The batch's first `count` rows may be copied straight into the destination.
    bool GoesDirect(std::size_t count) const;
    /// Streams the row just added when its batch streams (or starts the stream with it).
    void StreamLastRow();
    /// Row r as a row of the INSERT statements.
    std::string RowText(std::size_t r);
    /// Stages the first `count` rows and moves them into the destination inside the open
    /// transaction; each row COPY refuses then runs as its own INSERT statement, which reports it.
    /// `staged`: the rows are in the staging table already; `refusedLine`: the line a COPY of the
    /// whole batch stopped at (0: none tried).
    void CopyBatch(TPgConnection& pg, std::size_t count, std::string& message, bool direct, bool staged,
                   std::size_t refusedLine);
    /// Drops the first `count` rows of the batch, keeping their storage for later rows.
    void DropRows(std::size_t count);
    /// Sends the first `count` rows as the values-array executor would, group by group, up to the
    /// group that passes the reject limit; returns the refused rows' messages and sets
    /// `WithheldRows` to the rows after that group.
    std::string SendAsInserts(std::size_t count);

    /// The statement head and row template of the INSERT statements.
    std::string FHead;
    std::string FRowTemplate;
    bool FUseCopy = false;
    std::string FStageName;
    bool FStageCreated = false;
    std::string FCopySql;
    std::string FMoveSql;
    /// What is known of a column's values before they are sent.
    struct TColumnCheck {
        /// What a value must look like for the destination's own input function to read it as
        /// the INSERT statement does: anything, a plain whole number, a date or a date and time
        /// of the ISO form (see `ReadsAsStatement`).
        enum class TDirect { Any, WholeNumber, Date, DateTime };
        TDirect Direct = TDirect::Any;
        /// The numbers the column can hold: any, at most `WholeDigits` digits before the point
        /// (numeric(p,s)), or the range of smallint, integer or bigint.
        enum class TLimit { None, WholeDigits, Int2, Int4, Int8 };
        TLimit Limit = TLimit::None;
        int WholeDigits = 0;
    };
    /// Bits of `FRowFlags`: a value of the row is not read alike by the destination's input
    /// function; a value of the row is one the column cannot hold, for certain.
    static constexpr std::uint8_t NotDirect = 1;
    static constexpr std::uint8_t RefusedAhead = 2;
    std::vector<TColumnCheck> FColumns;
    /// Every column has a direct form and the destination takes COPY as it takes the INSERT
    /// statements (a table without rules or row security).
    bool FDirectReady = false;
    std::string FDirectSql;
    /// Batches copied straight into the destination.
    long long FDirectBatches = 0;
    /// The values of the current record and the columns that got one.
    std::vector<TStagedValue> FCurrent;
    std::vector<bool> FValueSet;
    bool FRowStarted = false;
    /// The batch: each row's values.
    std::vector<std::vector<TStagedValue>> FRows;
    /// Each row's check bits.
    std::vector<std::uint8_t> FRowFlags;
    TCopyStream FStream;
    /// The stream goes straight into the destination.
    bool FStreamDirect = false;
    /// Batches sent, and those of them that were streamed in full while they filled.
    long long FBatches = 0;
    long long FStreamedBatches = 0;
    /// Rows of batches already sent, kept for their storage (see NewRecord).
    std::vector<std::vector<TStagedValue>> FSpareRows;
    /// Bytes a row of COPY's text format took in the longest batch so far, and a little more.
    std::size_t FCopyRowBytes = 64;
};

} // namespace kestrin
