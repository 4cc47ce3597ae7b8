/*
 * Moves the destination table choices between TDestTableView and TDestTableOptions. The source
 * options are held here and passed to the view when InitUI makes it, or when they change later.
 * Schema and source changes reach the view only once it exists.
 */
#include "ui/pages/DestTableController.h"

#include "app/ConvertApp.h"
#include "session/SourceOptions.h"
#include "session/TableDestOptions.h"
#include "ui/pages/DestTableCreator.h"
#include "ui/pages/DestTableUIPackage.h"
#include "ui/pages/DestTableView.h"

namespace kestrin {

TDestTableView& TDestTableController::TableView() const {
    return *TRttiUtil::AsType<TDestTableView>(View());
}

void TDestTableController::InitUI() {
    // The factory may be null; the view gets it as it is.
    SetView(std::make_unique<TDestTableView>(PackageAs<TDestTableUIPackage>(), DestDBObjectFactory()));
    TableView().SetSourceOptions(FSourceOptions);
}

void TDestTableController::SetSourceOptions(TSourceOptions* options) {
    FSourceOptions = options;
    if (View() != nullptr) {
        TableView().SetSourceOptions(options);
    }
}

void TDestTableController::SchemaChanged(const std::string& schema) {
    if (View() != nullptr) {
        TableView().SetSchema(schema);
        // Stores the schema the view ends up showing, which need not be the argument.
        OptionsAs<TDestTableOptions>().SchemaName = TableView().CurrentSchema();
    }
}

void TDestTableController::SourceChanged() {
    if (View() == nullptr || FSourceOptions == nullptr) {
        return;
    }
    // Asks the view for the table named as TDestTableCreator proposes from the source's name.
    TableView().SelectTableLikeSource(TDestTableCreator::ProposedTableName(FSourceOptions->GetSourceName()));
}

void TDestTableController::DoSaveSessionOptions() {
    auto& options = OptionsAs<TDestTableOptions>();
    options.SchemaName = TableView().CurrentSchema();
    options.TableName = TableView().TableName();
    options.ImportMode = TableView().LoadType();
    options.UpdateKey = TableView().UpdateKey();
}

void TDestTableController::DoLoadSessionOptions() {
    const auto& options = OptionsAs<TDestTableOptions>();
    TDestTableView& view = TableView();
    const TMutedEvents muted(view);
    // An empty saved schema keeps the schema the view already shows.
    if (!options.SchemaName.empty()) {
        view.SetSchema(options.SchemaName);
    }
    view.SelectTable(options.TableName);
    view.SelectLoadType(options.ImportMode);
    view.SelectUpdateKey(options.UpdateKey);
}

} // namespace kestrin
