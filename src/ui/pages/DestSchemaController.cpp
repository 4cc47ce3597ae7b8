/*
 * Builds a TDestSchemaView from the destination factory's dictionary. The selected schema name is
 * copied into TDestSchemaOptions on save and back into the list on load.
 */
#include "ui/pages/DestSchemaController.h"

#include "app/ConvertApp.h"
#include "pgaccess/DBObjectFactory.h"
#include "session/TableDestOptions.h"
#include "ui/pages/DestSchemaUIPackage.h"
#include "ui/pages/DestSchemaView.h"

namespace kestrin {

TDestSchemaView& TDestSchemaController::SchemaView() const {
    return *TRttiUtil::AsType<TDestSchemaView>(View());
}

void TDestSchemaController::InitUI() {
    TDBObjectFactory* factory = DestDBObjectFactory();
    // Without a destination factory the view gets a null dictionary, and its list stays unfilled.
    SetView(std::make_unique<TDestSchemaView>(PackageAs<TDestSchemaUIPackage>(),
                                              factory != nullptr ? factory->GetDBDictionary() : nullptr));
}

void TDestSchemaController::DoSaveSessionOptions() {
    OptionsAs<TDestSchemaOptions>().SchemaName = SchemaView().SchemaName();
}

void TDestSchemaController::DoLoadSessionOptions() {
    // The guard lasts to the end of the method, around SelectSchema.
    const TMutedEvents muted(SchemaView());
    SchemaView().SelectSchema(OptionsAs<TDestSchemaOptions>().SchemaName);
}

} // namespace kestrin
