#pragma once
// The statements of an import written into a script file instead of being run.

#include "writing/FlatFileWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrin {

class TDBTableStruct;
class TSqlCreator;

/// Writes one complete statement per record (INSERT, UPDATE or upsert with literals, each ending
/// in ";" and a line break), preceded by the delete statement for Replace. The script switches its
/// session to TimeZone UTC after the clearing statement and back at its end, so its date
/// expressions store the same clock times on a server in any time zone.
class TSqlWriter : public TFlatFileWriter {
public:
    TSqlWriter();
    ~TSqlWriter() override;

    void BeforeWork() override;
    void AfterWork() override;
    void NewRecord() override;
    void SetValue(int fieldIndex, std::string_view value) override;
    /// Writes the statement; columns the record gave no value are null.
    void Write() override;
    /// Inherited, then the builder's number columns: the names of a number field type.
    void InitBySourceTableStruct(TTableStruct& sourceStruct) override;
    bool NeedReadSourceSample() const override { return true; }
    /// The structure's date formats and number columns detected from the sample.
    void ReadSourceSample(const TSampleRows& rows) override;

    /// The builder's structure (borrowed); the header names become its field names.
    void SetTableStruct(TDBTableStruct& tableStruct);
    TSqlCreator& SqlCreator() const { return *FSqlCreator; }

private:
    std::string FCurrentStatement;
    std::string FTemplate;
    /// The columns of the current record that got a value.
    std::vector<bool> FValueSet;
    std::unique_ptr<TSqlCreator> FSqlCreator;
};

} // namespace kestrin
