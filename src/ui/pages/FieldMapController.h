#pragma once
// Maps source columns to destination fields: builds the map grid from the source and the
// destination, maps by name, proposes date formats and writes the map into both option groups.

#include "ui/wizard/DataConvertController.h"

#include <string>
#include <vector>

namespace kestrin {

class TFieldMapView;

class TFieldMapController : public TDataConvertController {
public:
    TFieldMapView& MapView() const;

    void SetSourceDestOptions(TSourceOptions* source, TDestOptions* dest) override;
    /// Rows rebuilt from the source, then mapped again.
    void SourceChanged() override;
    /// Rows and field choices rebuilt, then mapped again.
    void DestChanged() override;

    /// The format proposed for `field` from the sample of source column `row`; empty when none.
    virtual std::string SuggestFormat(const std::string& field, int row);
    /// One row per source column.
    virtual void ShowSourceColumns();
    /// The destination's fields as the "Table Field" choices.
    virtual void ShowTableFields();
    /// Keeps the destination options; the format list follows their date format matcher.
    virtual void SetDestOptions(TDestOptions* dest);
    /// Maps every row by name, or by position when names fail and the counts agree.
    void AutoMap();
    /// Writes the proposed format of `row` into its format cell.
    void ProposeFormat(int row);

    TSourceOptions* SourceOptions() const { return FSource; }
    TDestOptions* DestOptions() const { return FDest; }

protected:
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    /// The update key, when the load type uses one, is among the mapped fields.
    bool CheckOptions() override;

    /// The destination's field names in table order.
    virtual std::vector<std::string> TableFields() const { return {}; }
    /// The key of an update, when the destination's load type uses one; else empty.
    virtual std::string UpdateKey() const { return {}; }

private:
    void ShowFormatList();

    TSourceOptions* FSource = nullptr;
    TDestOptions* FDest = nullptr;
};

} // namespace kestrin
