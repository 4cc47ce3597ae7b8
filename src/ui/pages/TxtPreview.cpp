/*
 * Reads up to maxRecords records of a text file with the given parse options and returns the
 * column names and each record's values as strings. The reader is opened, read from record 1 and
 * closed within this call.
 */
#include "ui/pages/TxtPreview.h"

#include "textsource/TxtParseOptions.h"
#include "textsource/TxtReader.h"

namespace kestrin {

TTxtPreviewRecords ReadPreviewRecords(const TTxtParseOptions& options, int maxRecords) {
    TTxtPreviewRecords preview;
    TTxtReader reader;
    reader.CountsLines = false;
    options.ApplyTo(reader);
    reader.Open();
    const int columns = reader.ColumnCount();
    for (int c = 0; c < columns; ++c)
        preview.ColumnNames.push_back(reader.ColumnName(c));
    // As the record loop starts: back to record 1, then every record while one is there.
    reader.GotoIndex(1);
    // Stops at the end of the data or after maxRecords rows; a maxRecords of 0 returns only the
    // column names.
    while (reader.HasNext() && static_cast<int>(preview.Rows.size()) < maxRecords) {
        std::vector<std::string>& row = preview.Rows.emplace_back();
        // Each row holds one value per column, in the same order as ColumnNames.
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.emplace_back(reader.ColumnValue(c));
        reader.Next();
    }
    reader.Close();
    return preview;
}

} // namespace kestrin
