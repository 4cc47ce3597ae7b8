// Registers the wizard's table and field-map pages with their packages, views and controllers.

#include "ui/pages/DestSchemaController.h"
#include "ui/pages/DestSchemaUIPackage.h"
#include "ui/pages/DestTableController.h"
#include "ui/pages/DestTableUIPackage.h"
#include "ui/pages/FieldMapUIPackage.h"
#include "ui/pages/SetTableDlg.h"
#include "ui/pages/TableDestController.h"
#include "ui/pages/TableDestUIPackage.h"
#include "ui/pages/TableFieldMapController.h"
#include "ui/wizard/WizardRegistry.h"

namespace kestrin {

void RegisterDestPages() {
    RegisterWizardClass<TSetTableDlg>("SetTableDlg");
    RegisterWizardClass<TTableDestUIPackage>("TableDestUIPackage");
    RegisterWizardClass<TDestSchemaUIPackage>("DestSchemaUIPackage");
    RegisterWizardClass<TDestTableUIPackage>("DestTableUIPackage");
    RegisterWizardClass<TFieldMapUIPackage>("FieldMapUIPackage");
    RegisterWizardClass<TTableDestController>("TableDestController");
    RegisterWizardClass<TDestSchemaController>("DestSchemaController");
    RegisterWizardClass<TDestTableController>("DestTableController");
    RegisterWizardClass<TTableFieldMapController>("TableFieldMapController");
}

} // namespace kestrin
