#pragma once
// Shows only the columns the user selected, in the selected order.

#include "textsource/FilterDataReader.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrin {

class TPartColumnDataReader : public TFilterDataReader {
public:
    /// Entry i of `columnIndexes` holds, as decimal text, the inner column shown as column i, or
    /// "-1" for a selected column the source does not have. Both arguments are borrowed.
    TPartColumnDataReader(TDataReader& inner, const std::vector<std::string>& columnIndexes)
        : TFilterDataReader(inner), FColumnIndexes(columnIndexes) {}

    std::string ClassName() const override { return "TPartColumnDataReader"; }

    int ColumnCount() const override { return static_cast<int>(FColumnIndexes.size()); }
    std::string ColumnName(int index) const override;
    std::string_view ColumnValue(int index) override;
    std::string_view FilteredValue(int index) override;

private:
    /// The inner column of column `index`; -1 for a column the source does not have.
    int InnerIndex(int index) const;

    const std::vector<std::string>& FColumnIndexes;
};

/// Owns the current column wrapper of a source.
class TPartColumnDataReaderAdapter {
public:
    /// Frees the wrapper held so far and returns a new one on the given source and index list.
    TPartColumnDataReader& Wrap(TDataReader& inner, const std::vector<std::string>& columnIndexes);
    TPartColumnDataReader* Current() const { return FReader.get(); }

private:
    std::unique_ptr<TPartColumnDataReader> FReader;
};

} // namespace kestrin
