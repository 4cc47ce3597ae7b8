/*
 * Adapts the generic column map to a table destination. It keeps the destination as table options
 * and refreshes the table structure when that structure describes another table. It also supplies
 * the table's field names and, for update-style imports, the update key.
 */
#include "ui/pages/TableFieldMapController.h"

#include "session/TableDestOptions.h"
#include "values/DBTableStruct.h"

namespace kestrin {

void TTableFieldMapController::SetDestOptions(TDestOptions* dest) {
    // The field is set before the base call, so TableFields and UpdateKey already use the new
    // destination if that call reaches them.
    FTableDest = dest != nullptr ? TRttiUtil::AsType<TTableDestOptions>(dest) : nullptr;
    TFieldMapController::SetDestOptions(dest);
}

void TTableFieldMapController::ShowTableFields() {
    if (FTableDest != nullptr) {
        const TDBTableStruct& structure = FTableDest->TableStruct();
        const std::string& table = FTableDest->TableName();
        // A refresh happens only when the stored structure names a different table or schema than
        // the options.
        if (structure.TableName != table || structure.SchemaName != FTableDest->SchemaName()) {
            FTableDest->Refresh();
        }
    }
    TFieldMapController::ShowTableFields();
}

std::vector<std::string> TTableFieldMapController::TableFields() const {
    if (FTableDest == nullptr || FTableDest->TableName().empty()) {
        return {};
    }
    return FTableDest->TableStruct().AllFieldNames;
}

std::string TTableFieldMapController::UpdateKey() const {
    if (FTableDest == nullptr) {
        return {};
    }
    const std::string mode = FTableDest->ImportMode();
    // Only the "Update" and "Upsert" modes use the key; any other mode returns an empty key.
    return mode == "Update" || mode == "Upsert" ? FTableDest->UpdateKey() : std::string();
}

} // namespace kestrin
