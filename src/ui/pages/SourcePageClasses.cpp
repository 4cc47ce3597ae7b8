// Registers the wizard's file, folder and URL pages with their packages and controllers.

#include "ui/pages/FolderChoiceController.h"
#include "ui/pages/FolderChoiceUIPackage.h"
#include "ui/pages/OpenFolderDlg.h"
#include "ui/pages/OpenTxtDlg.h"
#include "ui/pages/OpenUrlDlg.h"
#include "ui/pages/TxtSourceController.h"
#include "ui/pages/TxtSourceUIPackage.h"
#include "ui/wizard/WizardRegistry.h"

namespace kestrin {

void RegisterSourcePages() {
    RegisterWizardClass<TOpenTxtDlg>("OpenTxtDlg");
    RegisterWizardClass<TOpenFolderDlg>("OpenFolderDlg");
    RegisterWizardClass<TOpenUrlDlg>("OpenUrlDlg");
    RegisterWizardClass<TTxtSourceUIPackage>("TxtSourceUIPackage");
    RegisterWizardClass<TTxtSourceController>("TxtSourceController");
    RegisterWizardClass<TFolderChoiceUIPackage>("FolderChoiceUIPackage");
    RegisterWizardClass<TFolderChoiceController>("FolderChoiceController");
}

} // namespace kestrin
