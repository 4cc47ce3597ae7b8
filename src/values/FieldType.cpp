/*
 * Maps each field-type code to its name and back through one name table indexed by the code's
 * number, so the table must list names in exactly the enum's order.
 */
#include "values/FieldType.h"

#include "platform/TextConv.h"

#include <array>

namespace kestrin {

namespace {

constexpr std::array<std::string_view, FieldTypeCount> kNames = {
    "ftUnknown",      "ftString",      "ftSmallint", "ftInteger",       "ftWord",
    "ftBoolean",      "ftFloat",       "ftCurrency", "ftBCD",           "ftDate",
    "ftTime",         "ftDateTime",    "ftBytes",    "ftVarBytes",      "ftAutoInc",
    "ftBlob",         "ftMemo",        "ftGraphic",  "ftFmtMemo",       "ftParadoxOle",
    "ftDBaseOle",     "ftTypedBinary", "ftCursor",   "ftFixedChar",     "ftWideString",
    "ftLargeint",     "ftADT",         "ftArray",    "ftReference",     "ftDataSet",
    "ftOraBlob",      "ftOraClob",     "ftVariant",  "ftInterface",     "ftIDispatch",
    "ftGuid",         "ftTimeStamp",   "ftFMTBcd",   "ftFixedWideChar", "ftWideMemo",
    "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint",      "ftByte",
    "ftExtended",     "ftConnection",  "ftParams",   "ftStream",        "ftTimeStampOffset",
    "ftObject",       "ftSingle",
};

// Ties the last code to the count; with the array's fixed size of FieldTypeCount, a name list
// longer than the enum fails to compile.
static_assert(static_cast<int>(TFieldType::ftSingle) == FieldTypeCount - 1);

} // namespace

// The code must be one of the 52 defined ones, since its number is used directly as the table
// index.
std::string_view FieldTypeName(TFieldType type) {
    return kNames[static_cast<std::size_t>(type)];
}

// A linear scan comparing ASCII letters without case, so "FTSTRING" gives ftString; a name
// matching no entry gives nothing.
std::optional<TFieldType> FieldTypeFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (SameTextAscii(kNames[i], name)) {
            return static_cast<TFieldType>(i);
        }
    }
    return std::nullopt;
}

} // namespace kestrin
