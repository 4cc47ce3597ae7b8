#pragma once
// Shows the destination database's schemas and reports the user's choice.

#include "ui/wizard/DataConvertView.h"

#include <string>

namespace kestrin {

class TDBDictionary;
class TDestSchemaUIPackage;

class TDestSchemaView : public TDataConvertView {
public:
    /// Fills the list from the dictionary (borrowed; may be null without a logon) and selects its
    /// default schema.
    TDestSchemaView(TDestSchemaUIPackage& package, TDBDictionary* dictionary);

    /// Selects `name`; a name not in the list selects the first item.
    void SelectSchema(const std::string& name);
    std::string SchemaName() const;

private:
    void FillTableList();

    TDestSchemaUIPackage& FPackage;
    TDBDictionary* FDictionary;
};

} // namespace kestrin
