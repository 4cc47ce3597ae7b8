/*
 * Binds the page and finds its required preview grid by the name grdPreview.
 */
#include "ui/pages/GridPreviewUIPackage.h"

#include <QTableWidget>

namespace kestrin {

void TGridPreviewUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    grdPreview = FindControl<QTableWidget>(page, "grdPreview");
}

} // namespace kestrin
