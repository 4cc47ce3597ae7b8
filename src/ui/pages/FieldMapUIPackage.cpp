/*
 * Binds the column-map controls by object name; cbMapColumns is optional and stays null when
 * absent.
 */
#include "ui/pages/FieldMapUIPackage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTableWidget>

namespace kestrin {

void TFieldMapUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    cbMapColumns = FindOptionalControl<QCheckBox>(page, "cbMapColumns");
    grdFields = FindControl<QTableWidget>(page, "grdFields");
    btnSelectAll = FindControl<QAbstractButton>(page, "btnSelectAll");
    btnSelectNone = FindControl<QAbstractButton>(page, "btnSelectNone");
}

} // namespace kestrin
