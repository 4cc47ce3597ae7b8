#pragma once
// A destination database for the destination-option and record-loop tests: the test PostgreSQL
// behind the application's destination factories, a schema of the test's own, text sources
// written into a temporary folder, and a scoped per-record hook of the record loop.

#include "app/ConvertApp.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBConvertObjectFactory.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PostgresConvertClassInit.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "session/IterativeConverter.h"
#include "session/TableDestOptions.h"
#include "support/TestSupport.h"
#include "textsource/FileSourceOptions.h"

#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrin::test {

/// Resets the per-record hook whatever a test does with it.
struct TScopedHook {
    explicit TScopedHook(std::function<void()> hook) {
        TIterativeConverter::ProcessMessagesHook = std::move(hook);
    }
    ~TScopedHook() { TIterativeConverter::ProcessMessagesHook = nullptr; }
    TScopedHook(const TScopedHook&) = delete;
    TScopedHook& operator=(const TScopedHook&) = delete;
};

class TDestDatabaseTest : public TPrivateHomeTest {
protected:
    void SetUp() override {
        RegisterPostgresDBClasses();
        RegisterPostgresConvertClasses();
        Factory = std::make_unique<TDBObjectFactory>("Postgres");
        UsePgTestServer(*Factory->GetConnection());
        Factory->GetConnection()->Connect();
        ConvertFactory = std::make_unique<TDBConvertObjectFactory>(Factory->GetConnection());
        AppGlobals().DestDBObjectFactory = Factory.get();
        AppGlobals().DestConvertObjectFactory = ConvertFactory.get();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Schema = "sl_" + std::string(info->name()) + "_" + std::to_string(::getpid());
        Exec("DROP SCHEMA IF EXISTS " + Q(Schema) + " CASCADE");
        Exec("CREATE SCHEMA " + Q(Schema));
    }

    void TearDown() override {
        AppGlobals().DestDBObjectFactory = nullptr;
        AppGlobals().DestConvertObjectFactory = nullptr;
        if (Factory && Factory->Connected()) {
            Exec("DROP SCHEMA IF EXISTS " + Q(Schema) + " CASCADE");
        }
    }

    TPgConnection& Pg() { return Factory->GetConnection()->Pg(); }
    void Exec(const std::string& sql) { Pg().Exec(sql); }
    std::string Q(const std::string& name) { return Pg().QuoteIdentifier(name); }
    std::string Table(const std::string& name) { return Q(Schema) + "." + Q(name); }

    /// Every row of the query, the values of each row joined by "|" (NULL as "<null>").
    std::vector<std::string> Rows(const std::string& sql) {
        const TPgResult result = Pg().Exec(sql);
        std::vector<std::string> rows;
        for (int r = 0; r < result.RowCount(); ++r) {
            std::string row;
            for (int c = 0; c < result.ColumnCount(); ++c) {
                row +=
                    (c > 0 ? "|" : "") + (result.IsNull(r, c) ? std::string("<null>") : result.Value(r, c));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    long Count(const std::string& table) {
        return std::stol(Rows("SELECT count(*) FROM " + Table(table)).at(0));
    }

    /// A comma-separated source with a header row on the file `name` of the temporary folder.
    std::unique_ptr<TTxtSourceOptions> Source(const std::string& name) {
        auto source = std::make_unique<TTxtSourceOptions>();
        source->SetSourceFile(Dir.File(name));
        source->FileChoice().FileName = Dir.File(name);
        source->ParseOptions().Delimiter = U',';
        source->ParseOptions().Quote = U'"';
        source->ParseOptions().HasHeader = true;
        return source;
    }

    std::unique_ptr<TTableDestOptions> Dest(const std::string& table, const std::string& mode,
                                            const std::string& key = "") {
        auto dest = std::make_unique<TTableDestOptions>();
        dest->SchemaName() = Schema;
        dest->TableName() = table;
        dest->ImportMode() = mode;
        dest->UpdateKey() = key;
        return dest;
    }

    std::unique_ptr<TDBObjectFactory> Factory;
    std::unique_ptr<TDBConvertObjectFactory> ConvertFactory;
    std::string Schema;
    TTempDir Dir;
};

} // namespace kestrin::test
