/*
 * Looks up the destination-table controls on the page by object name. The first six are required.
 */
#include "ui/pages/DestTableUIPackage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

namespace kestrin {

void TDestTableUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    cbbDestTable = FindControl<QComboBox>(page, "cbbDestTable");
    btnNewTable = FindControl<QAbstractButton>(page, "btnNewTable");
    btnRefreshTables = FindControl<QAbstractButton>(page, "btnRefreshTables");
    cbbLoadType = FindControl<QComboBox>(page, "cbbLoadType");
    lblUpdateKey = FindControl<QLabel>(page, "lblUpdateKey");
    cbbUpdateKey = FindControl<QComboBox>(page, "cbbUpdateKey");
    // These two are looked up as optional and stay null on a page that lacks them.
    btnShowTableData = FindOptionalControl<QAbstractButton>(page, "btnShowTableData");
    btnShowTableCount = FindOptionalControl<QAbstractButton>(page, "btnShowTableCount");
}

} // namespace kestrin
