#include "pgaccess/DBObjectFactory.h"

#include "pgaccess/DBConnection.h"
#include "pgaccess/DBDictionary.h"
#include "pgaccess/DBHelper.h"
#include "pgaccess/UniSqlExecutor.h"

namespace kestrin {

TDBObjectFactory::TDBObjectFactory(std::string dbType) : FDBType(std::move(dbType)) {
    FConnection = CreateConnection(FDBType);
    FDBDictionary = CreateDBDictionary(FConnection.get());
    FSqlExecutor = CreateSqlExecutor(FConnection.get());
}

TDBObjectFactory::~TDBObjectFactory() {
    FSqlExecutor.reset();
    FDBDictionary.reset();
    FConnection.reset();
}

TSqlExecutor* TDBObjectFactory::GetSqlExecutor() const {
    return FSqlExecutor.get();
}

bool TDBObjectFactory::Connected() const {
    return FConnection && FConnection->Connected();
}

std::string TDBObjectFactory::ServerVersion() const {
    return Connected() ? FConnection->Pg().ServerVersion() : std::string();
}

std::unique_ptr<TDBConnection> TDBObjectFactory::CreateConnection(const std::string& dbType) {
    auto connection = std::make_unique<TDBConnection>();
    connection->LoginPrompt = false;
    connection->ProviderName = GetProviderName(NormalizeDBType(dbType));
    return connection;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string& dbType) {
    return CreateByName<TDBHelper>(dbType, "DBHelper");
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDBDictionary(TDBConnection* connection) {
    auto dictionary = CreateByName<TDBDictionary>(connection->ProviderName, "DBDictionary");
    dictionary->SetConnection(connection);
    return dictionary;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TDBConnection* connection) {
    return std::make_unique<TUniSqlExecutor>(connection);
}

} // namespace kestrin
