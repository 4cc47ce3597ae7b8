#pragma once
// Moves the destination table, load type and update key between the page and the table options.

#include "ui/wizard/DataConvertController.h"

#include <string>

namespace kestrin {

class TDestTableView;

class TDestTableController : public TDataConvertController {
public:
    TDestTableView& TableView() const;

    /// The source a new table is made from (borrowed).
    void SetSourceOptions(TSourceOptions* options);
    /// The schema list's choice.
    void SchemaChanged(const std::string& schema);
    /// Selects the table named like the source.
    void SourceChanged() override;

protected:
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TSourceOptions* FSourceOptions = nullptr;
};

} // namespace kestrin
