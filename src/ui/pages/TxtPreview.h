#pragma once
// The records the parse page shows: read by the import's own text reader with the page's options,
// only as far as the preview needs, so a file of any size previews at once.

#include <string>
#include <vector>

namespace kestrin {

class TTxtParseOptions;

struct TTxtPreviewRecords {
    /// The column names the import offers for mapping.
    std::vector<std::string> ColumnNames;
    /// The first records, each with one value per column.
    std::vector<std::vector<std::string>> Rows;
};

/// Reads up to `maxRecords` records of `options.FileName` as the import does: the options are
/// applied to a text reader as for a run, which is opened, positioned on record 1 and read
/// record by record. The reader's errors pass on.
TTxtPreviewRecords ReadPreviewRecords(const TTxtParseOptions& options, int maxRecords);

} // namespace kestrin
