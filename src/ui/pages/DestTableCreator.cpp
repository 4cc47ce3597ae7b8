/*
 * Wires a create-table command, a column helper and a database-specific table creator to one
 * destination factory, then runs the command with columns inferred from the source sample. The
 * constructor gives the command the factory's dictionary, the helper and the creator, and gives
 * the creator the factory's SQL executor. Execute fills the helper with the schema, a proposed
 * name and the typed columns before the command runs. The created schema, table and SQL are then
 * read back from the command.
 */
#include "ui/pages/DestTableCreator.h"

#include "ddl/TableCreateHelper.h"
#include "ddl/TableCreator.h"
#include "pgaccess/DBObjectFactory.h"
#include "session/SourceOptions.h"
#include "ui/pages/CreateTableCommand.h"
#include "values/TableStruct.h"

namespace kestrin {

// FTableCreator is built from FDBType, which is declared first and so already holds the factory's
// type when this initialiser runs.
TDestTableCreator::TDestTableCreator(TDBObjectFactory& destFactory, QWidget* parent)
    : FDBType(destFactory.GetDBType()), FCommand(std::make_unique<TCreateTableCommand>(parent)),
      FCreateHelper(std::make_unique<TTableCreateHelper>()),
      FTableCreator(TDBObjectFactory::CreateTableCreator(FDBType)) {
    FCommand->SetDictionary(destFactory.GetDBDictionary());
    FCommand->SetCreateHelper(FCreateHelper.get());
    FTableCreator->SetSqlExecutor(destFactory.GetSqlExecutor());
    FCommand->SetTableCreator(FTableCreator.get());
}

TDestTableCreator::~TDestTableCreator() = default;

std::string TDestTableCreator::ProposedTableName(const std::string& sourceName) {
    std::string name = sourceName;
    const std::size_t query = name.find_first_of("?#");
    if (name.find("://") != std::string::npos && query != std::string::npos) {
        name.erase(query);
    }
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    const std::size_t dot = name.rfind('.');
    // The dot > 0 test keeps a name such as ".env" whole.
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

bool TDestTableCreator::Execute() {
    FCreateHelper->Schema = Schema;
    // Cleared so that without a source no name is left over from an earlier run.
    FCreateHelper->TableName.clear();
    TNameValueList fieldTypes;
    if (FSourceOptions != nullptr) {
        FCreateHelper->TableName = ProposedTableName(FSourceOptions->GetSourceName());
        // Every column of the source, typed from the sample, whatever the mapping selects.
        FSourceOptions->Refresh();
        TTableStruct structure;
        structure.SetFieldNames(FSourceOptions->OriginColumnNames);
        structure.ReadSourceSampleForFieldTypes(FSourceOptions->SampleRows);
        fieldTypes = structure.FieldTypeNames();
    }
    // Without a source, fieldTypes stays empty and the helper gets no columns.
    FCreateHelper->SetColumns(fieldTypes, FDBType);
    FCommand->SetCurrentSchema(Schema);
    return FCommand->Execute();
}

const std::string& TDestTableCreator::GetSql() const {
    return FCommand->GetSql();
}

const std::string& TDestTableCreator::CreatedSchema() const {
    return FCommand->CreatedSchema();
}

const std::string& TDestTableCreator::CreatedTable() const {
    return FCommand->CreatedTable();
}

} // namespace kestrin
