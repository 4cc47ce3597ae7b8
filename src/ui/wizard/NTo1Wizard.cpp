/*
 * Builds the folder-import wizard's source pages and reacts to their Next buttons.
 * CreateSourcePages always adds a SourceSet page. It adds a SourceFirst page only when the
 * stripped source type is a file type, and that choice is kept in FHasSourceConfig. FillPageNames
 * reads FHasSourceConfig, so its step list is right only after CreateSourcePages has run. Next on
 * the set page applies and validates the folder choice, selects the first item, and then shows
 * SourceFirst or the destination page.
 */
#include "ui/wizard/NTo1Wizard.h"

#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/DestSetOptions.h"
#include "session/SourceSetOptions.h"
#include "ui/wizard/ConvertSessionViewConfiguration.h"
#include "ui/wizard/ConvertUIPackage.h"
#include "ui/wizard/SetControllers.h"
#include "ui/wizard/WizardDlg.h"

#include <QPushButton>

namespace kestrin {

TNTo1Wizard::TNTo1Wizard(const TConvertTypeOptions& options, TConvertSessionObjectFactory& factory,
                         TSessionManager& manager)
    : TConvertWizard(options, factory, manager) {
    Build();
}

void TNTo1Wizard::CreateSourcePages() {
    const std::string& sourceType = ConvertTypeOptions().SourceType;
    // The config page depends on the type StripSet returns, not on the set type itself. StepNames,
    // BindSourcePackages and both Next handlers all follow this one flag or the page pointer it
    // leads to.
    FHasSourceConfig = TConvertSessionObjectFactory::IsFileType(TConvertTypeOptions::StripSet(sourceType));
    FSourceSetPage = &AddPage(NewPage(sourceType, "SourceSet"));
    // The set page is the wizard's first page, so it offers no Back.
    FSourceSetPage->btnBack->hide();
    FSourceSetPage->OnPageNext = [this](TWizardDlg* sender) { SourceSetNext(sender); };
    if (FHasSourceConfig) {
        FSourceFirstPage = &AddPage(NewPage(sourceType, "SourceFirst"));
        FSourceFirstPage->OnPageNext = [this](TWizardDlg* sender) { SourceFirstNext(sender); };
    }
}

void TNTo1Wizard::BindSourcePackages() {
    auto& area = *TRttiUtil::AsType<TNItemSourceSetUIPackage>(UIPackage().SourceAreaPackage.get());
    area.ChoicePackage->BindControls(*FSourceSetPage);
    // The pointer is null when the source type has no config page. The source part then stays
    // unbound, and TNItemSourceSetController::InitUIForSubControllers skips it because its Page()
    // is null.
    if (FSourceFirstPage != nullptr) {
        area.SourcePackage->BindControls(*FSourceFirstPage);
    }
}

// With a config page the steps are Open Source, Source Config, Target, Summary, Convert (five).
// Without one there are four, and every later page's index moves down by one.
std::vector<std::pair<QString, QString>> TNTo1Wizard::StepNames(bool hasSourceConfig) {
    std::vector<std::pair<QString, QString>> names = {{"Open Source", "Open Source Set"}};
    if (hasSourceConfig) {
        names.emplace_back("Source Config", "Config Source");
    }
    names.insert(names.end(),
                 {{"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}});
    return names;
}

void TNTo1Wizard::FillPageNames() {
    FPageNames = StepNames(FHasSourceConfig);
}

void TNTo1Wizard::SessionCreated() {
    Session().DestSetOptions().DestOptions().InSet = true;
}

void TNTo1Wizard::SourceSetNext(TWizardDlg* sender) {
    // The choice controller's edits are applied before Validate, so validation sees the folder as
    // it was just entered.
    auto& sourceSet = *TRttiUtil::AsType<TNItemSourceSetController>(ViewConfiguration().SourceSetController);
    sourceSet.ChoiceController().ApplyChanges();
    if (!sourceSet.Validate()) {
        return;
    }
    auto& options = *TRttiUtil::AsType<TNItemSourceSetOptions>(&Session().SourceSetOptions());
    // For an empty folder nothing is selected; SelectItem(0) runs only when there is at least one
    // item.
    if (options.ItemCount() > 0) {
        options.SelectItem(0);
    }
    sourceSet.ApplyChanges();
    // Without a config page the set page leads straight to the destination page.
    ShowPage(FSourceFirstPage != nullptr ? *FSourceFirstPage : DestPage(), sender);
}

void TNTo1Wizard::SourceFirstNext(TWizardDlg* sender) {
    // A failed validation keeps the user on the config page.
    if (!ViewConfiguration().SourceSetController->Validate()) {
        return;
    }
    ShowPage(DestPage(), sender);
}

} // namespace kestrin
