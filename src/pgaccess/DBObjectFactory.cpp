/*
 * Builds the objects of one database role in a fixed order: the logon first, then the dictionary
 * and the executor, which both take the logon's connection. The destructor frees them in reverse
 * order, so the dictionary and the executor are gone before the connection they point at.
 * Type-specific classes are looked up by a qualified name built from the database type.
 */
#include "pgaccess/DBObjectFactory.h"

#include "pgaccess/DBConnection.h"
#include "pgaccess/DBDictionary.h"
#include "pgaccess/DBHelper.h"
#include "pgaccess/DBLogon.h"
#include "pgaccess/DBLogonOption.h"
#include "pgaccess/UniSqlExecutor.h"

#include <stdexcept>

namespace kestrin {

TDBObjectFactory::TDBObjectFactory(std::string dbType) : FDBType(std::move(dbType)) {
    FDBLogon = CreateDBLogon(FDBType);
    // GetConnection reads FDBLogon, so the logon must be built above; a null connection here would
    // make CreateDBDictionary throw.
    FDBDictionary = CreateDBDictionary(GetConnection());
    FSqlExecutor = CreateSqlExecutor(GetConnection());
}

TDBObjectFactory::~TDBObjectFactory() {
    FSqlExecutor.reset();
    FDBDictionary.reset();
    FDBLogon.reset();
}

TSqlExecutor* TDBObjectFactory::GetSqlExecutor() const {
    return FSqlExecutor.get();
}

TDBConnection* TDBObjectFactory::GetConnection() const {
    return FDBLogon ? &FDBLogon->GetConnection() : nullptr;
}

TLogonOption* TDBObjectFactory::LogonOption() const {
    return FDBLogon ? &FDBLogon->GetOption() : nullptr;
}

bool TDBObjectFactory::Connected() const {
    return FDBLogon && FDBLogon->IsConnected();
}

std::string TDBObjectFactory::ServerVersion() const {
    return Connected() ? GetConnection()->Pg().ServerVersion() : std::string();
}

std::unique_ptr<TDBConnection> TDBObjectFactory::CreateConnection(const std::string& dbType) {
    auto connection = std::make_unique<TDBConnection>();
    connection->LoginPrompt = false;
    // The type is normalised first: "PostgreSQL" gives "Postgres", which then gives the provider
    // name "PostgreSQL".
    connection->ProviderName = GetProviderName(NormalizeDBType(dbType));
    return connection;
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateDBLogon(const std::string& dbType) {
    return std::make_unique<TDBLogon>(dbType);
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string& dbType) {
    return CreateByName<TDBHelper>(dbType, "DBHelper");
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDBDictionary(TDBConnection* connection) {
    if (!connection) {
        throw std::invalid_argument("Can not create a database dictionary without a connection.");
    }
    // The class is chosen by the connection's provider name, not the role's type; "PostgreSQL"
    // normalises to "Postgres", giving "UPostgresDBDictionary.TPostgresDBDictionary".
    auto dictionary = CreateByName<TDBDictionary>(connection->ProviderName, "DBDictionary");
    dictionary->SetConnection(connection);
    return dictionary;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TDBConnection* connection) {
    return std::make_unique<TUniSqlExecutor>(connection);
}

} // namespace kestrin
