/*
 * Implements the composite source and destination controllers. Each one receives its item type
 * through SetRoleParams and uses it in CreateSubControllers to have the factory build its child
 * controllers. It registers those children as sub-controllers, so SetRoleParams must come before
 * CreateSubControllers. SetOptions passes each child its own part of the set options, which
 * requires the children to exist already, and InitUIForSubControllers gives the children UI
 * packages. The folder source set hooks its choice controller's OnChange, so a folder change loads
 * the first file into the source controller.
 */
#include "ui/wizard/SetControllers.h"

#include "session/DestSetOptions.h"
#include "session/SourceSetOptions.h"
#include "ui/wizard/ConvertUIPackage.h"
#include "ui/wizard/WizardObjects.h"

namespace kestrin {

void T1ItemSourceSetController::SetRoleParams(const std::string& itemType, const std::string&) {
    FSourceType = itemType;
}

void T1ItemSourceSetController::CreateSubControllers(TConvertSessionObjectFactory& factory) {
    FSource = CreateWizardObjectAs<TDataConvertController>(
        [&] { return factory.NewSourceController(FSourceType); });
    FSource->CreateSubControllers(factory);
    AddSubController(*FSource);
}

void T1ItemSourceSetController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    // FSource is dereferenced here, so CreateSubControllers must have run before SetOptions.
    FSource->SetOptions(&TRttiUtil::AsType<TSourceSetOptions>(options)->SourceOptions());
}

void T1ItemSourceSetController::InitUIForSubControllers() {
    // The single source controller shares this controller's own package rather than a part of it.
    FSource->SetUIPackage(UIPackage());
}

void TNItemSourceSetController::SetRoleParams(const std::string& itemType, const std::string& option) {
    FItemType = itemType;
    FSetType = option;
}

void TNItemSourceSetController::CreateSubControllers(TConvertSessionObjectFactory& factory) {
    FChoice = CreateWizardObjectAs<TDataConvertController>(
        [&] { return factory.NewSourceSetChoiceController(FItemType); });
    FChoice->CreateSubControllers(factory);
    FSource =
        CreateWizardObjectAs<TDataConvertController>([&] { return factory.NewSourceController(FItemType); });
    FSource->CreateSubControllers(factory);
    AddSubController(*FChoice);
    AddSubController(*FSource);
    // Only the choice controller is hooked; edits in the source controller do not reach
    // ChoiceChanged.
    FChoice->OnChange = [this](TObject* sender) { ChoiceChanged(sender); };
}

void TNItemSourceSetController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    auto* set = TRttiUtil::AsType<TNItemSourceSetOptions>(options);
    FChoice->SetOptions(&set->ChoiceOptions());
    FSource->SetOptions(&set->SourceOptions());
}

void TNItemSourceSetController::InitUIForSubControllers() {
    auto& package = PackageAs<TNItemSourceSetUIPackage>();
    // A part that no page holds leaves its controller without a package. ChoiceChanged checks for
    // that through UIPackage() before touching the source page.
    if (package.ChoicePackage->Page() != nullptr) {
        FChoice->SetUIPackage(package.ChoicePackage.get());
    }
    if (package.SourcePackage->Page() != nullptr) {
        FSource->SetUIPackage(package.SourcePackage.get());
    }
}

void TNItemSourceSetController::ChoiceChanged(TObject* sender) {
    // The first file's page shows the folder's first file.
    if (Options() != nullptr) {
        // Nothing is loaded while the options are unset or while the folder yields no first item
        // (an empty string).
        const std::string first = OptionsAs<TNItemSourceSetOptions>().ChoiceOptions().GetFirstItem();
        if (!first.empty() && FSource->UIPackage() != nullptr) {
            FSource->SetSourceDataFile(first);
        }
    }
    // ViewChanged runs in every case, so the change is still reported even when the source page is
    // not updated.
    ViewChanged(sender);
}

void T1ItemDestSetController::SetRoleParams(const std::string& itemType, const std::string&) {
    FDestType = itemType;
}

void T1ItemDestSetController::CreateSubControllers(TConvertSessionObjectFactory& factory) {
    FDest =
        CreateWizardObjectAs<TDataConvertController>([&] { return factory.NewDestController(FDestType); });
    FDest->CreateSubControllers(factory);
    AddSubController(*FDest);
}

void T1ItemDestSetController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    FDest->SetOptions(&TRttiUtil::AsType<TDestSetOptions>(options)->DestOptions());
    // Both SetOptions and SetSourceSetOptions call this, in either order. Whichever call comes
    // second completes the pair and passes it to the destination controller.
    PassSourceAndDest();
}

void T1ItemDestSetController::SetSourceSetOptions(TSourceSetOptions* sourceSet) {
    FSourceSet = sourceSet;
    PassSourceAndDest();
}

void T1ItemDestSetController::PassSourceAndDest() {
    // Nothing is passed on until both the source set and this controller's own options are known.
    if (FSourceSet != nullptr && Options() != nullptr) {
        FDest->SetSourceDestOptions(&FSourceSet->SourceOptions(),
                                    &OptionsAs<TDestSetOptions>().DestOptions());
    }
}

void T1ItemDestSetController::SourceChanged() {
    FDest->SourceChanged();
}

void T1ItemDestSetController::ShowResult() {
    FDest->ShowResult();
}

void T1ItemDestSetController::InitUIForSubControllers() {
    FDest->SetUIPackage(UIPackage());
}

} // namespace kestrin
