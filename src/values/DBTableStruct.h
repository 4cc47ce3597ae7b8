#pragma once
// The structure of a destination table, read from the database through the destination's object
// factory.

#include "values/TableStruct.h"

#include <string>

namespace kestrin {

class TDBObjectFactory;

/// A destination table's structure. FillStruct reads SchemaName.TableName: its columns in table
/// order, their database type names from the data dictionary, and their field-type codes from the
/// result columns' PostgreSQL types (values/PgFieldTypeMap.h).
class TDBTableStruct : public TTableStruct {
public:
    /// The destination's factory (borrowed), or null.
    TDBObjectFactory* ObjectFactory() const { return FObjectFactory; }
    /// Stores the factory, then takes its database type (and so its date parser).
    void SetObjectFactory(TDBObjectFactory* factory);

    /// Reads the destination table: FieldDBTypes, AllFieldNames, FieldNames and FieldTypes. Throws
    /// the database's error (EPgError) when the table is missing or the connection is down, and
    /// std::logic_error without a factory.
    void FillStruct();
    /// Runs `sql` (a select that returns no rows) and takes its result columns: names into
    /// AllFieldNames and FieldNames, types into FieldTypes.
    void FetchFieldNamesAndTypes(const std::string& sql);

private:
    TDBObjectFactory* FObjectFactory = nullptr;
};

} // namespace kestrin
