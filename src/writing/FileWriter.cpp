/*
 * Fills a file sink's column lists from the source structure, expands the date macros in the file
 * name and maps a value index to its field type. TypeOfIndex goes from index to name through
 * TypeNames, then from name to type through FieldTypes.
 */
#include "writing/FileWriter.h"

#include "pgaccess/DBUtil.h"
#include "values/TableStruct.h"

namespace kestrin {

void TFileWriter::InitBySourceTableStruct(TTableStruct& sourceStruct) {
    FTableName = sourceStruct.TableName;
    // Header names set beforehand are kept, while type lookup always follows the source's own
    // names.
    if (HeaderNames.empty()) {
        HeaderNames = sourceStruct.FieldNames;
    }
    TypeNames = sourceStruct.FieldNames;
    FieldTypes = sourceStruct.FieldTypes;
}

void TFileWriter::SetFileName(const std::string& name) {
    FFileName = name;
    FExpandedFileName = ExpandDateMacros(name);
}

TFieldType TFileWriter::TypeOfIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(TypeNames.size())) {
        return TFieldType::ftUnknown;
    }
    // Example: with TypeNames {"id","born"} and FieldTypes lacking "born", index 1 and index 5
    // both give ftUnknown.
    auto found = FieldTypes.find(TypeNames[static_cast<std::size_t>(index)]);
    return found == FieldTypes.end() ? TFieldType::ftUnknown : found->second;
}

} // namespace kestrin
