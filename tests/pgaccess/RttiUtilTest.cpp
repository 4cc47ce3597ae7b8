/*
 * Tests creation of objects from registered "Unit.Class" names: unknown names and failed casts
 * raise fixed messages, and unknown names are also logged. They also check that TDBObjectFactory
 * and the DBUtil helpers turn database type text into types, provider names and qualified class
 * names. The fixture registers the Postgres classes before each test, so a factory can build its
 * helper, provider, logon option, dictionary and executor. Plain tests cover the fetch-size
 * fallback and the layout of connection names.
 */
#include "pgaccess/RttiUtil.h"

#include "app/Log.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBConvertObjectFactory.h"
#include "pgaccess/DBDictionary.h"
#include "pgaccess/DBLogon.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/DBUtil.h"
#include "pgaccess/LogonOption.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "pgaccess/PostgresDBDictionary.h"
#include "pgaccess/PostgresDBHelper.h"
#include "pgaccess/UniProvider.h"
#include "pgaccess/UniSqlExecutor.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

// Two unrelated TObject descendants, so a cast test has a real class that differs from the one
// asked for.
class TPlainThing : public TObject {};
class TOtherThing : public TObject {};
// Inherits the owner-taking constructor, so CreateComponentAs can build it with an owner that the
// test then reads back.
class TOwnedThing : public TComponent {
public:
    using TComponent::TComponent;
};

