#pragma once
// Builds the objects of one database role: its logon connection, data dictionary and SQL
// executor, and, by qualified class name, the objects that vary by database type.

#include "pgaccess/DBUtil.h"
#include "pgaccess/RttiUtil.h"

#include <memory>
#include <string>

namespace kestrin {

class TDBConnection;
class TDBDictionary;
class TDBHelper;
class TDBLogon;
class TDBLogonForm;
class TDBLogonOption;
class TLogonOption;
class TSqlExecutor;
class TTableCreator;
class TUniSqlExecutor;

/// The objects of one database role, owned for the whole run.
class TDBObjectFactory {
public:
    /// Builds the logon (with its connection, tunnel and option), the dictionary for the logon's
    /// connection and the SQL executor for it.
    explicit TDBObjectFactory(std::string dbType);
    virtual ~TDBObjectFactory();
    TDBObjectFactory(const TDBObjectFactory&) = delete;
    TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

    virtual std::string GetDBType() const { return FDBType; }
    virtual TDBDictionary* GetDBDictionary() const { return FDBDictionary.get(); }
    virtual TDBLogon* GetDBLogon() const { return FDBLogon.get(); }
    virtual TSqlExecutor* GetSqlExecutor() const;
    /// The connection of this role's logon.
    TDBConnection* GetConnection() const;

    const std::string& DBType() const { return FDBType; }
    /// The logon option of this role's logon.
    TLogonOption* LogonOption() const;
    /// True while the connection is open.
    bool Connected() const;
    /// The server's version text; empty while not connected.
    std::string ServerVersion() const;

    /// A closed connection for the type, login prompt off, with the type's provider name.
    static std::unique_ptr<TDBConnection> CreateConnection(const std::string& dbType);
    static std::unique_ptr<TDBLogon> CreateDBLogon(const std::string& dbType);
    /// The SQL dialect of a database type or provider name.
    static std::unique_ptr<TDBHelper> CreateDBHelper(const std::string& dbType);
    /// The data dictionary for the connection's provider, attached to the connection; a null
    /// connection throws std::invalid_argument.
    static std::unique_ptr<TDBDictionary> CreateDBDictionary(TDBConnection* connection);
    static std::unique_ptr<TUniSqlExecutor> CreateSqlExecutor(TDBConnection* connection);

    /// The object of class GetQualifiedClassName(dbType, suffix), which must be a T.
    template <class T>
    static std::unique_ptr<T> CreateByName(const std::string& dbType, const std::string& suffix) {
        return TRttiUtil::CreateAs<T>(GetQualifiedClassName(dbType, suffix));
    }
    /// The same for a component, built without owner.
    template <class T>
    static std::unique_ptr<T> CreateComponentByName(const std::string& dbType, const std::string& suffix) {
        return TRttiUtil::CreateComponentAs<T>(GetQualifiedClassName(dbType, suffix), nullptr);
    }

    // The classes below live in other parts of the program; the caller includes their header.
    template <class T = TDBLogonForm> static std::unique_ptr<T> CreateLogonForm(const std::string& dbType) {
        return CreateComponentByName<T>(dbType, "LogonForm");
    }
    template <class T = TDBLogonOption>
    static std::unique_ptr<T> CreateDBLogonOption(const std::string& dbType) {
        return CreateByName<T>(dbType, "DBLogonOption");
    }
    template <class T = TTableCreator>
    static std::unique_ptr<T> CreateTableCreator(const std::string& dbType) {
        return CreateByName<T>(dbType, "TableCreator");
    }

private:
    std::string FDBType;
    std::unique_ptr<TDBLogon> FDBLogon;
    std::unique_ptr<TDBDictionary> FDBDictionary;
    std::unique_ptr<TUniSqlExecutor> FSqlExecutor;
};

} // namespace kestrin
