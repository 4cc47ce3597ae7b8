#pragma once
// The base of every source option group: which source columns are selected (saved with the
// session) and the source's shape read from it (column names and sample records, not saved).

#include "session/DataConvertModel.h"
#include "textsource/DataReader.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrin {

class TPartColumnDataReaderAdapter;
class TTableStruct;

/// How the items of a session map to each other.
inline constexpr const char* SetType1To1 = "SetType1To1";
inline constexpr const char* SetTypeNTo1 = "SetTypeNTo1";
inline constexpr const char* SetTypeNToN = "SetTypeNToN";

/// Options of one source: the column selection and the reader built from the options.
class TSourceOptions : public TDataConvertModel {
public:
    TSourceOptions();
    ~TSourceOptions() override;

    /// SetType1To1 unless the set options say otherwise.
    std::string SetType = SetType1To1;
    /// The user mapped the columns explicitly.
    bool MapColumns = false;
    /// 0-based indexes of the selected source columns, in the order chosen.
    std::vector<int> SelectedColumnIndexes;
    std::vector<std::string> SelectedColumnNames;
    /// Every column name the source offers, in source order.
    std::vector<std::string> OriginColumnNames;
    /// Up to 10 sample records, each the list of its field texts.
    std::vector<std::vector<std::string>> SampleRows;

    /// "Columns" (1-based numbers joined with "|"), "SelectedColumnNames" and "MapColumns".
    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    /// A "Columns" entry that is not a number raises an error.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    /// The base text, then "Source:" and the source's name.
    void Describe(std::string& text) const override;

    /// Reads the source's column names and up to 10 sample records; the reader's errors pass on.
    void Refresh() override;
    /// Reads the source's shape, settles the selection (everything when nothing valid is
    /// selected), builds the table structure and configures the reader for the run.
    void PrepareConvert();
    /// The reader, wrapped so that only the selected columns are seen when not all are selected
    /// in source order. The selected indexes are kept when they still name the selected columns;
    /// otherwise (a changed file) they are found again by name.
    TDataReader& GetDataReader();
    /// The indexes GetDataReader uses: the saved ones while they are valid for the source, else
    /// those of the selected names, the k-th selection of a name taking its k-th occurrence.
    std::vector<int> ResolveSelectedIndexes() const;
    /// The structure built from the selected names by PrepareConvert.
    TTableStruct& TableStruct() const { return *FTableStruct; }
    /// Selects every column and rebuilds the structure from the names and the sample.
    void ResetColumns();

    /// The reader the options configure; null until CreateDataReader made one.
    TDataReader* DataReader() const { return FDataReader.get(); }
    virtual std::unique_ptr<TDataReader> CreateDataReader() = 0;
    virtual void ConfigDataReader() = 0;
    void PrepareDataReader() { ConfigDataReader(); }
    /// True in the base; text sources answer with their header-row setting.
    virtual bool MatchColumnsByName() const { return true; }
    virtual void BeforePrepareConvert() {}
    virtual std::string GetSourceName() const = 0;

    int SelectedColumnCount() const { return static_cast<int>(SelectedColumnIndexes.size()); }
    int OriginColumnCount() const { return static_cast<int>(OriginColumnNames.size()); }
    /// Index of the origin column of that name, or -1.
    int IndexOfOriginColumn(const std::string& name) const;
    /// Indexes 0 .. n-1 and the origin names.
    void SelectAllColumns();
    bool IsAllColumnsSelected() const;
    /// Drops every index when any lies outside the origin columns; the names stay.
    virtual void ValidateSelection();
    /// The origin names of the selected indexes.
    std::vector<std::string> GetSelectedColumnNameList() const;

protected:
    /// Makes the source's reader; derived classes call it once they are fully built.
    void InitDataReader() { FDataReader = CreateDataReader(); }

private:
    void AnalyzeStruct();

    std::unique_ptr<TDataReader> FDataReader;
    std::unique_ptr<TTableStruct> FTableStruct;
    /// The selected indexes as text, borrowed by the column wrapper.
    std::vector<std::string> FColumnIndexTexts;
    std::unique_ptr<TPartColumnDataReaderAdapter> FColumnAdapter;
};

} // namespace kestrin
