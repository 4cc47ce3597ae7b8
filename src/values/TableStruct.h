#pragma once
// The columns on one side of a conversion: names, field-type codes, database types, date formats,
// NULLIF texts, import mode and update key; the source side infers its types from a sample.

#include "platform/Regional.h"
#include "values/DateFormatParser.h"
#include "values/FieldType.h"
#include "values/TableInfo.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

/// The column format standing for detection from the sample before writing starts.
inline constexpr std::string_view AutoDetectColumnFormat = "auto detect";

/// Position of `name` in `names`, letter case ignored; -1 when absent.
int IndexOfName(const std::vector<std::string>& names, std::string_view name);

/// A table structure. Name lists and name=value lists are looked up without regard to letter
/// case; FieldTypes compares names exactly.
///
/// The sample (TSampleRows) holds all source columns in source order; the field at position i of
/// FieldNames is judged by column i of the sample.
class TTableStruct {
public:
    /// A structure with a plain TDateFormatParser, no database type and ImportMode "Replace".
    TTableStruct();
    virtual ~TTableStruct();
    TTableStruct(const TTableStruct&) = delete;
    TTableStruct& operator=(const TTableStruct&) = delete;

    /// Column name -> database date format, "auto detect" or free text.
    TNameValueList DateFormats;
    /// Column name -> NULLIF text.
    TNameValueList NullIfs;
    /// Columns found numeric by ReadSourceSampleForToFile.
    std::vector<std::string> NumberColumns;
    /// Every column of the destination table, in table order.
    std::vector<std::string> AllFieldNames;
    /// Column name -> database type name.
    TNameValueList FieldDBTypes;
    std::map<std::string, TFieldType> FieldTypes;
    /// The columns that take part, in value order.
    std::vector<std::string> FieldNames;
    std::string SchemaName;
    std::string TableName;
    /// "Append", "Replace", "Update" or "Upsert".
    std::string ImportMode = "Replace";
    /// Key column for Update and Upsert.
    std::string UpdateKey;

    const std::string& DBType() const { return FDBType; }
    /// The date parser of the database type (owned by the structure).
    TDateFormatParser& DateParser() const { return *FDateParser; }

    /// Empties every list and map; SchemaName, TableName, UpdateKey empty; ImportMode "Replace".
    /// The database type and its date parser stay.
    void Clear();
    /// When `type` differs from DBType: stores it and replaces the date parser by the one the class
    /// registry builds for the type (a plain TDateFormatParser for an empty type).
    void SetDBType(const std::string& type);
    void SetFieldNames(const std::vector<std::string>& names) { FieldNames = names; }
    /// Name=type-name pairs for FieldNames, such as id=ftInteger (ftUnknown for a name without type).
    TNameValueList FieldTypeNames() const;
    /// The field's type is ftDate, ftTime, ftDateTime, ftTimeStamp or ftTimeStampOffset.
    bool IsDateField(const std::string& name) const;

    /// FieldTypes from the sample: ftMemo for long texts, ftDateTime (ftTimeStamp for formats with
    /// fractions) for dates, ftInteger, ftFloat, else ftString. Every field is ftString for an
    /// empty sample. Throws ETableStructError for a field position beyond the sample's columns.
    void ReadSourceSampleForFieldTypes(const TSampleRows& rows);
    /// DateFormats (database formats of the date columns) and NumberColumns from the sample, for
    /// statement text written to a file. Does nothing for an empty sample.
    void ReadSourceSampleForToFile(const TSampleRows& rows);
    /// Some date format is "auto detect".
    bool NeedsSample() const;
    /// Replaces every "auto detect" date format by the database format of the column's last usable
    /// sample value (the default database format when there is none). Formats of names that are
    /// not in FieldNames stay as they are. Does nothing without date formats or records.
    void ReadSourceSample(const TSampleRows& rows);

    /// The regional settings read when the structure was made.
    const TRegionalSettings& Regional() const { return FRegional; }

private:
    /// The format name of column `column` when it counts as a date column, else empty.
    std::string SampleDateFormat(const TSampleRows& rows, std::size_t column);
    /// Throws when `index` is beyond the last column of the sample.
    static void CheckFieldIndex(std::string_view operation, const std::string& name, std::size_t index,
                                const TSampleRows& rows);

    TRegionalSettings FRegional;
    std::string FDBType;
    std::unique_ptr<TDateFormatParser> FDateParser;
};

/// A field position beyond the sample's columns.
class ETableStructError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kestrin
