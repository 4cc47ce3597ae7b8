/*
 * Tests TPostgresWriter's choice of write route, Replace, Update, Upsert, its error handling and
 * time-zone behaviour, plus the SQL scripts of TSqlWriter, against a live test database. The
 * fixture registers the Postgres classes, connects, and creates a schema named after the test and
 * process, which TearDown drops. MakeTable both creates the table and fills the shared Struct;
 * NewWriter hands that Struct to a factory-made writer; Run pushes rows through it and gathers row
 * errors plus AfterWork's error. Rows then reads results back as "|"-joined text. Tests that
 * change the global TDBImportSettings::FastRoutes set it back to true afterwards.
 */
#include "app/Settings.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBConvertObjectFactory.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PostgresConvertClassInit.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "support/TestSupport.h"
#include "values/DBTableStruct.h"
#include "writing/DBWriteExecutor.h"
#include "writing/PostgresWriter.h"
#include "writing/SqlWriter.h"
#include "writing/WritingTestSupport.h"

#include <unistd.h>

namespace kestrin {
namespace {

// One column of a test table. An empty DateFormat leaves the column out of DateFormats.
struct TColumn {
    std::string Name;
    std::string DBType;
    TFieldType Type;
    std::string DateFormat;
};

/// A writer on the test database, in a schema of the test's own that is dropped afterwards.
class WriterDbTest : public ::testing::Test {
protected:
    // The classes are registered before connecting and before the factory is used.
    void SetUp() override {
        RegisterPostgresDBClasses();
        RegisterPostgresConvertClasses();
        Connection = test::ConnectTestDatabase();
        // The name contains a space and the test name, so it is always passed through Q. The
        // process id keeps schemas of concurrent runs apart.
        Schema = std::string("Writer ") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                 "_" + std::to_string(getpid());
        // Drops a leftover schema of the same name first, so CREATE SCHEMA does not fail.
        Pg().Exec("DROP SCHEMA IF EXISTS " + Q(Schema) + " CASCADE");
        Pg().Exec("CREATE SCHEMA " + Q(Schema));
        // The factory gets a raw pointer, so Connection must outlive every writer the factory
        // makes.
        Factory.SetConnection(Connection.get());
    }
    void TearDown() override {
        // The drop is skipped when there is no open connection, so a failed connect does not cause
        // a second error in TearDown.
        if (Connection && Connection->Connected()) {
            Pg().Exec("DROP SCHEMA IF EXISTS " + Q(Schema) + " CASCADE");
        }
    }
    TPgConnection& Pg() { return Connection->Pg(); }
    std::string Q(const std::string& name) { return Pg().QuoteIdentifier(name); }
    std::string Table(const std::string& name) { return Q(Schema) + "." + Q(name); }

    /// Creates the table and describes it for writing.
    void MakeTable(const std::string& name, const std::vector<TColumn>& columns, const std::string& mode,
                   const std::string& key = "", const std::string& extra = "") {
        // Struct only grows here, since FieldNames and AllFieldNames are appended to, so each test
        // calls MakeTable once.
        std::string sql = "CREATE TABLE " + Table(name) + " (";
        Struct.SetDBType("Postgres");
        Struct.SchemaName = Schema;
        Struct.TableName = name;
        Struct.ImportMode = mode;
        // An empty key marks no column as PRIMARY KEY.
        Struct.UpdateKey = key;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto& c = columns[i];
            // With kOrders and key "id" the first column becomes `"id" integer PRIMARY KEY`. Names
            // are quoted, so mixed case and spaces survive.
            sql += (i ? ", " : "") + Q(c.Name) + " " + c.DBType + (c.Name == key ? " PRIMARY KEY" : "");
            Struct.FieldNames.push_back(c.Name);
            Struct.AllFieldNames.push_back(c.Name);
            Struct.FieldTypes[c.Name] = c.Type;
            Struct.FieldDBTypes.SetValue(c.Name, c.DBType);
            // Only columns with a format get an entry in DateFormats.
            if (!c.DateFormat.empty()) {
                Struct.DateFormats.SetValue(c.Name, c.DateFormat);
            }
        }
        // `extra` goes inside the parentheses after the last column, so it must start with ", ",
        // as in ", UNIQUE (id)".
        Pg().Exec(sql + extra + ")");
    }

