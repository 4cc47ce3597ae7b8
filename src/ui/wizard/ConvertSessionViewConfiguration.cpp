/*
 * Builds the wizard's eight controllers and wires them in four steps: creation with change
 * routing, registration with the form mapper, option groups, then UI packages. Each controller is
 * made by the factory for the session's convert type or by class name. FControllers owns it, and
 * the named members borrow it. A source change reaches destination, item map, field map and
 * preview; a destination change reaches item map and field map; a mapping change reaches preview.
 */
#include "ui/wizard/ConvertSessionViewConfiguration.h"

#include "session/ConvertOptions.h"
#include "session/ConvertSession.h"
#include "session/DestSetOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceSetOptions.h"
#include "ui/wizard/ConvertUIPackage.h"
#include "ui/wizard/DataConvertController.h"
#include "ui/wizard/WizardObjects.h"

#include <stdexcept>

namespace kestrin {

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session,
                                                                   TConvertUIPackage& package,
                                                                   TConvertSessionObjectFactory& factory,
                                                                   TSessionManager& manager) {
    const TConvertTypeOptions& options = session.ConvertTypeOptions();
    // A null result aborts construction with the convert type in the message. Sub-controllers are
    // created before the controller is stored and returned.
    const auto made = [&](const std::function<std::unique_ptr<TObject>()>& create) {
        auto controller = CreateWizardObjectAs<TDataConvertController>(create);
        if (!controller) {
            throw std::runtime_error("No controller for " + options.ConvertType);
        }
        controller->CreateSubControllers(factory);
        FControllers.push_back(std::move(controller));
        return FControllers.back().get();
    };
    // Returns a creator rather than an object, so made can call it like the factory lambdas.
    const auto byName = [](const char* name) {
        return [name] {
            return TRttiUtil::CreateInstance(TConvertSessionObjectFactory::QualifiedClassName(name));
        };
    };

    // 1. The controllers in member order, and the routing of their changes.
    SourceSetController = made([&] { return factory.NewSourceSetController(options); });
    DestSetController = made([&] { return factory.NewDestSetController(options); });
    ItemMapController = made([&] { return factory.NewItemMapController(options); });
    FieldMapController = made([&] { return factory.NewFieldMapController(options); });
    PreviewController = made([&] { return factory.NewPreviewController(options); });
    RowsSelectController = made(byName("ConvertRowsSelectController"));
    ExecuteController = made([&] { return factory.NewExcuteController(options); });
    MiscController = made(byName("ConvertMiscController"));
    // Only these three controllers report changes upward; the routing methods then call the others
    // directly.
    SourceSetController->OnChange = [this](TObject*) { SourceChanged(); };
    DestSetController->OnChange = [this](TObject*) { DestChanged(); };
    FieldMapController->OnChange = [this](TObject*) { MappingChanged(); };

    // 2. The form mapper, in the same order.
    for (auto& controller : FControllers) {
        // Same order as FControllers, so LoadAll, SaveAll and ValidateAll visit the source
        // controller first and the misc controller last.
        FFormMapper.Add(*controller);
    }

    // 3. The option groups.
    FAgent = std::make_unique<TConvertSessionSaveLoadAgent>(session, FFormMapper, manager);
    TSourceOptions& source = session.SourceSetOptions().SourceOptions();
    TDestOptions& dest = session.DestSetOptions().DestOptions();
    SourceSetController->SetOptions(&session.SourceSetOptions());
    DestSetController->SetOptions(&session.DestSetOptions());
    // The destination controller also receives the source set options, besides its own.
    DestSetController->SetSourceSetOptions(&session.SourceSetOptions());
    ItemMapController->SetOptions(&session.ItemMapOptions());
    // Field map and preview get the inner source and destination options, not the set options that
    // hold them.
    FieldMapController->SetSourceDestOptions(&source, &dest);
    PreviewController->SetSourceDestOptions(&source, &dest);
    RowsSelectController->SetOptions(&session.RowsSelectOptions());
    ExecuteController->SetSession(&session);
    MiscController->SetOptions(&session.MiscOptions());

    // 4. The packages (the item map of these sessions has no grid for the execute package).
    SourceSetController->SetUIPackage(package.SourceAreaPackage.get());
    DestSetController->SetUIPackage(package.DestAreaPackage.get());
    ItemMapController->SetUIPackage(package.ItemMapPackage.get());
    FieldMapController->SetUIPackage(package.FieldMapPackage.get());
    PreviewController->SetUIPackage(package.PreviewPackage.get());
    RowsSelectController->SetUIPackage(package.RowsSelectPackage.get());
    ExecuteController->SetUIPackage(package.ExecutePackage.get());
    MiscController->SetUIPackage(package.MiscPackage.get());
}

// Defined here, where TDataConvertController is a complete type, because the owning unique_ptrs
// need its full type to delete it.
TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

void TConvertSessionViewConfiguration::SourceChanged() {
    DestSetController->SourceChanged();
    ItemMapController->SourceChanged();
    FieldMapController->SourceChanged();
    PreviewController->SourceChanged();
}

void TConvertSessionViewConfiguration::DestChanged() {
    ItemMapController->DestChanged();
    FieldMapController->DestChanged();
}

void TConvertSessionViewConfiguration::MappingChanged() {
    PreviewController->MappingChanged();
}

} // namespace kestrin
