#pragma once
// The database side of the record sink contract: a writer bound to a destination table structure
// that owns the statement builder for it.

#include "writing/DataWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrin {

class TDBTableStruct;
class TSqlCreator;

/// A record sink for one destination table. The structure is borrowed; the statement builder is
/// created with the writer and freed with it.
class TDBWriter : public TDataWriter {
public:
    TDBWriter();
    ~TDBWriter() override;

    std::vector<std::string> GetFieldNames() const override;
    bool NeedInitBySourceTableStruct() const override { return false; }
    /// True when some column's date format is "auto detect" (any letter case).
    bool NeedReadSourceSample() const override;
    /// Replaces every "auto detect" date format by the format detected from the sample.
    void ReadSourceSample(const TSampleRows& rows) override;

    /// Stores the structure and hands it to the statement builder.
    void SetTableStruct(TDBTableStruct& tableStruct);
    TDBTableStruct* TableStruct() const { return FTableStruct; }
    /// The structure's import mode text ("Append", "Replace", "Update" or "Upsert").
    std::string GetImportMode() const;
    TSqlCreator& SqlCreator() const { return *FSqlCreator; }

protected:
    TDBTableStruct* FTableStruct = nullptr;
    std::unique_ptr<TSqlCreator> FSqlCreator;
};

} // namespace kestrin