    std::unique_ptr<TPostgresWriter> NewWriter() {
        auto writer = Factory.CreateWriter<TPostgresWriter, TUniDBWriter>();
        writer->SetTableStruct(Struct);
        return writer;
    }

    /// Runs the records through the writer; returns the messages of the rows that failed.
    static std::vector<std::string> Run(TDataWriter& writer,
                                        const std::vector<std::vector<std::string>>& rows) {
        // The rows are written first, and AfterWork's error, if any, is appended last.
        std::vector<std::string> errors = test::WriteRowsKeepingErrors(writer, rows);
        try {
            writer.AfterWork();
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
        return errors;
    }

    /// The rows of a query, each as its values joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        // Null values print as "<null>" so they can be told apart from empty strings.
        const auto result = Pg().Exec(sql);
        std::vector<std::string> rows;
        for (int r = 0; r < result.RowCount(); ++r) {
            std::string row;
            for (int c = 0; c < result.ColumnCount(); ++c) {
                row += (c ? "|" : "") + (result.IsNull(r, c) ? std::string("<null>") : result.Value(r, c));
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Owns the database connection for the whole test; Factory and every writer use it.
    std::unique_ptr<TDBConnection> Connection;
    TDBConvertObjectFactory Factory;
    TDBTableStruct Struct;
    std::string Schema;
};

// "created" carries a format, so its values go through the formatted date route.
const std::vector<TColumn> kOrders = {
    {"id", "integer", TFieldType::ftInteger, ""},
    {"note", "text", TFieldType::ftString, ""},
    {"created", "timestamp", TFieldType::ftDateTime, "YYYY-MM-DD HH24:MI:SS"},
};

// 250 rows, quotes inside notes, and a row already present before the append.
TEST_F(WriterDbTest, AppendWritesGroupsOfLiteralsAndKeepsRowsAlreadyThere) {
    MakeTable("orders", kOrders, "Append");
    Pg().Exec("INSERT INTO " + Table("orders") + " VALUES (0, 'old', NULL)");
    auto writer = NewWriter();
    EXPECT_EQ(writer->ClassName(), "TPostgresWriter");
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 250; ++i) {
        rows.push_back({std::to_string(i), "O'Brien \"" + std::to_string(i) + "\"", "2019-01-01 10:00:00"});
    }
    EXPECT_TRUE(Run(*writer, rows).empty());
    // With fast routes on (the default), Append takes the "copy" route.
    EXPECT_EQ(writer->WriteMode, "copy");
    EXPECT_TRUE(writer->IsBatchMode());
    EXPECT_EQ(writer->RowCount, 250);
    EXPECT_EQ(Rows("SELECT count(*), min(id), max(id) FROM " + Table("orders")),
              std::vector<std::string>{"251|0|250"});
    EXPECT_EQ(Rows("SELECT note, created FROM " + Table("orders") + " WHERE id = 7"),
              std::vector<std::string>{"O'Brien \"7\"|2019-01-01 10:00:00"});
}

// Maps import mode, bytea presence and the fast-route setting to the write mode. Mode names are
// given in differing case ("REPLACE", "upsert").
TEST_F(WriterDbTest, WriteModeFollowsImportModeAndBinaryColumns) {
    struct TCase {
        std::string Mode;
        bool Bytea;
        bool Fast;
        std::string Expected;
    };
    // A blob column forces one_by_one in both Append and upsert; without fast routes, Append and
    // Replace fall to values_array and Update to one_by_one.
    const std::vector<TCase> cases = {
        {"Append", false, true, "copy"},          {"REPLACE", false, true, "copy"},
        {"Append", false, false, "values_array"}, {"REPLACE", false, false, "values_array"},
        {"Append", true, true, "one_by_one"},     {"Update", false, true, "copy_update"},
        {"upsert", false, true, "copy_update"},   {"Update", false, false, "one_by_one"},
        {"upsert", true, true, "one_by_one"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode + (c.Bytea ? " bytea" : "") + (c.Fast ? "" : " without fast routes"));
        TDBImportSettings::FastRoutes = c.Fast;
        TPostgresWriter writer;
        TDBTableStruct s;
        s.SetDBType("Postgres");
        s.TableName = "t";
        s.ImportMode = c.Mode;
        s.FieldNames = {"id", "data"};
        s.FieldTypes = {{"id", TFieldType::ftInteger},
                        {"data", c.Bytea ? TFieldType::ftBlob : TFieldType::ftString}};
        writer.SetTableStruct(s);
        // ChooseWriteMode works from the structure alone; no connection is set on these writers.
        writer.ChooseWriteMode();
        EXPECT_EQ(writer.WriteMode, c.Expected);
        // Every mode but one_by_one counts as batch.
        EXPECT_EQ(writer.IsBatchMode(), c.Expected != "one_by_one");
    }
    TDBImportSettings::FastRoutes = true;
}

TEST_F(WriterDbTest, DescriptionNamesTheFullTable) {
    TPostgresWriter writer;
    TDBTableStruct s;
    s.SetDBType("Postgres");
    s.SchemaName = "public";
    s.TableName = "orders";
    writer.SetTableStruct(s);
    // Both schema and table are double-quoted identifiers.
    EXPECT_EQ(writer.GetDescription(), "To Table: \"public\".\"orders\"");
    EXPECT_EQ(writer.GetClassDescription(),
              "DataWriter class TPostgresWriter\r\n Desc: To Table: \"public\".\"orders\"");
}

TEST_F(WriterDbTest, NoFieldNamesIsRefused) {
    MakeTable("orders", kOrders, "Append");
    // The fields are cleared after the table exists, so BeforeWork sees an empty FieldNames.
    Struct.FieldNames.clear();
    auto writer = NewWriter();
    try {
        writer->BeforeWork();
        FAIL() << "no error";
    } catch (const EDBWriterError& e) {
        EXPECT_STREQ(e.what(), "FieldNames is not init.");
    }
}

TEST_F(WriterDbTest, ReplaceEmptiesTheTableFirst) {
    MakeTable("orders", kOrders, "Replace");
    Pg().Exec("INSERT INTO " + Table("orders") + " VALUES (1, 'old', NULL), (2, 'old', NULL)");
    auto writer = NewWriter();
    // The empty "created" value is stored as null, and both old rows are gone.
    EXPECT_TRUE(Run(*writer, {{"5", "new", ""}}).empty());
    EXPECT_EQ(Rows("SELECT id, note, created FROM " + Table("orders")),
              std::vector<std::string>{"5|new|<null>"});
}

// Replace must still empty a parent table whose empty child references it.
TEST_F(WriterDbTest, ReplaceOfATableReferencedByAForeignKeyFallsBackToDelete) {
    MakeTable("parent", {{"id", "integer", TFieldType::ftInteger, ""}}, "Replace", "", ", PRIMARY KEY (id)");
    Pg().Exec("CREATE TABLE " + Table("child") + " (pid integer REFERENCES " + Table("parent") + ")");
    Pg().Exec("INSERT INTO " + Table("parent") + " VALUES (1), (2)");
    auto writer = NewWriter();
    // Rows 1 and 2 are removed and only the new rows remain.
    EXPECT_TRUE(Run(*writer, {{"3"}, {"4"}}).empty());
    EXPECT_EQ(Rows("SELECT id FROM " + Table("parent") + " ORDER BY id"),
              (std::vector<std::string>{"3", "4"}));
}

// When the child row still references id 1, the delete fails too. The error must begin with the
// delete statement and a "\r\n", mention the foreign key, and leave the parent row in place.
TEST_F(WriterDbTest, ReplaceThatCannotDeleteEitherReportsTheDeleteAndWritesNothing) {
    MakeTable("parent", {{"id", "integer", TFieldType::ftInteger, ""}}, "Replace", "", ", PRIMARY KEY (id)");
    Pg().Exec("CREATE TABLE " + Table("child") + " (pid integer REFERENCES " + Table("parent") + ")");
    Pg().Exec("INSERT INTO " + Table("parent") + " VALUES (1)");
    Pg().Exec("INSERT INTO " + Table("child") + " VALUES (1)");
    auto writer = NewWriter();
    try {
        writer->BeforeWork();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        const std::string prefix = "delete from " + Table("parent") + "\r\n";
        EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
        EXPECT_NE(std::string(e.what()).find("foreign key"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Rows("SELECT id FROM " + Table("parent")), std::vector<std::string>{"1"});
}

/// The one-row route alone while it lives (config.ini's FastRoutes off).
struct TOneRowRoute {
    TOneRowRoute() { TDBImportSettings::FastRoutes = false; }
    ~TOneRowRoute() { TDBImportSettings::FastRoutes = true; }
};

// Row 3 matches nothing and is not an error. The order of the rows in the input does not affect
// the result.
TEST_F(WriterDbTest, UpdateChangesMatchingRowsOneAtATime) {
    const TOneRowRoute route;
    MakeTable("orders", kOrders, "Update", "id");
    Pg().Exec("INSERT INTO " + Table("orders") + " VALUES (1, 'a', NULL), (2, 'b', NULL)");
    auto writer = NewWriter();
    // "B'" checks that a quote in an updated value survives.
    const auto errors = Run(*writer, {{"2", "B'", "2020-02-29 23:59:59"}, {"3", "none", ""}, {"1", "A", ""}});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(writer->WriteMode, "one_by_one");
    EXPECT_FALSE(writer->IsBatchMode());
    EXPECT_EQ(Rows("SELECT id, note, created FROM " + Table("orders") + " ORDER BY id"),
              (std::vector<std::string>{"1|A|<null>", "2|B'|2020-02-29 23:59:59"}));
}

// Id 1 exists and is updated; id 2 is new and is inserted with a null date.
TEST_F(WriterDbTest, UpsertUpdatesKnownKeysAndInsertsNewOnes) {
    MakeTable("orders", kOrders, "Upsert", "id");
    Pg().Exec("INSERT INTO " + Table("orders") + " VALUES (1, 'a', NULL)");
    auto writer = NewWriter();
    EXPECT_TRUE(Run(*writer, {{"1", "changed", "2021-03-04 05:06:07"}, {"2", "new", ""}}).empty());
    EXPECT_EQ(Rows("SELECT id, note, created FROM " + Table("orders") + " ORDER BY id"),
              (std::vector<std::string>{"1|changed|2021-03-04 05:06:07", "2|new|<null>"}));
}

// A bad row fails alone and the rest go on. The non-integer "x" fails in SetValue, with a message
// naming the executor and column; month 13 fails in the database, and that message carries the
// statement and a "\r\n".
TEST_F(WriterDbTest, OneByOneFailureRaisesTheStatementAndGoesOn) {
    const TOneRowRoute route;
    MakeTable("orders", kOrders, "Upsert", "id");
    auto writer = NewWriter();
    const auto errors =
        Run(*writer, {{"1", "a", ""}, {"x", "b", ""}, {"1", "a", "2019-13-45 10:00:00"}, {"3", "c", ""}});
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("TOneByOneExecutor.SetValue id\r\n", 0), 0u) << errors[0];
    EXPECT_NE(errors[1].find("\r\n"), std::string::npos) << errors[1];
    EXPECT_EQ(Rows("SELECT id FROM " + Table("orders") + " ORDER BY id"),
              (std::vector<std::string>{"1", "3"}));
    // Only rows 1 and 3 are counted.
    EXPECT_EQ(writer->RowCount, 2);
    // The failed third row, with key 1, left the first row's values untouched.
    EXPECT_EQ(Rows("SELECT note, created FROM " + Table("orders") + " WHERE id = 1"),
              std::vector<std::string>{"a|<null>"});
}

// A duplicate in an Append group fails only that row. GetFailedRows keeps the 'dup' row but not
// the good 'a' row, and both good rows reach the table.
TEST_F(WriterDbTest, FailedRowsOfTheLastGroupSurviveAfterWork) {
    MakeTable("orders", kOrders, "Append", "", ", UNIQUE (id)");
    auto writer = NewWriter();
    const auto errors = Run(*writer, {{"1", "a", ""}, {"1", "dup", ""}, {"2", "b", ""}});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("insert into"), std::string::npos);
    EXPECT_NE(writer->GetFailedRows().find("'dup'"), std::string::npos) << writer->GetFailedRows();
    EXPECT_EQ(writer->GetFailedRows().find("'a'"), std::string::npos);
    EXPECT_EQ(Rows("SELECT id, note FROM " + Table("orders") + " ORDER BY id"),
              (std::vector<std::string>{"1|a", "2|b"}));
}

// Writing must not change the session zone. A clock time in Berlin's spring gap is stored
// unchanged in a timestamp column.
TEST_F(WriterDbTest, SessionKeepsItsZoneWhileWriting) {
    Pg().Exec("SET TIME ZONE 'Europe/Berlin'");
    MakeTable("orders", kOrders, "Append");
    auto writer = NewWriter();
    writer->BeforeWork();
    EXPECT_EQ(Pg().Exec("SHOW TIME ZONE").Value(0, 0), "Europe/Berlin");
    // Values are set by column index on a new record; Write stores the record.
    writer->NewRecord();
    writer->SetValue(0, "1");
    writer->SetValue(1, "gap");
    writer->SetValue(2, "2016-03-27 02:30:00");
    writer->Write();
    writer->AfterWork();
    EXPECT_EQ(Pg().Exec("SHOW TIME ZONE").Value(0, 0), "Europe/Berlin");
    EXPECT_EQ(Rows("SELECT created FROM " + Table("orders")),
              std::vector<std::string>{"2016-03-27 02:30:00"});
}

// A sample is needed only once a column is set to "Auto Detect". The ambiguous "05/01/2019" is
// read month first, giving MM/DD/YYYY.
TEST_F(WriterDbTest, SampleIsReadOnlyForAutoDetectFormats) {
    MakeTable("orders", kOrders, "Append");
    auto writer = NewWriter();
    EXPECT_FALSE(writer->NeedReadSourceSample());
    EXPECT_FALSE(writer->NeedInitBySourceTableStruct());
    Struct.DateFormats.SetValue("created", "Auto Detect");
    EXPECT_TRUE(writer->NeedReadSourceSample());
    writer->ReadSourceSample({{"1", "x", "05/01/2019"}});
    EXPECT_EQ(Struct.DateFormats.Value("created"), "MM/DD/YYYY");
}

/// Writes the records as a script with the SQL-file writer; returns the script.
std::string WriteScript(TDBTableStruct& s, const std::string& file,
                        const std::vector<std::vector<std::string>>& rows) {
    // A file writer, set up like the database writer but with a file name and an encoding instead
    // of a connection.
    TSqlWriter writer;
    writer.SetEncodingName("UTF-8");
    writer.SetTableStruct(s);
    writer.SetFileName(file);
    test::WriteRows(writer, rows);
    // Returns what was written to the file, for comparison as text.
    return test::ReadFile(file);
}

// In the script, "1,234" becomes 1234, O'Brien's quote is doubled, and the timestamp is written
// with a "+00" offset and read "at time zone 'UTC'".
TEST_F(WriterDbTest, SqlScriptForReplaceStartsWithDeleteAndOneInsertPerRecord) {
    MakeTable("orders", kOrders, "Replace");
    test::TTempDir dir;
    const std::string script =
        WriteScript(Struct, dir.File("out.sql"), {{"1,234", "O'Brien", "2019-01-01 10:00:00"}});
    const std::string expected = "delete from " + Table("orders") + ";\r\ninsert into " + Table("orders") +
                                 " (\"id\",\"note\",\"created\") \r\n  values (1234,'O''Brien',"
                                 "(to_timestamp('+00 ' || '2019-01-01 10:00:00', 'TZH YYYY-MM-DD "
                                 "HH24:MI:SS') at time zone 'UTC')) ;\r\n";
    EXPECT_EQ(script, expected);
}

// The script must reproduce the rows the writer produced, whatever the server's zone. Row 3's
// "null" and "N/A" become nulls, while row 2's empty note stays an empty string.
TEST_F(WriterDbTest, SqlScriptRunOnServersInOtherZonesGivesTheWrittenRows) {
    const std::vector<std::vector<std::string>> rows = {
        {"1", "it's", "2016-03-27 02:30:00", "2016-03-13 02:30:00"},
        {"2", "", "2016-10-30 02:30:00", "2016-11-06 01:30:00"},
        {"3", "null", "N/A", "2016-07-01 12:00:00"}};
    std::vector<TColumn> columns = kOrders;
    // A timestamptz column holds gap and overlap times in both zones.
    columns.push_back({"zoned", "timestamptz", TFieldType::ftDateTime, "YYYY-MM-DD HH24:MI:SS"});
    MakeTable("orders", columns, "Replace");
    test::TTempDir dir;
    const std::string script = WriteScript(Struct, dir.File("out.sql"), rows);
    // The script does not set a time zone, so its results must not depend on one.
    EXPECT_EQ(script.find("set time zone"), std::string::npos) << script;
    const std::string check =
        "SELECT id, note, created, zoned::timestamp FROM " + Table("orders") + " ORDER BY id";
    // Each zone replaces the table's content, first through the writer and then through the
    // script.
    for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
        SCOPED_TRACE(zone);
        Pg().Exec(std::string("SET TIME ZONE '") + zone + "'");
        auto writer = NewWriter();
        ASSERT_TRUE(Run(*writer, rows).empty());
        const auto written = Rows(check);
        // The zoned column holds the source's clock time in the server's zone, as a plain
        // timestamptz input does (a gap's time moves on by the gap, as PostgreSQL reads it).
        const auto expectedZoned =
            Rows("SELECT '" + rows[0][3] + "'::timestamptz::timestamp, '" + rows[1][3] +
                 "'::timestamptz::timestamp, '" + rows[2][3] + "'::timestamptz::timestamp");
        // The expected query gives one row of three timestamps joined by "|", each 19 characters
        // long, so they start at offsets 0, 20 and 40.
        ASSERT_EQ(expectedZoned.size(), 1u);
        EXPECT_EQ(written,
                  (std::vector<std::string>{"1|it's|2016-03-27 02:30:00|" + expectedZoned[0].substr(0, 19),
                                            "2||2016-10-30 02:30:00|" + expectedZoned[0].substr(20, 19),
                                            "3|<null>|<null>|" + expectedZoned[0].substr(40, 19)}));
        // The script starts with a delete, so running it replaces the writer's rows; the table
        // must then read exactly as before.
        Pg().Exec(script);
        EXPECT_EQ(Rows(check), written);
    }
}

} // namespace
} // namespace kestrin
