/*
 * Builds the conversion application's database object factories from its source and destination
 * codes and publishes them in AppGlobals. CreateDBObjectFactories registers the class sets and
 * maps the codes to type names. It then makes a source factory, a destination factory that is
 * either that same object or one owned apart, and a convert factory over each one's connection.
 * FreeDBObjectFactories clears the globals first and frees the objects in reverse order. The
 * factories are lent to the command-line processor and are read for logon options and server
 * versions.
 */
#include "app/DBConvertApp.h"

#include "app/DBConvertCmdLineProcessor.h"
#include "pgaccess/DBConvertObjectFactory.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PostgresConvertClassInit.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "session/SessionClassInit.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace kestrin {

std::string DBTypeNameFromCode(std::string_view code) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kNames = {{
        {"My", "Mysql"},
        {"Ora", "Oracle"},
        {"PG", "Postgres"},
        {"Sql", "MsSql"},
        {"Mdb", "Access"},
    }};
    // The match is exact and case-sensitive: "PG" gives "Postgres", while "pg" comes back
    // unchanged as "pg".
    for (const auto& [c, name] : kNames) {
        if (c == code) {
            return std::string(name);
        }
    }
    return std::string(code);
}

TDBConvertApp::TDBConvertApp() = default;

TDBConvertApp::~TDBConvertApp() {
    FreeDBObjectFactories();
}

TDBConvertApp& TDBConvertApp::DBConvertApp() {
    // RawInstance may hold no application or another TApp subclass; dynamic_cast gives null in
    // both cases, and that raises.
    auto* app = dynamic_cast<TDBConvertApp*>(RawInstance());
    if (!app) {
        throw std::runtime_error("TDBConvertApp not create.");
    }
    return *app;
}

void TDBConvertApp::InitSourceDBType() {
    SourceDBType = DBTypeNameFromCode(SourceDBCode());
}

void TDBConvertApp::InitDestDBType() {
    DestDBType = DBTypeNameFromCode(DestDBCode());
}

void TDBConvertApp::CreateDBObjectFactories() {
    RegisterPostgresDBClasses();
    RegisterPostgresConvertClasses();
    RegisterSessionClasses();
    InitSourceDBType();
    InitDestDBType();
    // An empty type name leaves the factory null, and the convert factory below then gets a null
    // connection.
    if (!SourceDBType.empty()) {
        SourceDBObjectFactory = std::make_unique<TDBObjectFactory>(SourceDBType);
    }
    // When the two are shared, DestDBObjectFactory aliases the source factory and
    // FOwnedDestDBObjectFactory stays empty, so the object is freed only once.
    if (SameSourceAndDestDB()) {
        DestDBObjectFactory = SourceDBObjectFactory.get();
    } else if (!DestDBType.empty()) {
        FOwnedDestDBObjectFactory = std::make_unique<TDBObjectFactory>(DestDBType);
        DestDBObjectFactory = FOwnedDestDBObjectFactory.get();
    }
    SourceConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>(
        SourceDBObjectFactory ? SourceDBObjectFactory->GetConnection() : nullptr);
    DestConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>(
        DestDBObjectFactory ? DestDBObjectFactory->GetConnection() : nullptr);

    auto& globals = AppGlobals();
    globals.SourceDBObjectFactory = SourceDBObjectFactory.get();
    globals.DestDBObjectFactory = DestDBObjectFactory;
    globals.SourceConvertObjectFactory = SourceConvertObjectFactory.get();
    globals.DestConvertObjectFactory = DestConvertObjectFactory.get();
}

void TDBConvertApp::FreeDBObjectFactories() {
    auto& globals = AppGlobals();
    // The globals are cleared before the objects are freed, so the accessors never hand out a
    // pointer to a freed factory.
    globals.SourceConvertObjectFactory = globals.DestConvertObjectFactory = nullptr;
    globals.SourceDBObjectFactory = globals.DestDBObjectFactory = nullptr;
    SourceConvertObjectFactory.reset();
    DestConvertObjectFactory.reset();
    // The destination pointer may alias the source factory, so it is dropped and the owned
    // destination is reset before the source goes last.
    DestDBObjectFactory = nullptr;
    FOwnedDestDBObjectFactory.reset();
    SourceDBObjectFactory.reset();
}

TLogonOption* TDBConvertApp::GetSourceLogonOption() const {
    return SourceDBObjectFactory ? SourceDBObjectFactory->LogonOption() : nullptr;
}

TLogonOption* TDBConvertApp::GetDestLogonOption() const {
    return DestDBObjectFactory ? DestDBObjectFactory->LogonOption() : nullptr;
}

bool TDBConvertApp::RunCmdLine() {
    TDBConvertCmdLineProcessor processor(SourceDBObjectFactory.get(), DestDBObjectFactory,
                                         SourceConvertObjectFactory.get(), DestConvertObjectFactory.get(),
                                         SessionObjectFactory.get());
    return processor.Execute();
}

namespace {

void DBInfo(const std::string& dbType, const TDBObjectFactory* factory, std::string& text) {
    text.clear();
    if (factory && factory->Connected()) {
        // CR LF separates the type line from the version line.
        text = "DB Type: " + dbType + "\r\n" + "Version: " + factory->ServerVersion();
    }
}

} // namespace

void TDBConvertApp::GetSourceDBInfo(std::string& text) const {
    DBInfo(SourceDBType, SourceDBObjectFactory.get(), text);
}

void TDBConvertApp::GetDestDBInfo(std::string& text) const {
    DBInfo(DestDBType, DestDBObjectFactory, text);
}

void TDBConvertApp::GetSystemInfo(std::string& text) {
    TApp::GetSystemInfo(text);
    // A version line is added only for a connected factory; when the destination is the source
    // factory, both lines show the same version.
    if (SourceDBObjectFactory && SourceDBObjectFactory->Connected()) {
        text += "\r\nSource DB Version: " + SourceDBObjectFactory->ServerVersion();
    }
    if (DestDBObjectFactory && DestDBObjectFactory->Connected()) {
        text += "\r\nDest DB Version: " + DestDBObjectFactory->ServerVersion();
    }
}

} // namespace kestrin