// Runs the action and returns the message of the std::exception it throws, or "(no error)" when it
// returns normally, so one EXPECT_EQ can compare the expected error text.
template <class F> std::string ErrorOf(F&& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

class RttiUtilTest : public ::testing::Test {
protected:
    // Runs before every test, so the registration must stay harmless when called again.
    void SetUp() override { RegisterPostgresDBClasses(); }
};

TEST_F(RttiUtilTest, UnknownNameIsLoggedAndRaised) {
    TMemoryLogAppender log;
    // The memory appender is attached to the global log only while scoped lives, so the log check
    // below sees only this test's output.
    const TScopedAppender scoped(Global(), log);
    EXPECT_EQ(ErrorOf([] { TRttiUtil::CreateInstance("UNope.TNope"); }),
              "Can not find class type: UNope.TNope");
    // Besides throwing, the failed lookup writes the same text to the log with an "[error]" tag
    // and a tab before it.
    EXPECT_NE(log.GetText().find("[error]\tCan not find class type: UNope.TNope"), std::string::npos);
    EXPECT_EQ(ErrorOf([] { TRttiUtil::CreateComponent("UNope.TNope", nullptr); }),
              "Can not find class type: UNope.TNope");
}

TEST_F(RttiUtilTest, CastErrorsNameDeclaredExpectedAndRealClass) {
    // Registered under names only these tests use, and unregistered at the end so later tests
    // cannot build them.
    TRttiUtil::RegisterClass<TPlainThing>("UTest.TPlainThing");
    TRttiUtil::RegisterClass<TOwnedThing>("UTest.TOwnedThing");

    // The message names the type that was built (TObject), the type asked for and the class that
    // was actually created.
    EXPECT_EQ(ErrorOf([] { TRttiUtil::CreateAs<TOtherThing>("UTest.TPlainThing"); }),
              "Cast Error: TObject to TOtherThing, Real type: TPlainThing");
    EXPECT_EQ(ErrorOf([] { TRttiUtil::CreateComponentAs<TUniProvider>("UTest.TOwnedThing", nullptr); }),
              "Cast Error: TComponent to TUniProvider, Real type: TOwnedThing");
    // A class that is not a component cannot be built as one.
    EXPECT_EQ(ErrorOf([] { TRttiUtil::CreateComponent("UTest.TPlainThing", nullptr); }),
              "Cast Error: TObject to TComponent, Real type: TPlainThing");

    // A derived class passes, null passes as null.
    TOwnedThing owner;
    // A cast to the base TComponent succeeds for a derived class, and the owner passed in is kept.
    auto component = TRttiUtil::CreateComponentAs<TComponent>("UTest.TOwnedThing", &owner);
    EXPECT_EQ(component->Owner(), &owner);
    EXPECT_EQ(component->ClassName(), "TOwnedThing");
    // A null pointer casts to null instead of raising a cast error.
    EXPECT_EQ(TRttiUtil::AsType<TPlainThing>(static_cast<TObject*>(nullptr)), nullptr);

    TRttiUtil::UnregisterClass("UTest.TPlainThing");
    TRttiUtil::UnregisterClass("UTest.TOwnedThing");
    EXPECT_FALSE(TRttiUtil::IsRegistered("UTest.TPlainThing"));
}

TEST_F(RttiUtilTest, PostgresClassesAreBuiltByQualifiedName) {
    // The provider-style name "PostgreSQL" resolves to the Postgres helper class.
    auto helper = TDBObjectFactory::CreateDBHelper("PostgreSQL");
    EXPECT_EQ(helper->ClassName(), "TPostgresDBHelper");
    auto provider =
        TRttiUtil::CreateComponentAs<TUniProvider>("PostgreSQLUniProvider.TPostgreSQLUniProvider", nullptr);
    EXPECT_EQ(provider->GetProviderName(), "PostgreSQL");

    // A type without registered classes fails with the name that was looked for.
    EXPECT_EQ(ErrorOf([] { TDBObjectFactory::CreateTableCreator<TObject>("Oracle"); }),
              "Can not find class type: UOracleTableCreator.TOracleTableCreator");
    // With no Oracle classes registered, the error shows the name built from the type in the same
    // "U<Type><Kind>.T<Type><Kind>" pattern as GetQualifiedClassName.
    EXPECT_EQ(ErrorOf([] { TDBObjectFactory::CreateDBHelper("Oracle"); }),
              "Can not find class type: UOracleDBHelper.TOracleDBHelper");
}

TEST_F(RttiUtilTest, FactoryBuildsConnectionDictionaryAndExecutor) {
    // Construction builds all parts at once without connecting, so Connected is false and
    // ServerVersion is empty.
    TDBObjectFactory factory("Postgres");
    EXPECT_EQ(factory.GetDBType(), "Postgres");
    ASSERT_NE(factory.GetConnection(), nullptr);
    EXPECT_EQ(factory.GetConnection()->ProviderName, "PostgreSQL");
    EXPECT_FALSE(factory.GetConnection()->LoginPrompt);
    EXPECT_FALSE(factory.Connected());
    EXPECT_EQ(factory.ServerVersion(), "");
    ASSERT_NE(factory.GetDBLogon(), nullptr);
    // The factory's connection and the logon's connection are the same object.
    EXPECT_EQ(factory.GetConnection(), &factory.GetDBLogon()->GetConnection());
    ASSERT_NE(factory.LogonOption(), nullptr);
    EXPECT_EQ(factory.LogonOption()->ClassName(), "TPostgresDBLogonOption");
    ASSERT_NE(factory.GetDBDictionary(), nullptr);
    EXPECT_EQ(factory.GetDBDictionary()->ClassName(), "TPostgresDBDictionary");
    EXPECT_EQ(factory.GetDBDictionary()->Connection(), factory.GetConnection());
    auto* executor = dynamic_cast<TUniSqlExecutor*>(factory.GetSqlExecutor());
    ASSERT_NE(executor, nullptr);
    EXPECT_EQ(executor->Connection(), factory.GetConnection());

    // A convert factory built from a connection whose ProviderName is "PostgreSQL" reports the
    // type "Postgres".
    TDBConvertObjectFactory convert(factory.GetConnection());
    EXPECT_EQ(convert.GetDBType(), "Postgres");
}

TEST(DBUtilTest, TypeNames) {
    // Each text contains "postgres" in some letter case, and all of them map to Postgres.
    for (const char* text : {"PostgreSQL", "postgres", "Postgres", "My Postgres DB"}) {
        EXPECT_EQ(NormalizeDBType(text), "Postgres") << text;
    }
    EXPECT_EQ(NormalizeDBType("Oracle"), "Oracle");
    EXPECT_EQ(NormalizeDBType("Microsoft SQL Server"), "MsSql");
    // "my dbf files" maps to DBF, which shows that these names are matched inside longer text and
    // regardless of case.
    EXPECT_EQ(NormalizeDBType("my dbf files"), "DBF");
    // "postgres" is tested first.
    EXPECT_EQ(NormalizeDBType("postgres via mysql"), "Postgres");

    EXPECT_EQ(GetProviderName("Postgres"), "PostgreSQL");
    EXPECT_EQ(GetProviderName("MsSql"), "SQL Server");
    EXPECT_EQ(GetProviderName("Oracle"), "Oracle");
    // The abbreviation lookup depends on letter case: "PG" maps to Postgres, but "pg" is returned
    // unchanged.
    EXPECT_EQ(GetDBTypeByAbbr("PG"), "Postgres");
    EXPECT_EQ(GetDBTypeByAbbr("Mdb"), "Access");
    EXPECT_EQ(GetDBTypeByAbbr("pg"), "pg");
    // The type text is normalized first: "PostgreSQL" becomes Postgres, and with Writer that gives
    // "U" + PostgresWriter + "." + "T" + PostgresWriter.
    EXPECT_EQ(GetQualifiedClassName("PostgreSQL", "Writer"), "UPostgresWriter.TPostgresWriter");
    EXPECT_EQ(GetQualifiedClassName("Postgres", "DBHelper"), "UPostgresDBHelper.TPostgresDBHelper");
}

TEST(DBUtilTest, ReadFetchSizeFallsBackToFifty) {
    // Sizes from 1 to 65535 are kept; zero, negative sizes and sizes above 65535 fall back to 50,
    // so 70000 gives 50.
    EXPECT_EQ(TDBConvertObjectFactory::GetReadFetchSize(0), 50);
    EXPECT_EQ(TDBConvertObjectFactory::GetReadFetchSize(-3), 50);
    EXPECT_EQ(TDBConvertObjectFactory::GetReadFetchSize(70000), 50);
    EXPECT_EQ(TDBConvertObjectFactory::GetReadFetchSize(65535), 65535);
    EXPECT_EQ(TDBConvertObjectFactory::GetReadFetchSize(1), 1);
}

TEST(DBUtilTest, ConnectionName) {
    TDBConnection connection;
    // An empty connection gives an empty name.
    EXPECT_EQ(GetConnectionName(connection), "");
    connection.Username = "ann";
    connection.Server = "db.example";
    connection.Port = 5433;
    connection.Database = "sales";
    // The layout is user@server:port:database; an empty database drops the last part and port 0
    // drops the port.
    EXPECT_EQ(GetConnectionName(connection), "ann@db.example:5433:sales");
    connection.Database.clear();
    EXPECT_EQ(GetConnectionName(connection), "ann@db.example:5433");
    connection.Port = 0;
    EXPECT_EQ(GetConnectionName(connection), "ann@db.example");
}

} // namespace
} // namespace kestrin
