#pragma once
// The column map grid: one row per source column with its table field, date/number format and
// NULLIF text.

#include "ui/wizard/DataConvertView.h"

#include <functional>
#include <string>
#include <vector>

class QComboBox;

namespace kestrin {

class TFieldMapUIPackage;

class TFieldMapView : public TDataConvertView {
public:
    enum TCol { colInclude = 0, colFileColumn, colTableField, colFormat, colNullIf };

    explicit TFieldMapView(TFieldMapUIPackage& package);

    /// Raised when the user chooses a table field in a row.
    std::function<void(int row)> OnTableFieldChosen;

    /// Mapping is on without a map check box.
    bool MappingOn() const;
    void SetMappingOn(bool on);

    /// One ticked row per name, no table field, NULLIF "NULL".
    void SetRows(const std::vector<std::string>& fileColumns);
    /// The choices of "Table Field" (an empty choice first).
    void SetTableFields(const std::vector<std::string>& fields);
    /// The choices of "Date/Number Format"; an empty list hides the column.
    void SetFormatList(const std::vector<std::string>& formats);

    int RowCount() const;
    void ClearRow(int row);
    /// The table field equal to `name` regardless of case (none when absent), NULLIF "NULL";
    /// true when a field was found.
    bool MapRowToName(int row, const std::string& name);

    bool Included(int row) const;
    void SetIncluded(int row, bool included);
    std::string FileColumn(int row) const;
    std::string TableField(int row) const;
    void SetTableField(int row, const std::string& field);
    std::string Format(int row) const;
    void SetFormat(int row, const std::string& format);
    std::string NullIf(int row) const;
    void SetNullIf(int row, const std::string& nullIf);
    void SelectRow(int row);

    bool CheckInput() override;

private:
    QComboBox* FieldBox(int row) const;
    QComboBox* FormatBox(int row) const;
    void SetAllIncluded(bool included);

    TFieldMapUIPackage& FPackage;
    std::vector<std::string> FTableFields;
    std::vector<std::string> FFormats;
    /// Set while the grid is filled, so that no choice counts as the user's.
    bool FFilling = false;
};

} // namespace kestrin
