/*
 * Reads a destination table's structure through the object factory. SetObjectFactory must come
 * first, because both reads need the factory and throw std::logic_error without it. FillStruct
 * asks the data dictionary for the column type names, then runs an empty select and takes column
 * names and field-type codes from its result columns. When the factory has a connection, both
 * steps run inside RunReconnecting.
 */
#include "values/DBTableStruct.h"

#include "app/Log.h"
#include "pgaccess/CommitTracker.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBDictionary.h"
#include "pgaccess/DBObjectFactory.h"
#include "values/PgFieldTypeMap.h"

#include <stdexcept>

namespace kestrin {

void TDBTableStruct::SetObjectFactory(TDBObjectFactory* factory) {
    FObjectFactory = factory;
    if (factory) {
        // A null factory is stored, but the database type stays as it was.
        SetDBType(factory->GetDBType());
    }
}

void TDBTableStruct::FillStruct() {
    if (!FObjectFactory) {
        throw std::logic_error("TDBTableStruct.FillStruct: no object factory");
    }
    Global().Info("TDBTableStruct.FillStruct, DBType: " + DBType());
    TDBDictionary& dictionary = *FObjectFactory->GetDBDictionary();
    const auto fill = [&] {
        FieldDBTypes = dictionary.GetDBFieldTypes(SchemaName, TableName);
        Global().Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + SchemaName + "." + TableName);
        // "where 1=0" keeps the select from fetching rows, so only the result's column description
        // is read.
        const std::string sql = dictionary.GetSelectAllSql(SchemaName, TableName) + " where 1=0";
        FetchFieldNamesAndTypes(sql);
        Global().Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + sql);
    };
    // A server that restarts while a run prepares costs the run a reconnection, not the run.
    if (TDBConnection* connection = FObjectFactory->GetConnection()) {
        RunReconnecting(*connection, fill);
    } else {
        fill();
    }
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& sql) {
    // All three lists are emptied first, so a second fill replaces rather than appends. FieldTypes
    // is keyed by name, so a repeated column name appears twice in the name lists but keeps only
    // the last column's type.
    AllFieldNames.clear();
    FieldNames.clear();
    FieldTypes.clear();
    TDBConnection* connection = FObjectFactory ? FObjectFactory->GetConnection() : nullptr;
    if (!connection) {
        throw std::logic_error("TDBTableStruct.FetchFieldNamesAndTypes: no connection");
    }
    const TPgResult result = connection->Pg().Exec(sql);
    for (int column = 0; column < result.ColumnCount(); ++column) {
        const std::string name = result.ColumnName(column);
        AllFieldNames.push_back(name);
        FieldNames.push_back(name);
        FieldTypes[name] = FieldTypeOfPgOid(result.ColumnType(column));
    }
}

} // namespace kestrin
