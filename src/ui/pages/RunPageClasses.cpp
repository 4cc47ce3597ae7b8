// Registers the wizard's summary and conversion pages, their packages and controllers, the batch-file dialog.

#include "session/SessionManager.h"
#include "ui/forms/LogonBatchFileCreateDlg.h"
#include "ui/pages/ConvertExecuteUIPackage.h"
#include "ui/pages/ConvertMiscController.h"
#include "ui/pages/ConvertMiscUIPackage.h"
#include "ui/pages/ConvertRowsSelectController.h"
#include "ui/pages/ConvertRowsSelectUIPackage.h"
#include "ui/pages/ConvertSessionExecuteController.h"
#include "ui/pages/GridPreviewController.h"
#include "ui/pages/GridPreviewUIPackage.h"
#include "ui/pages/NItemConvertSessionExecuteController.h"
#include "ui/pages/OutputAllDlg.h"
#include "ui/pages/OutputDlg.h"
#include "ui/pages/PreviewSummaryDlg.h"
#include "ui/pages/SimpleSummaryDlg.h"
#include "ui/wizard/WizardRegistry.h"

namespace kestrin {

// Registers each page, package and controller class under its class name without the leading T,
// and sets the batch-file dialog hook.
void RegisterRunPages() {
    // Pages: the preview summary for table destinations, the summary without a preview, and the
    // one-file and folder conversion pages.
    RegisterWizardClass<TPreviewSummaryDlg>("PreviewSummaryDlg");
    RegisterWizardClass<TSimpleSummaryDlg>("SimpleSummaryDlg");
    RegisterWizardClass<TOutputDlg>("OutputDlg");
    RegisterWizardClass<TOutputAllDlg>("OutputAllDlg");

    // UI packages that bind to the controls of those pages through BindControls.
    RegisterWizardClass<TConvertRowsSelectUIPackage>("ConvertRowsSelectUIPackage");
    RegisterWizardClass<TConvertMiscUIPackage>("ConvertMiscUIPackage");
    RegisterWizardClass<TGridPreviewUIPackage>("GridPreviewUIPackage");
    RegisterWizardClass<TConvertExecuteUIPackage>("ConvertExecuteUIPackage");
    RegisterWizardClass<TNItemConvertExecuteUIPackage>("NItemConvertExecuteUIPackage");

    // Controllers for row selection, miscellaneous options and the grid preview, plus the two
    // execute controllers.
    RegisterWizardClass<TConvertRowsSelectController>("ConvertRowsSelectController");
    RegisterWizardClass<TConvertMiscController>("ConvertMiscController");
    RegisterWizardClass<TGridPreviewController>("GridPreviewController");
    RegisterWizardClass<TConvertSessionExecuteController>("ConvertSessionExecuteController");
    RegisterWizardClass<TNItemConvertSessionExecuteController>("NItemConvertSessionExecuteController");

    // Hands the batch-file creator the dialog's ShowFor as its hook, set once together with the
    // registrations.
    TLogonBatchFileCreator::SetDialogHook(&TLogonBatchFileCreateDlg::ShowFor);
}

} // namespace kestrin
