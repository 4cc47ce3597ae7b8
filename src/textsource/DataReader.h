#pragma once
// The record source contract: every source the record loop reads from, and every filtering
// wrapper in front of one, implements these operations. Record numbers count from 1, column
// indexes from 0, and every value is text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrin {

/// Raised by record sources with the message texts the user sees.
class EDataReaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Raised by a source that cannot go on: nothing after the failing place can be read as records
/// (a record longer than the record size limit, say). The record loop ends the item with it
/// instead of counting one bad record and reading on.
class ESourceStopError : public EDataReaderError {
public:
    using EDataReaderError::EDataReaderError;
};

class TDataReader {
public:
    virtual ~TDataReader() = default;
    TDataReader() = default;
    TDataReader(const TDataReader&) = delete;
    TDataReader& operator=(const TDataReader&) = delete;

    /// Name of the concrete class, for Describe.
    virtual std::string ClassName() const { return "TDataReader"; }

    // The operations in the order of the contract; wrappers forward them one to one.

    /// 1-based number of the current record. Record numbers and counts are 64-bit: a file may
    /// hold more than 2^31 records.
    virtual std::int64_t RecNo() const { return FRecNo; }
    /// Position for messages: " Row " followed by RecNo.
    virtual std::string PositionText() const;
    virtual bool HasHeader() const { return FHasHeader; }
    /// Description for the log: the class and the source description.
    virtual std::string Describe() const;
    /// Opens the source and reads the first record.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void OpenAll() { Open(); }
    /// Opens for reading only the first rows (a sample).
    virtual void OpenFirst(std::int64_t rowCount) {
        (void)rowCount;
        Open();
    }
    /// Positions on record number `index` (1-based); returns the record number reached.
    virtual std::int64_t GotoIndex(std::int64_t index) = 0;
    /// True while a current record is available.
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual std::string ColumnName(int index) const = 0;
    /// Text value of a column of the current record. The view stays valid until the next Next,
    /// GotoIndex, Open or Close; copy it to keep it longer.
    virtual std::string_view ColumnValue(int index) = 0;
    /// The value the record loop writes.
    virtual std::string_view FilteredValue(int index) { return ColumnValue(index); }
    /// Number of records, known in advance.
    virtual std::int64_t RowCount() = 0;
    virtual int ColumnCount() const = 0;
    /// True when the source cannot tell its row count in advance.
    virtual bool RowCountUncertain() const { return false; }
    virtual std::string SourceDescription() const = 0;
    /// Path of the file that receives rejected rows.
    virtual std::string BadFileName() const = 0;

    void SetHasHeader(bool value) { FHasHeader = value; }

protected:
    bool FHasHeader = false;
    /// Kept by sources that count records themselves.
    std::int64_t FRecNo = 0;
};

} // namespace kestrin
