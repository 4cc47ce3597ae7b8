/*
 * Couples the rows combo to the visibility of the part-row fields and registers the fields' change
 * events. It starts on the first entry with those fields hidden.
 */
#include "ui/pages/ConvertRowsSelectView.h"

#include "ui/pages/ConvertRowsSelectUIPackage.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

namespace kestrin {

TConvertRowsSelectView::TConvertRowsSelectView(TConvertRowsSelectUIPackage& package) : FPackage(package) {
    // Changing the choice first shows or hides the part fields, then raises Changed.
    RegisterEvent(package.cbbConvertRows, [this] {
        ShowPartFields(IsPart());
        Changed();
    });
    RegisterEvent(package.edtConvertRows);
    RegisterEvent(package.edtSkipRows);
    // The initial choice is set under a TMutedEvents guard, and the fields are hidden by an
    // explicit call instead of through the handler above.
    const TMutedEvents muted(*this);
    package.cbbConvertRows->setCurrentIndex(0);
    ShowPartFields(false);
}

bool TConvertRowsSelectView::IsPart() const {
    // Any entry after the first counts as a part selection.
    return FPackage.cbbConvertRows->currentIndex() > 0;
}

void TConvertRowsSelectView::ShowPartFields(bool visible) {
    FPackage.edtConvertRows->setVisible(visible);
    FPackage.edtSkipRows->setVisible(visible);
    FPackage.lblSkipRows->setVisible(visible);
}

} // namespace kestrin
