#pragma once
// Base of the wrappers that narrow what the record loop sees of a source: every operation of the
// contract goes to the inner source unless a wrapper changes it.

#include "textsource/DataReader.h"

namespace kestrin {

class TFilterDataReader : public TDataReader {
public:
    /// `inner` is borrowed and must outlive the wrapper.
    explicit TFilterDataReader(TDataReader& inner) : FInner(inner) {}

    std::string ClassName() const override { return "TFilterDataReader"; }
    TDataReader& Inner() const { return FInner; }

    std::int64_t RecNo() const override { return FInner.RecNo(); }
    std::string PositionText() const override { return FInner.PositionText(); }
    bool HasHeader() const override { return FInner.HasHeader(); }
    /// "FilterDataReader class " + class name + CR LF + " " + the inner description.
    std::string Describe() const override;
    void Open() override { FInner.Open(); }
    void Close() override { FInner.Close(); }
    std::int64_t GotoIndex(std::int64_t index) override { return FInner.GotoIndex(index); }
    bool HasNext() override { return FInner.HasNext(); }
    void Next() override { FInner.Next(); }
    std::string ColumnName(int index) const override { return FInner.ColumnName(index); }
    std::string_view ColumnValue(int index) override { return FInner.ColumnValue(index); }
    std::string_view FilteredValue(int index) override { return FInner.FilteredValue(index); }
    std::int64_t RowCount() override { return FInner.RowCount(); }
    int ColumnCount() const override { return FInner.ColumnCount(); }
    std::string SourceDescription() const override { return FInner.SourceDescription(); }
    std::string BadFileName() const override { return FInner.BadFileName(); }

private:
    TDataReader& FInner;
};

} // namespace kestrin
