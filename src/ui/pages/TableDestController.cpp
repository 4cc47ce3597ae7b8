/*
 * Runs a table destination through two child controllers, one for the schema and one for the
 * table, both created here and registered as sub-controllers. SetOptions hands down the schema and
 * table option groups of the table destination, and InitUIForSubControllers hands down the
 * matching UI packages. A schema change tells the table controller which schema to list. A schema
 * created from the table view is selected in the schema view and written into the options.
 * ShowResult opens a query window on the chosen table.
 */
#include "ui/pages/TableDestController.h"

#include "app/ConvertApp.h"
#include "pgaccess/DBDictionary.h"
#include "pgaccess/DBObjectFactory.h"
#include "session/TableDestOptions.h"
#include "ui/forms/SqlForm.h"
#include "ui/pages/DestSchemaController.h"
#include "ui/pages/DestSchemaView.h"
#include "ui/pages/DestTableController.h"
#include "ui/pages/DestTableView.h"
#include "ui/pages/TableDestUIPackage.h"

namespace kestrin {

TTableDestController::TTableDestController()
    : FSchemaController(std::make_unique<TDestSchemaController>()),
      FTableController(std::make_unique<TDestTableController>()) {
    AddSubController(*FSchemaController);
    AddSubController(*FTableController);
    // A schema choice only changes the table list; the destination changes when the table does.
    FSchemaController->OnChange = [this](TObject*) {
        FTableController->SchemaChanged(FSchemaController->SchemaView().SchemaName());
    };
}

TTableDestController::~TTableDestController() = default;

void TTableDestController::SetOptions(TDataConvertModel* options) {
    // The base call comes first, so that OptionsAs reads the new options as table destination
    // options.
    TDataConvertController::SetOptions(options);
    auto& dest = OptionsAs<TTableDestOptions>();
    FSchemaController->SetOptions(&dest.SchemaOptions());
    FTableController->SetOptions(&dest.TableOptions());
}

void TTableDestController::SetSourceOptions(TSourceOptions* options) {
    FTableController->SetSourceOptions(options);
}

void TTableDestController::SetSourceDestOptions(TSourceOptions* source, TDestOptions*) {
    // The destination argument is ignored; destination options arrive only through SetOptions.
    SetSourceOptions(source);
}

void TTableDestController::SourceChanged() {
    FTableController->SourceChanged();
}

void TTableDestController::InitUIForSubControllers() {
    auto& package = PackageAs<TTableDestUIPackage>();
    FSchemaController->SetUIPackage(&package.SchemaPackage());
    FTableController->SetUIPackage(&package.TablePackage());
    FTableController->TableView().OnSchemaCreated = [this](const std::string& schema) {
        TDestSchemaView& view = FSchemaController->SchemaView();
        {
            // The schema view's events are muted while it selects the new schema, so the selection
            // does not go through its change handling. The options are then set directly on the
            // next statement.
            const TMutedEvents muted(view);
            view.SelectSchema(schema);
        }
        OptionsAs<TTableDestOptions>().SchemaOptions().SchemaName = schema;
    };
}

void TTableDestController::ShowResult() {
    TDBObjectFactory* factory = DestDBObjectFactory();
    const auto& dest = OptionsAs<TTableDestOptions>();
    // Nothing is shown when there is no destination connection or no table has been chosen yet.
    if (factory == nullptr || dest.TableName().empty()) {
        return;
    }
    // The form is parented to the page when a UI package is bound, and has no parent otherwise.
    TSqlForm form(UIPackage() != nullptr ? UIPackage()->Page() : nullptr);
    form.BindFactory(*factory);
    // The dictionary builds the qualified name from the schema and table names, and it is appended
    // to "select * from ".
    form.SetSqlText(QString::fromStdString("select * from " + factory->GetDBDictionary()->GetFullTableName(
                                                                  dest.SchemaName(), dest.TableName())));
    form.ShowResultModal();
}

} // namespace kestrin
