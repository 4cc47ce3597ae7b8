#pragma once
// The database conversion application: the source and destination database types and their
// object factories, and the command-line job.

#include "app/ConvertApp.h"

#include <string>
#include <string_view>

namespace kestrin {

/// Database type name of an application code: "My" Mysql, "Ora" Oracle, "PG" Postgres,
/// "Sql" MsSql, "Mdb" Access; any other code unchanged.
std::string DBTypeNameFromCode(std::string_view code);

class TDBConvertApp : public TConvertApp {
public:
    ~TDBConvertApp() override;

    /// The application object as a TDBConvertApp; throws "TDBConvertApp not create." when there is none.
    static TDBConvertApp& DBConvertApp();

    std::string SourceDBType;
    std::string DestDBType;
    std::unique_ptr<TDBObjectFactory> SourceDBObjectFactory;
    /// Owned, unless it is the source factory (SameSourceAndDestDB).
    TDBObjectFactory* DestDBObjectFactory = nullptr;
    std::unique_ptr<TDBConvertObjectFactory> SourceConvertObjectFactory;
    std::unique_ptr<TDBConvertObjectFactory> DestConvertObjectFactory;

    bool RunCmdLine() override;
    void GetSystemInfo(std::string& text) override;
    /// "DB Type: " + type + CR LF + "Version: " + server version, or empty when not connected.
    void GetSourceDBInfo(std::string& text) const;
    void GetDestDBInfo(std::string& text) const;

    void CreateDBObjectFactories() override;
    void FreeDBObjectFactories() override;
    TLogonOption* GetSourceLogonOption() const override;
    TLogonOption* GetDestLogonOption() const override;

    virtual void InitSourceDBType();
    virtual void InitDestDBType();
    virtual bool SameSourceAndDestDB() const { return false; }

protected:
    TDBConvertApp();
    /// The application's fixed source and destination codes.
    virtual std::string SourceDBCode() const = 0;
    virtual std::string DestDBCode() const = 0;

private:
    std::unique_ptr<TDBObjectFactory> FOwnedDestDBObjectFactory;
};

} // namespace kestrin
