/*
 * Maps each visible column to an inner column through a borrowed list of decimal index texts, and
 * forwards names and values to the inner reader. Each accessor goes through InnerIndex, which
 * checks the range and parses the entry. An entry of -1 yields an empty name or value.
 */
#include "textsource/PartColumnDataReader.h"

#include <charconv>

namespace kestrin {

namespace {

/// Decimal text to an integer, with the message of the program's string-to-integer conversion.
int StrToInt(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts only a '-' sign, so a leading '+' is skipped here; blanks are not
    // skipped.
    if (first != last && *first == '+')
        ++first;
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // Fails on empty text, on a lone "+", on "7x" (end stops before last), and on values outside
    // int (result_out_of_range).
    if (ec != std::errc() || end != last || first == last)
        throw EDataReaderError("'" + text + "' is not a valid integer value");
    return value;
}

} // namespace

int TPartColumnDataReader::InnerIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= FColumnIndexes.size())
        throw EDataReaderError("List index out of bounds (" + std::to_string(index) + ")");
    // The entry is parsed again on every call, so a malformed entry fails only when its column is
    // read.
    return StrToInt(FColumnIndexes[static_cast<std::size_t>(index)]);
}

std::string TPartColumnDataReader::ColumnName(int index) const {
    int inner = InnerIndex(index);
    // For -1 the inner reader is not called.
    return inner == -1 ? std::string() : Inner().ColumnName(inner);
}

std::string_view TPartColumnDataReader::ColumnValue(int index) {
    int inner = InnerIndex(index);
    return inner == -1 ? std::string_view() : Inner().ColumnValue(inner);
}

std::string_view TPartColumnDataReader::FilteredValue(int index) {
    int inner = InnerIndex(index);
    return inner == -1 ? std::string_view() : Inner().FilteredValue(inner);
}

TPartColumnDataReader& TPartColumnDataReaderAdapter::Wrap(TDataReader& inner,
                                                          const std::vector<std::string>& columnIndexes) {
    // Destroys the old wrapper before the new one is built, so the two never exist at once.
    FReader.reset();
    FReader = std::make_unique<TPartColumnDataReader>(inner, columnIndexes);
    return *FReader;
}

} // namespace kestrin
