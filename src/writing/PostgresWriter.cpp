#include "writing/PostgresWriter.h"

#include "platform/TextConv.h"
#include "writing/SqlCreator.h"

namespace kestrin {

void TPostgresWriter::ChooseWriteMode() {
    // The column classes must describe this run's columns before HasBinaryLob is read.
    FSqlCreator->ClassifyColumns();
    const std::string mode = AsciiLower(GetImportMode());
    if (FSqlCreator->HasBinaryLob() || (mode != "append" && mode != "replace")) {
        WriteMode = "one_by_one";
    } else {
        WriteMode = "values_array";
    }
}

} // namespace kestrin
