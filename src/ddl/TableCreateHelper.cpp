/*
 * Fills a table proposal's column types from a source's field types. SetColumns runs each field
 * type through the type map for the given database type, lets that type's helper adjust the whole
 * list, and logs the source list and the result at debug level.
 */
#include "ddl/TableCreateHelper.h"

#include "app/Log.h"
#include "pgaccess/DBHelper.h"
#include "pgaccess/DBObjectFactory.h"

namespace kestrin {
namespace {

/// The pairs as name=value lines, each ended by CR LF.
std::string ListText(const TNameValueList& list) {
    std::string text;
    for (const auto& [name, value] : list) {
        text += name + "=" + value + "\r\n";
    }
    return text;
}

} // namespace

void TTableCreateHelper::SetColumns(const TNameValueList& fieldTypes, const std::string& dbType) {
    FTypeMap.SetDBType(dbType);
    Global().Debug("Source DB Type: Query");
    Global().Debug(ListText(fieldTypes));
    ColumnTypes.Clear();
    for (const auto& [name, fieldType] : fieldTypes) {
        ColumnTypes.Pairs().emplace_back(name, FTypeMap.GetDBFieldType(fieldType));
    }
    // A new helper is made from the type name on every call.
    TDBObjectFactory::CreateDBHelper(dbType)->AdjustFieldTypes(ColumnTypes);
    Global().Debug("Dest DB Type: " + dbType);
    Global().Debug(ListText(ColumnTypes));
}

} // namespace kestrin
