#pragma once
// Factories that build the objects of one database type by qualified class name.

#include <string>

namespace kestrin {

class TLogonOption;

/// Builds the database-specific objects of one database type and owns its logon.
class TDBObjectFactory {
public:
    explicit TDBObjectFactory(std::string dbType) : FDBType(std::move(dbType)) {}
    virtual ~TDBObjectFactory() = default;
    TDBObjectFactory(const TDBObjectFactory&) = delete;
    TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

    const std::string& DBType() const { return FDBType; }
    /// The logon option of this factory's logon; none until a logon exists.
    virtual TLogonOption* LogonOption() const { return nullptr; }
    /// True while the logon's connection is open.
    virtual bool Connected() const { return false; }
    /// The server's version text; empty while not connected.
    virtual std::string ServerVersion() const { return {}; }

private:
    std::string FDBType;
};

/// Builds the conversion objects (writers, table creators) of one database type, bound to the
/// connection of a database object factory when there is one.
class TDBConvertObjectFactory {
public:
    explicit TDBConvertObjectFactory(TDBObjectFactory* dbFactory) : FDBFactory(dbFactory) {}
    virtual ~TDBConvertObjectFactory() = default;
    TDBConvertObjectFactory(const TDBConvertObjectFactory&) = delete;
    TDBConvertObjectFactory& operator=(const TDBConvertObjectFactory&) = delete;

    /// The database object factory whose connection this factory uses (borrowed), or null.
    TDBObjectFactory* DBFactory() const { return FDBFactory; }

private:
    TDBObjectFactory* FDBFactory;
};

} // namespace kestrin
