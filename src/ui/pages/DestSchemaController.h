#pragma once
// Moves the destination schema between its list and the schema options.

#include "ui/wizard/DataConvertController.h"

namespace kestrin {

class TDestSchemaView;

class TDestSchemaController : public TDataConvertController {
public:
    TDestSchemaView& SchemaView() const;

protected:
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
};

} // namespace kestrin
