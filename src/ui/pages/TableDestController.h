#pragma once
// The destination of a table import: the schema controller and the table controller.

#include "ui/wizard/DataConvertController.h"

#include <memory>

namespace kestrin {

class TDestSchemaController;
class TDestTableController;

class TTableDestController : public TDataConvertController {
public:
    TTableDestController();
    ~TTableDestController() override;

    /// The table destination options; the children get its schema and table groups.
    void SetOptions(TDataConvertModel* options) override;
    void SetSourceOptions(TSourceOptions* options);
    /// The source options are the ones new tables are made from; the destination options are
    /// those of SetOptions.
    void SetSourceDestOptions(TSourceOptions* source, TDestOptions* dest) override;
    void SourceChanged() override;
    /// Shows the destination table's rows in a query window, modally.
    void ShowResult() override;

    TDestSchemaController& SchemaController() const { return *FSchemaController; }
    TDestTableController& TableController() const { return *FTableController; }

protected:
    void InitUIForSubControllers() override;

private:
    std::unique_ptr<TDestSchemaController> FSchemaController;
    std::unique_ptr<TDestTableController> FTableController;
};

} // namespace kestrin
