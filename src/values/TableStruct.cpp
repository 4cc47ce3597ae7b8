/*
 * Fills a table structure's field types, date formats and number columns from a sample of source
 * rows, judging field i by sample column i. Each sample reader checks the field's position with
 * CheckFieldIndex before testing the column. Date detection goes through the owned date parser,
 * which SetDBType swaps for the database type's own parser. Clear resets the lists but keeps that
 * parser and the regional settings it was built with.
 */
#include "values/TableStruct.h"

#include "pgaccess/DBConvertObjectFactory.h"
#include "platform/TextConv.h"
#include "values/SampleColumnTests.h"

namespace kestrin {

// A linear scan returning the first match, so of two names differing only in letter case the
// earlier one wins.
int IndexOfName(const std::vector<std::string>& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (SameTextAscii(names[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// FRegional is declared before FDateParser, so it is already initialized when the parser is built
// from it.
TTableStruct::TTableStruct()
    : FRegional(TRegionalSettings::FromEnvironment()),
      FDateParser(std::make_unique<TDateFormatParser>(FRegional)) {}

TTableStruct::~TTableStruct() = default;

void TTableStruct::Clear() {
    DateFormats.Clear();
    NullIfs.Clear();
    NumberColumns.clear();
    AllFieldNames.clear();
    FieldDBTypes.Clear();
    FieldTypes.clear();
    FieldNames.clear();
    SchemaName.clear();
    TableName.clear();
    UpdateKey.clear();
    ImportMode = "Replace";
}

void TTableStruct::SetDBType(const std::string& type) {
    if (type == FDBType) {
        return;
    }
    // Build the new parser first: an unknown type leaves the structure as it was.
    auto parser = type.empty() ? std::make_unique<TDateFormatParser>(FRegional)
                               : TDBConvertObjectFactory::CreateDateFormatParser(type);
    FDateParser = std::move(parser);
    FDBType = type;
}

TNameValueList TTableStruct::FieldTypeNames() const {
    TNameValueList result;
    for (const auto& name : FieldNames) {
        const auto found = FieldTypes.find(name);
        const TFieldType type = found != FieldTypes.end() ? found->second : TFieldType::ftUnknown;
        // FieldTypes compares names exactly but the result list does not, so names differing only
        // in letter case end up as one pair holding the later type.
        result.SetValue(name, std::string(FieldTypeName(type)));
    }
    return result;
}

bool TTableStruct::IsDateField(const std::string& name) const {
    const auto found = FieldTypes.find(name);
    if (found == FieldTypes.end()) {
        return false;
    }
    switch (found->second) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
    case TFieldType::ftTimeStampOffset:
        return true;
    default:
        return false;
    }
}

void TTableStruct::CheckFieldIndex(std::string_view operation, const std::string& name, std::size_t index,
                                   const TSampleRows& rows) {
    const std::size_t count = rows.front().size();
    // The sample's first record sets the column count: with 3 columns, index 2 passes and index 3
    // throws. Callers return for an empty sample first, since front() needs a record.
    if (index + 1 > count) {
        throw ETableStructError("TTableStruct." + std::string(operation) + ", FieldName: " + name +
                                " FieldIndex: " + std::to_string(index) + " > " +
                                " Source Column Count: " + std::to_string(count) + " - 1");
    }
}

std::string TTableStruct::SampleDateFormat(const TSampleRows& rows, std::size_t column) {
    const std::string format = FDateParser->ColumnFormat(rows, column);
    const std::string lower = AsciiLower(format);
    // Spreadsheet serial numbers and six-digit year-month or year-month-day numbers are taken for
    // numbers, not dates.
    if (lower == "cannot detect" || lower.find("excel") != std::string::npos ||
        SameTextAscii(format, "yyyymm") || SameTextAscii(format, "yymmdd")) {
        return {};
    }
    return format;
}

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows& rows) {
    // Every field starts as ftString and keeps it when no test below claims the column; an empty
    // sample therefore yields all ftString.
    FieldTypes.clear();
    for (const auto& name : FieldNames) {
        FieldTypes[name] = TFieldType::ftString;
    }
    if (rows.empty()) {
        return;
    }
    for (std::size_t i = 0; i < FieldNames.size(); ++i) {
        const std::string& name = FieldNames[i];
        CheckFieldIndex("ReadSourceSampleForFieldTypes", name, i, rows);
        // The tests run in order and the first match wins: long texts before dates, and integers
        // before floats, because an integer text also passes the float test.
        if (IsLongColumn(rows, i)) {
            FieldTypes[name] = TFieldType::ftMemo;
            continue;
        }
        if (const std::string format = SampleDateFormat(rows, i); !format.empty()) {
            const std::string dbFormat = FDateParser->ToDBFormat(format);
            FieldTypes[name] =
                dbFormat.find("ff") != std::string::npos ? TFieldType::ftTimeStamp : TFieldType::ftDateTime;
            continue;
        }
        if (IsIntegerColumn(rows, i)) {
            FieldTypes[name] = TFieldType::ftInteger;
        } else if (IsFloatColumn(rows, i, FRegional.DecimalSeparator)) {
            FieldTypes[name] = TFieldType::ftFloat;
        }
    }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows) {
    // An empty sample leaves the DateFormats and NumberColumns of an earlier call untouched,
    // unlike ReadSourceSampleForFieldTypes, which resets its types first.
    if (rows.empty()) {
        return;
    }
    DateFormats.Clear();
    NumberColumns.clear();
    for (std::size_t i = 0; i < FieldNames.size(); ++i) {
        const std::string& name = FieldNames[i];
        CheckFieldIndex("ReadSourceSampleForToFile", name, i, rows);
        if (const std::string format = SampleDateFormat(rows, i); !format.empty()) {
            DateFormats.SetValue(name, FDateParser->ToDBFormat(format));
        } else if (IsNumericColumn(rows, i)) {
            NumberColumns.push_back(name);
        }
    }
}

bool TTableStruct::NeedsSample() const {
    for (const auto& [name, format] : DateFormats) {
        if (SameTextAscii(format, AutoDetectColumnFormat)) {
            return true;
        }
    }
    return false;
}

void TTableStruct::ReadSourceSample(const TSampleRows& rows) {
    if (DateFormats.Empty() || rows.empty()) {
        return;
    }
    // The structured binding refers into the list's stored pairs, so assigning to format rewrites
    // the stored value in place.
    for (auto& [name, format] : DateFormats.Pairs()) {
        if (!SameTextAscii(format, AutoDetectColumnFormat)) {
            continue;
        }
        const int index = IndexOfName(FieldNames, name);
        if (index < 0) {
            continue;
        }
        CheckFieldIndex("ReadSourceSample", name, static_cast<std::size_t>(index), rows);
        format = FDateParser->ColumnDBFormat(rows, static_cast<std::size_t>(index));
    }
}

} // namespace kestrin
