/*
 * Binds the page to this package, then to its schema part, then to its table part.
 */
#include "ui/pages/TableDestUIPackage.h"

namespace kestrin {

void TTableDestUIPackage::BindControls(QWidget& page) {
    SetPage(page);
    FSchemaPackage.BindControls(page);
    FTablePackage.BindControls(page);
}

} // namespace kestrin
