/*
 * Builds and runs a create-table command from the factory's dictionary, database type and SQL
 * executor, then copies its SQL, and the name of the table it created, into the public fields.
 */
#include "ui/pages/NewTableCreator.h"

#include "ddl/TableCreateHelper.h"
#include "ddl/TableCreator.h"
#include "pgaccess/DBObjectFactory.h"
#include "ui/pages/CreateTableCommand.h"

#include <memory>

namespace kestrin {

bool TNewTableCreator::Execute() {
    TCreateTableCommand command(FParent);
    TTableCreateHelper helper;
    command.SetDictionary(FFactory.GetDBDictionary());
    command.SetCreateHelper(&helper);
    command.SetCurrentSchema(Schema);
    // The helper and the creator are both local, so neither outlives this call even though the
    // command holds raw pointers to them.
    std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(FFactory.GetDBType());
    creator->SetSqlExecutor(FFactory.GetSqlExecutor());
    command.SetTableCreator(creator.get());
    const bool created = command.Execute();
    Sql = command.GetSql();
    // A failed or cancelled run clears CreatedTable, so it never keeps a name from an earlier run.
    CreatedTable = created ? command.CreatedTable() : std::string();
    return created;
}

} // namespace kestrin
