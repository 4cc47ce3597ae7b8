#pragma once
// The file side of the record sink contract: a destination file name (with date macros), an output
// encoding, header names and the field types by which values are formatted.

#include "values/FieldType.h"
#include "writing/DataWriter.h"

#include <map>
#include <string>
#include <vector>

namespace kestrin {

/// Base of the record sinks that write into a file.
class TFileWriter : public TDataWriter {
public:
    std::vector<std::string> GetFieldNames() const override { return HeaderNames; }
    std::string GetDescription() const override { return "To File: " + FExpandedFileName; }
    void InitBySourceTableStruct(TTableStruct& sourceStruct) override;

    void SetEncodingName(const std::string& name) { FEncodingName = name; }
    const std::string& EncodingName() const { return FEncodingName; }
    /// Stores the name and the name with "#yyyy#", "#mm#", ... expanded to the current time.
    void SetFileName(const std::string& name);
    const std::string& FileName() const { return FFileName; }
    const std::string& ExpandedFileName() const { return FExpandedFileName; }
    const std::string& TableName() const { return FTableName; }

    /// Column names written as the header and returned by `GetFieldNames`.
    std::vector<std::string> HeaderNames;
    /// Column names by which field types are looked up, by value index.
    std::vector<std::string> TypeNames;
    /// Column name -> field type.
    std::map<std::string, TFieldType> FieldTypes;

protected:
    /// The field type of value index i; ftUnknown when it has none.
    TFieldType TypeOfIndex(int index) const;

    std::string FTableName;
    std::string FEncodingName;
    std::string FFileName;
    std::string FExpandedFileName;
};

} // namespace kestrin
