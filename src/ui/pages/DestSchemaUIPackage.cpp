/*
 * Binds the label and schema list by object name, and the table grid when the page has one.
 */
#include "ui/pages/DestSchemaUIPackage.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

namespace kestrin {

void TDestSchemaUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    lblDestSchema = FindControl<QLabel>(page, "lblDestSchema");
    cbbDestSchema = FindControl<QComboBox>(page, "cbbDestSchema");
    // Left null when absent; FillTableList then does nothing.
    grdTableList = FindOptionalControl<QTableWidget>(page, "grdTableList");
}

} // namespace kestrin
