#pragma once
// The database writer of PostgreSQL: COPY batches (or multi-row INSERT statements) for Append and
// Replace, one statement per row for Update, Upsert and tables with binary large-object columns.

#include "writing/UniDBWriter.h"

namespace kestrin {

/// The writer registered as UPostgresWriter.TPostgresWriter.
class TPostgresWriter : public TUniDBWriter {
public:
    void ChooseWriteMode() override;
};

} // namespace kestrin
