/*
 * Binds the error limit spin box and the log file field of the page by their object names.
 */
#include "ui/pages/ConvertMiscUIPackage.h"

#include <QLineEdit>
#include <QSpinBox>

namespace kestrin {

void TConvertMiscUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    edtErrorsToAllow = FindControl<QSpinBox>(page, "edtErrorsToAllow");
    edtLogFile = FindControl<QLineEdit>(page, "edtLogFile");
}

} // namespace kestrin
