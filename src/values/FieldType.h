#pragma once
// Field-type codes: the kinds of column shared by type inference, the statement builder, the
// writers and the type maps. The order (codes 0 to 51) is fixed: codes are stored and compared.

#include <optional>
#include <string_view>

namespace kestrin {

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle,
};

inline constexpr int FieldTypeCount = 52;

/// The code's name, such as "ftString".
std::string_view FieldTypeName(TFieldType type);

/// The code of a name, letter case ignored; nothing for an unknown name.
std::optional<TFieldType> FieldTypeFromName(std::string_view name);

} // namespace kestrin
