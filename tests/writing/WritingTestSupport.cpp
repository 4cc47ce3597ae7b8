/*
 * Drives a TDataWriter over rows of string values and builds by hand the table structure and
 * database that a writing test needs. WriteRows and WriteRowsKeepingErrors call BeforeWork once,
 * then NewRecord, SetValue for each column index and Write for each row; only WriteRows ends with
 * AfterWork. MakeStruct and TTestDatabase both register the Postgres database and convert classes
 * before use. TTestDatabase owns a connection and a schema named from the running test and process
 * id, which Table and Rows then use.
 */
#include "writing/WritingTestSupport.h"

#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PostgresConvertClassInit.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "support/TestSupport.h"
#include "writing/DataWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace kestrin::test {

void WriteRows(TDataWriter& writer, const std::vector<std::vector<std::string>>& rows) {
    writer.BeforeWork();
    for (const auto& row : rows) {
        writer.NewRecord();
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Values are set by position in the row, so the first value goes to column 0 and a
            // short row sets only its leading columns.
            writer.SetValue(static_cast<int>(i), row[i]);
        }
        writer.Write();
    }
    writer.AfterWork();
}

std::vector<std::string> WriteRowsKeepingErrors(TDataWriter& writer,
                                                const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> errors;
    writer.BeforeWork();
    for (const auto& row : rows) {
        // The try also covers NewRecord, so a failure anywhere in one record is caught and the
        // loop goes on with the next record; an exception from BeforeWork is not caught.
        try {
            writer.NewRecord();
            for (std::size_t i = 0; i < row.size(); ++i) {
                writer.SetValue(static_cast<int>(i), row[i]);
            }
            writer.Write();
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    }
    return errors;
}

std::unique_ptr<TDBTableStruct> MakeStruct(const std::string& schema, const std::string& table,
                                           const std::vector<TTestColumn>& columns,
                                           const std::string& importMode) {
    // Registered here as well as in TTestDatabase, so this function does not depend on one having
    // been constructed.
    RegisterPostgresDBClasses();
    RegisterPostgresConvertClasses();
    auto result = std::make_unique<TDBTableStruct>();
    result->SetDBType("Postgres");
    result->SchemaName = schema;
    result->TableName = table;
    result->ImportMode = importMode;
    for (const TTestColumn& column : columns) {
        // Each column goes into both FieldNames and AllFieldNames in the given order; a date
        // format is stored only when one is given.
        result->FieldNames.push_back(column.Name);
        result->AllFieldNames.push_back(column.Name);
        result->FieldDBTypes.SetValue(column.Name, column.DBType);
        result->FieldTypes[column.Name] = column.Type;
        if (!column.DateFormat.empty()) {
            result->DateFormats.SetValue(column.Name, column.DateFormat);
        }
    }
    return result;
}

TTestDatabase::TTestDatabase() {
    RegisterPostgresDBClasses();
    RegisterPostgresConvertClasses();
    FConnection = ConnectTestDatabase();
    // Must be constructed while a test is running, since the schema name comes from the current
    // test's info.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Example: test Appends in process 4242 gives schema w_Appends_4242, so parallel runs of the
    // same test do not share a schema.
    FSchema = std::string("w_") + info->name() + "_" + std::to_string(getpid());
    // Dropped first so that a schema of the same name left by an earlier run does not make CREATE
    // SCHEMA fail.
    Pg().Exec("DROP SCHEMA IF EXISTS " + Pg().QuoteIdentifier(FSchema) + " CASCADE");
    Pg().Exec("CREATE SCHEMA " + Pg().QuoteIdentifier(FSchema));
}

TTestDatabase::~TTestDatabase() {
    // Errors are swallowed so that the destructor never throws, and the drop is skipped when the
    // connection is gone.
    try {
        if (FConnection && FConnection->Connected()) {
            Pg().Exec("DROP SCHEMA IF EXISTS " + Pg().QuoteIdentifier(FSchema) + " CASCADE");
        }
    } catch (...) {
    }
}

std::vector<std::string> TTestDatabase::Rows(const std::string& sql) {
    const TPgResult result = Pg().Exec(sql);
    std::vector<std::string> rows;
    for (int r = 0; r < result.RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < result.ColumnCount(); ++c) {
            // Example: a row (1, NULL, 'x') becomes "1|<null>|x".
            row += (c > 0 ? "|" : "") + (result.IsNull(r, c) ? std::string("<null>") : result.Value(r, c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace kestrin::test
