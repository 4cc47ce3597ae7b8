/*
 * Computes the window's row count and where it ends.
 */
#include "textsource/PartRowDataReader.h"

#include <algorithm>

namespace kestrin {

bool TPartRowDataReader::HasNext() {
    const std::int64_t rows = RowCount();
    return rows > 0 && RecNo() <= rows && Inner().HasNext();
}

std::int64_t TPartRowDataReader::RowCount() {
    // With inner 100 records, StartRecord 11 and MaxRows 50, this gives min(90, 50) = 50.
    return std::max<std::int64_t>(0, std::min(Inner().RowCount() - (StartRecord - 1), MaxRows));
}

} // namespace kestrin
