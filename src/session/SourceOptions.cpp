/*
 * Holds one source's column selection, stores it in an ini section and turns it into the reader a
 * conversion uses. Refresh fills OriginColumnNames and SampleRows from the derived class's reader.
 * PrepareConvert runs Refresh, ValidateSelection, a fallback to all columns, AnalyzeStruct and
 * ConfigDataReader in that order, so the table structure is rebuilt from SelectedColumnNames on
 * every run. GetDataReader matches the saved indexes to the source's current columns. Unless the
 * result is every column in source order, it wraps the shared reader in the column adapter, which
 * borrows FColumnIndexTexts. Indexes are 0-based in memory and 1-based in the file.
 */
#include "session/SourceOptions.h"

#include "app/MyIniFile.h"
#include "platform/IniFile.h"
#include "platform/TextConv.h"
#include "textsource/DataReader.h"
#include "textsource/PartColumnDataReader.h"
#include "values/TableStruct.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace kestrin {

namespace {

std::string Join(const std::vector<std::string>& items) {
    // An empty list gives "", which LoadFromFile treats as a missing entry.
    std::string result;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            result += '|';
        }
        result += items[i];
    }
    return result;
}

/// The names one per line, the whole trimmed, as the selection comparison sees them.
std::string LinesText(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += name + "\r\n";
    }
    // Trimming drops the final "\r\n", so equal lists give equal texts.
    return Trim(text);
}

int ParseColumnNumber(std::string_view text) {
    const std::string_view trimmed = TrimView(text);
    int value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // from_chars takes a leading '-' but not '+'. After trimming, " 7 " gives 7, while "", "3a"
    // and "+3" throw. The message shows the untrimmed text.
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) {
        throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
    }
    return value;
}

} // namespace

TSourceOptions::TSourceOptions()
    : FTableStruct(std::make_unique<TTableStruct>()),
      FColumnAdapter(std::make_unique<TPartColumnDataReaderAdapter>()) {}
TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    std::vector<std::string> numbers;
    for (int index : SelectedColumnIndexes) {
        // Written 1-based: indexes {0, 2} are stored as "1|3".
        numbers.push_back(std::to_string(index + 1));
    }
    TIniFile ini(fileName);
    ini.WriteString(section, "Columns", Join(numbers));
    ini.WriteString(section, "SelectedColumnNames", Join(SelectedColumnNames));
    ini.WriteBool(section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    MapColumns = ini.ReadBool(section, "MapColumns", false);
    const std::string columns = ini.ReadString(section, "Columns", "");
    if (!columns.empty()) {
        std::vector<std::string> numbers;
        SplitText(columns, "|", numbers);
        SelectedColumnIndexes.clear();
        for (const auto& number : numbers) {
            // "1|3" loads as {0, 2}; a stored "0" becomes -1, which ValidateSelection drops or
            // ResolveSelectedIndexes replaces by name.
            SelectedColumnIndexes.push_back(ParseColumnNumber(number) - 1);
        }
    }
    const std::string names = ini.ReadString(section, "SelectedColumnNames", "");
    if (!names.empty()) {
        SplitText(names, "|", SelectedColumnNames);
    }
}

bool TSourceOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TSourceOptions>(other);
    // The origin names and sample rows are read from the source and never saved, so only the saved
    // fields take part in the comparison.
    return MapColumns == o.MapColumns && SelectedColumnIndexes == o.SelectedColumnIndexes &&
           SelectedColumnNames == o.SelectedColumnNames;
}

void TSourceOptions::Describe(std::string& text) const {
    TDataConvertModel::Describe(text);
    text += "\r\nSource:" + GetSourceName();
}

