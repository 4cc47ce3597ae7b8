#pragma once
// The destination area of a table import: the schema part and the table part.

#include "ui/pages/DestSchemaUIPackage.h"
#include "ui/pages/DestTableUIPackage.h"

namespace kestrin {

class TTableDestUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override;

    TDestSchemaUIPackage& SchemaPackage() { return FSchemaPackage; }
    TDestTableUIPackage& TablePackage() { return FTablePackage; }

private:
    TDestSchemaUIPackage FSchemaPackage;
    TDestTableUIPackage FTablePackage;
};

} // namespace kestrin
