#pragma once
// Shows only a window of a source's records: it skips the records before StartRecord and shows
// at most MaxRows records, renumbered from 1.

#include "textsource/FilterDataReader.h"

namespace kestrin {

class TPartRowDataReader : public TFilterDataReader {
public:
    /// `startRecord` is the inner record number of the first visible record (skipped + 1).
    TPartRowDataReader(TDataReader& inner, std::int64_t maxRows, std::int64_t startRecord)
        : TFilterDataReader(inner), MaxRows(maxRows), StartRecord(startRecord) {}

    std::string ClassName() const override { return "TPartRowDataReader"; }

    std::int64_t RecNo() const override { return Inner().RecNo() - (StartRecord - 1); }
    /// Positions the inner source on record index + StartRecord - 1; returns the inner record
    /// number reached.
    std::int64_t GotoIndex(std::int64_t index) override { return Inner().GotoIndex(index + StartRecord - 1); }
    /// False once the window is passed, and from the start when the window is empty.
    bool HasNext() override;
    /// The smaller of the inner records left after the skipped ones and MaxRows, never below 0.
    std::int64_t RowCount() override;

    /// Largest number of visible records.
    std::int64_t MaxRows;
    std::int64_t StartRecord;
};

} // namespace kestrin
