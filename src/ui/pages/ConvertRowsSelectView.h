#pragma once
// Which rows a run converts: "All", or "Part" with a number of rows and rows to skip.

#include "ui/wizard/DataConvertView.h"

namespace kestrin {

class TConvertRowsSelectUIPackage;

class TConvertRowsSelectView : public TDataConvertView {
public:
    /// Starts with "All" selected and the row fields hidden.
    explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage& package);

    TConvertRowsSelectUIPackage& Package() const { return FPackage; }
    /// Shows or hides the row count, "Skip Rows" and its field.
    void ShowPartFields(bool visible);
    /// Whether the selection restricts the rows (any item but the first).
    bool IsPart() const;

private:
    TConvertRowsSelectUIPackage& FPackage;
};

} // namespace kestrin