int TSourceOptions::IndexOfOriginColumn(const std::string& name) const {
    for (std::size_t i = 0; i < OriginColumnNames.size(); ++i) {
        if (OriginColumnNames[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TSourceOptions::SelectAllColumns() {
    SelectedColumnIndexes.clear();
    for (int i = 0; i < OriginColumnCount(); ++i) {
        SelectedColumnIndexes.push_back(i);
    }
    SelectedColumnNames = OriginColumnNames;
}

bool TSourceOptions::IsAllColumnsSelected() const {
    // With names known, the comparison is by name. Otherwise only the counts are compared, so
    // indexes {2, 1, 0} of three columns also count as all selected.
    if (MatchColumnsByName() && !SelectedColumnNames.empty()) {
        return LinesText(SelectedColumnNames) == LinesText(OriginColumnNames);
    }
    return SelectedColumnCount() == OriginColumnCount();
}

void TSourceOptions::ValidateSelection() {
    for (int index : SelectedColumnIndexes) {
        // One index out of range drops the whole list, and PrepareConvert then selects every
        // column. A list that is already empty passes unchanged.
        if (index < 0 || index >= OriginColumnCount()) {
            SelectedColumnIndexes.clear();
            return;
        }
    }
}

std::vector<std::string> TSourceOptions::GetSelectedColumnNameList() const {
    std::vector<std::string> names;
    for (int index : SelectedColumnIndexes) {
        // at() throws std::out_of_range for an index outside the origin names, a -1 included.
        names.push_back(OriginColumnNames.at(static_cast<std::size_t>(index)));
    }
    return names;
}

void TSourceOptions::Refresh() {
    static constexpr int SampleCount = 10;
    OriginColumnNames.clear();
    SampleRows.clear();
    // Everything is cleared before the read, so a failing read leaves the source with no columns
    // and no samples.
    FTableStruct->Clear();
    PrepareDataReader();
    TDataReader& reader = *FDataReader;
    reader.OpenFirst(SampleCount);
    try {
        const int rows = reader.RowCount();
        const int columns = reader.ColumnCount();
        for (int i = 0; i < columns; ++i) {
            OriginColumnNames.push_back(reader.ColumnName(i));
        }
        // A source of 3 rows gives 3 samples; one of 50 gives 10.
        const int samples = std::min(rows, SampleCount);
        for (int row = 0; row < samples; ++row) {
            std::vector<std::string> fields;
            for (int i = 0; i < columns; ++i) {
                fields.emplace_back(reader.ColumnValue(i));
            }
            SampleRows.push_back(std::move(fields));
            // Next is called only between samples, so the reader is never moved past the last row
            // read.
            if (row + 1 < samples) {
                reader.Next();
            }
        }
    } catch (...) {
        // The reader is closed before the error passes on, so a failed read does not leave it
        // open.
        reader.Close();
        throw;
    }
    reader.Close();
}

void TSourceOptions::PrepareConvert() {
    BeforePrepareConvert();
    // Refresh comes before ValidateSelection because the range check uses the freshly read
    // OriginColumnCount.
    Refresh();
    ValidateSelection();
    if (SelectedColumnIndexes.empty()) {
        SelectAllColumns();
    }
    AnalyzeStruct();
    ConfigDataReader();
}

void TSourceOptions::AnalyzeStruct() {
    FTableStruct->Clear();
    FTableStruct->SetFieldNames(SelectedColumnNames);
}

std::vector<int> TSourceOptions::ResolveSelectedIndexes() const {
    // The saved indexes stand while they fit the source: in range and, where columns are known by
    // name, naming the columns that were selected. Equal names then keep their own columns.
    bool valid = true;
    for (int index : SelectedColumnIndexes) {
        valid = valid && index >= 0 && index < OriginColumnCount();
    }
    if (valid && MatchColumnsByName() && !SelectedColumnNames.empty()) {
        valid = SelectedColumnNames.size() == SelectedColumnIndexes.size();
        for (std::size_t k = 0; valid && k < SelectedColumnIndexes.size(); ++k) {
            valid = TrimView(OriginColumnNames[static_cast<std::size_t>(SelectedColumnIndexes[k])]) ==
                    TrimView(SelectedColumnNames[k]);
        }
    }
    // Without names there is nothing to search for, so the saved indexes are returned even when
    // they are out of range.
    if (valid || SelectedColumnNames.empty()) {
        return SelectedColumnIndexes;
    }
    // The file changed: each name finds its column again, the k-th selection of a name its k-th
    // occurrence; a name the source lacks gives -1.
    std::vector<int> indexes;
    for (std::size_t k = 0; k < SelectedColumnNames.size(); ++k) {
        const std::string& name = SelectedColumnNames[k];
        // Names {"id","x","x"} against origin {"x","id","x"} count 0, 0 and 1 earlier equal names,
        // resolving to {1, 0, 2}.
        const auto earlier = std::count(SelectedColumnNames.begin(),
                                        SelectedColumnNames.begin() + static_cast<std::ptrdiff_t>(k), name);
        int index = -1;
        for (std::ptrdiff_t seen = 0, i = 0; i < OriginColumnCount(); ++i) {
            // seen grows only on a matching name, because && skips the increment for the other
            // columns.
            if (OriginColumnNames[static_cast<std::size_t>(i)] == name && seen++ == earlier) {
                index = static_cast<int>(i);
                break;
            }
        }
        indexes.push_back(index);
    }
    return indexes;
}

TDataReader& TSourceOptions::GetDataReader() {
    // The resolved indexes are written back, so later calls and a later save use them.
    SelectedColumnIndexes = ResolveSelectedIndexes();
    // {0,1,2} of three columns returns the plain reader; {0,2,1} or {0,1} is wrapped.
    bool identity = SelectedColumnCount() == OriginColumnCount();
    for (int i = 0; identity && i < SelectedColumnCount(); ++i) {
        identity = SelectedColumnIndexes[static_cast<std::size_t>(i)] == i;
    }
    if (identity) {
        return *FDataReader;
    }
    // The texts are rebuilt on each call and kept in a member because the wrapper borrows them
    // while the wrapped reader is used.
    FColumnIndexTexts.clear();
    for (int index : SelectedColumnIndexes) {
        FColumnIndexTexts.push_back(std::to_string(index));
    }
    return FColumnAdapter->Wrap(*FDataReader, FColumnIndexTexts);
}

void TSourceOptions::ResetColumns() {
    SelectAllColumns();
    FTableStruct->Clear();
    FTableStruct->SetFieldNames(SelectedColumnNames);
    // Unlike AnalyzeStruct, this also passes the sample rows to the structure.
    FTableStruct->ReadSourceSampleForFieldTypes(SampleRows);
}

} // namespace kestrin
