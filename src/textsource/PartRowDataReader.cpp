#include "textsource/PartRowDataReader.h"

#include <algorithm>

namespace kestrin {

bool TPartRowDataReader::HasNext() {
    int rows = RowCount();
    return rows > 0 && RecNo() <= rows && Inner().HasNext();
}

int TPartRowDataReader::RowCount() {
    return std::max(0, std::min(Inner().RowCount() - (StartRecord - 1), MaxRows));
}

} // namespace kestrin
