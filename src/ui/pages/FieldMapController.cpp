/*
 * Drives the field-map grid from the source and destination options. Source columns become rows,
 * and the names from TableFields become each row's choices; AutoMap then matches them by name.
 * Choosing a table field asks the destination's date matcher for a format from the source sample.
 * Saving writes the included rows into the source selection and the destination items in row
 * order, and loading reads each row back by its place in that selection.
 */
#include "ui/pages/FieldMapController.h"

#include "platform/TextConv.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"
#include "ui/pages/DestPageUtil.h"
#include "ui/pages/FieldMapUIPackage.h"
#include "ui/pages/FieldMapView.h"
#include "values/DateFormatMatcher.h"

#include <algorithm>

namespace kestrin {

TFieldMapView& TFieldMapController::MapView() const {
    return *TRttiUtil::AsType<TFieldMapView>(View());
}

void TFieldMapController::InitUI() {
    // The view must exist before the callback is attached; ShowFormatList returns early while View
    // is null.
    SetView(std::make_unique<TFieldMapView>(PackageAs<TFieldMapUIPackage>()));
    MapView().OnTableFieldChosen = [this](int row) { ProposeFormat(row); };
    ShowFormatList();
}

void TFieldMapController::SetSourceDestOptions(TSourceOptions* source, TDestOptions* dest) {
    FSource = source;
    SetDestOptions(dest);
}

void TFieldMapController::SetDestOptions(TDestOptions* dest) {
    FDest = dest;
    ShowFormatList();
}

void TFieldMapController::ShowFormatList() {
    if (View() == nullptr || FDest == nullptr) {
        return;
    }
    TDateFormatMatcher* matcher = FDest->GetDateMatcher();
    // Formats are offered only from an active matcher with a parser. Otherwise the list is empty,
    // which hides the format column.
    if (matcher != nullptr && matcher->IsActive() && matcher->Parser() != nullptr) {
        MapView().SetFormatList(matcher->Parser()->FormatList());
    } else {
        MapView().SetFormatList({});
    }
}

std::string TFieldMapController::SuggestFormat(const std::string& field, int row) {
    // A negative row, an empty field or missing options give an empty format.
    if (FDest == nullptr || FSource == nullptr || row < 0 || field.empty()) {
        return {};
    }
    TDateFormatMatcher* matcher = FDest->GetDateMatcher();
    if (matcher == nullptr) {
        return {};
    }
    return matcher->ProposeFormat(field, static_cast<std::size_t>(row), FSource->SampleRows);
}

void TFieldMapController::ProposeFormat(int row) {
    MapView().SetFormat(row, SuggestFormat(MapView().TableField(row), row));
}

void TFieldMapController::ShowSourceColumns() {
    const TMutedEvents muted(MapView());
    MapView().SetRows(FSource != nullptr ? FSource->OriginColumnNames : std::vector<std::string>());
}

void TFieldMapController::ShowTableFields() {
    const TMutedEvents muted(MapView());
    MapView().SetTableFields(TableFields());
}

void TFieldMapController::AutoMap() {
    TFieldMapView& view = MapView();
    const std::vector<std::string> fields = TableFields();
    const int rows = view.RowCount();
    // Nothing is mapped when there are no fields, no rows, or fewer source columns than rows,
    // since rows index OriginColumnNames.
    if (fields.empty() || rows == 0 || FSource == nullptr || FSource->OriginColumnCount() < rows) {
        return;
    }
    const TMutedEvents muted(view);
    for (int row = 0; row < rows; ++row) {
        // Clears any earlier mapping. MapRowToName then resets the row's NullIf to "NULL".
        view.ClearRow(row);
        const std::string name = Trim(FSource->OriginColumnNames[static_cast<std::size_t>(row)]);
        if (!view.MapRowToName(row, name)) {
            std::string flat = name;
            // Example: "order.id" is tried as is, then as "order_id". If both fail and the field
            // count equals the row count, row 2 takes fields[2].
            std::replace_if(
                flat.begin(), flat.end(),
                [](char c) { return c == '.' || c == ':' || c == '\\' || c == '/'; }, '_');
            if (!view.MapRowToName(row, flat) && static_cast<int>(fields.size()) == rows) {
                view.SetTableField(row, fields[static_cast<std::size_t>(row)]);
            }
        }
        // A format is proposed only for rows that got a field.
        if (!view.TableField(row).empty()) {
            ProposeFormat(row);
        }
    }
}

void TFieldMapController::SourceChanged() {
    if (View() == nullptr) {
        return;
    }
    ShowSourceColumns();
    ShowTableFields();
    AutoMap();
}

void TFieldMapController::DestChanged() {
    if (View() == nullptr) {
        return;
    }
    ShowFormatList();
    ShowSourceColumns();
    ShowTableFields();
    AutoMap();
}

bool TFieldMapController::CheckOptions() {
    const std::string key = UpdateKey();
    // With no key or with mapping off the check passes. Otherwise the key must equal, by ASCII
    // case-insensitive compare, the field of some included row.
    if (key.empty() || !MapView().MappingOn()) {
        return true;
    }
    for (int row = 0; row < MapView().RowCount(); ++row) {
        if (MapView().Included(row) && SameTextAscii(MapView().TableField(row), key)) {
            return true;
        }
    }
    destpage::ShowPageMessage(UIPackage() != nullptr ? UIPackage()->Page() : nullptr,
                              destpage::Q("Please check Update Key: " + key));
    return false;
}

void TFieldMapController::DoSaveSessionOptions() {
    if (FSource == nullptr || FDest == nullptr) {
        return;
    }
    TFieldMapView& view = MapView();
    // MapColumns is saved even with mapping off; the selection and the items are then left as they
    // were.
    FSource->MapColumns = view.MappingOn();
    if (!view.MappingOn()) {
        return;
    }
    FSource->SelectedColumnIndexes.clear();
    FSource->SelectedColumnNames.clear();
    FDest->ClearDestItems();
    for (int row = 0; row < view.RowCount(); ++row) {
        if (!view.Included(row)) {
            continue;
        }
        FSource->SelectedColumnIndexes.push_back(row);
        FSource->SelectedColumnNames.push_back(view.FileColumn(row));
        // Items are appended in row order, so the k-th item belongs to the k-th included row.
        FDest->AddDestItem({view.TableField(row), view.Format(row), view.NullIf(row), false});
    }
}

void TFieldMapController::DoLoadSessionOptions() {
    if (FSource == nullptr || FDest == nullptr) {
        return;
    }
    TFieldMapView& view = MapView();
    const TMutedEvents muted(view);
    view.SetMappingOn(FSource->MapColumns);
    if (!view.MappingOn()) {
        return;
    }
    ShowSourceColumns();
    ShowTableFields();
    FSource->SelectedColumnIndexes = FSource->ResolveSelectedIndexes();
    const std::vector<int>& selected = FSource->SelectedColumnIndexes;
    const bool haveItems = !FDest->DestFieldNames.empty();
    int ticked = 0;
    for (int row = 0; row < view.RowCount(); ++row) {
        const auto position = std::find(selected.begin(), selected.end(), row);
        // An empty selection includes every row.
        if (!selected.empty() && position == selected.end()) {
            view.SetIncluded(row, false);
            view.SetTableField(row, {});
            continue;
        }
        view.SetIncluded(row, true);
        // The item of a row is the one of its place in the selection (the order a save wrote).
        const int k = selected.empty() ? ticked : static_cast<int>(position - selected.begin());
        ++ticked;
        // A row whose place is past the last item keeps the blank field from the rebuilt grid.
        if (haveItems && k < static_cast<int>(FDest->DestFieldNames.size())) {
            view.SetTableField(row, FDest->DestFieldName(k));
            view.SetFormat(row, FDest->DestFieldFormat(k));
            view.SetNullIf(row, FDest->DestFieldNullIf(k));
        }
    }
}

} // namespace kestrin
