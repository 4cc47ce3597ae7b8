/*
 * Fills the create-table dialog from the borrowed helper and creator and runs it modally. It keeps
 * the dialog's SQL and, when the table was created, its schema and name.
 */
#include "ui/pages/CreateTableCommand.h"

#include "ddl/TableCreateHelper.h"
#include "ddl/TableCreator.h"
#include "ui/forms/CreateTableDlg.h"

namespace kestrin {

bool TCreateTableCommand::Execute() {
    TCreateTableDlg dialog(FParent);
    if (FDictionary != nullptr) {
        // The schema to select is FCurrentSchema when set, else the helper's Schema, else an empty
        // string.
        dialog.SetSchemaList(*FDictionary, FCurrentSchema.empty() && FCreateHelper != nullptr
                                               ? FCreateHelper->Schema
                                               : FCurrentSchema);
    }
    dialog.SetTableCreator(FTableCreator);
    TNameValueList columns;
    if (FCreateHelper != nullptr) {
        dialog.SetTableName(FCreateHelper->TableName);
        if (!FCreateHelper->ColumnTypes.Empty()) {
            columns = FCreateHelper->ColumnTypes;
        } else {
            // Names without types: every column gets the default type, names made distinct.
            const std::string type = FTableCreator != nullptr ? FTableCreator->DefaultType() : std::string();
            // Example: names "id", "" and "id" become "id", "Field_1" and "id_2"; a made-up name
            // is also checked against the earlier ones.
            for (std::size_t i = 0; i < FCreateHelper->ColumnNames.size(); ++i) {
                std::string name = FCreateHelper->ColumnNames[i];
                if (name.empty()) {
                    name = "Field_" + std::to_string(i);
                }
                const std::string base = name;
                for (int n = 2; columns.Contains(name); ++n) {
                    name = base + "_" + std::to_string(n);
                }
                columns.Pairs().emplace_back(name, type);
            }
        }
    }
    // Without a helper the column list is empty.
    dialog.SetColumns(columns);
    dialog.FillColumns();
    dialog.exec();
    // Kept even when the dialog was cancelled.
    FSql = dialog.Sql();
    if (dialog.Created()) {
        FCreatedSchema = dialog.SchemaName();
        FCreatedTable = dialog.TableName();
    }
    return dialog.Created();
}

} // namespace kestrin
