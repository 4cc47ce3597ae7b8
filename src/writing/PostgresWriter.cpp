#include "writing/PostgresWriter.h"

#include "app/Log.h"
#include "app/Settings.h"
#include "platform/TextConv.h"
#include "writing/SqlCreator.h"

namespace kestrin {

void TPostgresWriter::ChooseWriteMode() {
    // The column classes must describe this run's columns before HasBinaryLob is read.
    FSqlCreator->ClassifyColumns();
    const std::string mode = AsciiLower(GetImportMode());
    if (FSqlCreator->HasBinaryLob()) {
        WriteMode = "one_by_one";
    } else if (mode == "update" || mode == "upsert") {
        // Batches through a staging table where the table allows it; the one-row statement otherwise.
        WriteMode = TDBImportSettings::FastRoutes ? "copy_update" : "one_by_one";
    } else if (mode != "append" && mode != "replace") {
        WriteMode = "one_by_one";
    } else if (TDBImportSettings::FastRoutes) {
        // COPY through a staging table; it falls back to the INSERT statements by itself.
        WriteMode = "copy";
    } else {
        WriteMode = "values_array";
    }
    Global().Debug("Write mode of " + FSqlCreator->GetFullTableName() + ": " + WriteMode);
}

} // namespace kestrin
