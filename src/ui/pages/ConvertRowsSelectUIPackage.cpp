/*
 * Binds the row-range combo, the two row-count spin boxes and the skip label of the page by object
 * name.
 */
#include "ui/pages/ConvertRowsSelectUIPackage.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

namespace kestrin {

void TConvertRowsSelectUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    cbbConvertRows = FindControl<QComboBox>(page, "cbbConvertRows");
    edtConvertRows = FindControl<QSpinBox>(page, "edtConvertRows");
    edtSkipRows = FindControl<QSpinBox>(page, "edtSkipRows");
    lblSkipRows = FindControl<QLabel>(page, "lblSkipRows");
}

} // namespace kestrin
