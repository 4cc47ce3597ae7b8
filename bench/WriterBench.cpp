// Writes generated rows through the PostgreSQL table writer and reports rows per second.
//
//   writer_bench --csv=PATH --rows=N                 writes the rows as CSV (for psql \copy)
//   writer_bench --mode=Append|Upsert --rows=N --table=NAME [--key=id]
//                                                    writes them through TPostgresWriter into an
//                                                    existing table of the server named by
//                                                    KESTRIN_PG_HOST/PORT/USER/PASSWORD/DATABASE
// Columns: id integer, note text with quotes, amount numeric(12,2), qty integer, created
// timestamp (format YYYY-MM-DD HH24:MI:SS), flag boolean, t1 text, t2 text.

#include "pgaccess/DBConnection.h"
#include "pgaccess/DBConvertObjectFactory.h"
#include "pgaccess/PostgresConvertClassInit.h"
#include "pgaccess/PostgresDBClassInit.h"
#include "values/DBTableStruct.h"
#include "writing/PostgresWriter.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

using namespace kestrin;

namespace {

// Must match the size of MakeRow's array and of the column table in WriteTable, because values are
// set by index.
constexpr int kColumns = 8;

/// Row i (0-based) of the generated data.
std::array<std::string, kColumns> MakeRow(long i) {
    char amount[32];
    // For i = 3 this is (111 % 100000) and 3 % 100, giving "111.03"; the integer part stays below
    // 100000.
    std::snprintf(amount, sizeof amount, "%ld.%02ld", (i * 37) % 100000, i % 100);
    // Wraps within one 365-day year: i = 100000 gives 6100000 s, printed as "2020-03-15 14:26:40".
    // Days are capped at 28, so every date exists.
    const long seconds = (i * 61) % (365L * 86400);
    char created[32];
    std::snprintf(created, sizeof created, "2020-%02ld-%02ld %02ld:%02ld:%02ld",
                  1 + seconds / (31L * 86400) % 12, 1 + seconds / 86400 % 28, seconds / 3600 % 24,
                  seconds / 60 % 60, seconds % 60);
    // Ids start at 1, the note carries both quote characters to exercise escaping, and the flag
    // alternates, "True" for odd i.
    return {std::to_string(i + 1),
            "O'Brien said \"hi\" #" + std::to_string(i),
            amount,
            std::to_string(i * 7 % 1000),
            created,
            i % 2 ? "True" : "False",
            "alpha " + std::to_string(i),
            "beta text " + std::to_string(i % 100)};
}

std::string Env(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    // An unset variable gives the fallback; a variable set to an empty value stays empty.
    return value ? value : fallback;
}

// No header line is written; every field is quoted, with inner double quotes doubled, so `say
// "hi"` becomes `"say ""hi"""`.
void WriteCsv(const std::string& path, long rows) {
    // Binary mode keeps '\n' from being translated, so every row ends in a single LF.
    std::ofstream out(path, std::ios::binary);
    for (long i = 0; i < rows; ++i) {
        const auto row = MakeRow(i);
        for (int c = 0; c < kColumns; ++c) {
            std::string v;
            for (char ch : row[static_cast<std::size_t>(c)]) {
                v += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            }
            out << (c ? "," : "") << '"' << v << '"';
        }
        out << '\n';
    }
}

int WriteTable(const std::string& mode, long rows, const std::string& table, const std::string& key) {
    // Both registrations run before the factory below creates the writer.
    RegisterPostgresDBClasses();
    RegisterPostgresConvertClasses();
    TDBConnection connection;
    connection.ProviderName = "PostgreSQL";
    connection.Server = Env("KESTRIN_PG_HOST", "127.0.0.1");
    connection.Port = std::stoi(Env("KESTRIN_PG_PORT", "5432"));
    connection.Username = Env("KESTRIN_PG_USER", "postgres");
    connection.Password = Env("KESTRIN_PG_PASSWORD");
    connection.Database = Env("KESTRIN_PG_DATABASE", "postgres");
    connection.Connect();

    TDBTableStruct tableStruct;
    tableStruct.SetDBType("Postgres");
    tableStruct.SchemaName = "public";
    tableStruct.TableName = table;
    tableStruct.ImportMode = mode;
    tableStruct.UpdateKey = key;
    // The order must follow MakeRow, since SetValue receives the column index c.
    const std::array<std::pair<const char*, TFieldType>, kColumns> columns = {
        {{"id", TFieldType::ftInteger},
         {"note", TFieldType::ftString},
         {"amount", TFieldType::ftBCD},
         {"qty", TFieldType::ftInteger},
         {"created", TFieldType::ftDateTime},
         {"flag", TFieldType::ftBoolean},
         {"t1", TFieldType::ftString},
         {"t2", TFieldType::ftString}}};
    for (const auto& [name, type] : columns) {
        tableStruct.FieldNames.push_back(name);
        tableStruct.FieldTypes[name] = type;
    }
    // Matches the "YYYY-MM-DD HH:MM:SS" text that MakeRow produces.
    tableStruct.DateFormats.SetValue("created", "YYYY-MM-DD HH24:MI:SS");

    TDBConvertObjectFactory factory(&connection);
    auto writer = factory.CreateWriter<TPostgresWriter, TUniDBWriter>();
    writer->SetTableStruct(tableStruct);

    long errors = 0;
    // The clock starts before BeforeWork and stops after AfterWork, so setup and the final flush
    // are both timed.
    const auto start = std::chrono::steady_clock::now();
    writer->BeforeWork();
    for (long i = 0; i < rows; ++i) {
        const auto row = MakeRow(i);
        try {
            writer->NewRecord();
            for (int c = 0; c < kColumns; ++c) {
                writer->SetValue(c, row[static_cast<std::size_t>(c)]);
            }
            writer->Write();
        } catch (const std::exception& e) {
            // A failing row is counted and the loop goes on; only the first message is printed, so
            // a failure that repeats on every row prints one line.
            if (errors++ == 0) {
                std::cerr << e.what() << '\n';
            }
        }
    }
    writer->AfterWork();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // rows_per_s divides by all rows, failed ones included; the requested mode is printed beside
    // the writer's own WriteMode.
    std::printf("%s rows=%ld errors=%ld mode=%s seconds=%.3f rows_per_s=%.0f\n", mode.c_str(), rows, errors,
                writer->WriteMode.c_str(), seconds, static_cast<double>(rows) / seconds);
    // Exit 1 means some rows failed, while main returns 2 when the run as a whole threw.
    return errors == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const auto eq = arg.find('=');
        // Only "--name=value" words are kept; other words are ignored, and a repeated name keeps
        // its last value.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            args[arg.substr(2, eq - 2)] = arg.substr(eq + 1);
        }
    }
    // Defaults to one million rows.
    const long rows = std::stol(args.count("rows") ? args["rows"] : "1000000");
    try {
        // --csv takes precedence over every database option, and no connection is made.
        if (args.count("csv")) {
            WriteCsv(args["csv"], rows);
            return 0;
        }
        return WriteTable(args.count("mode") ? args["mode"] : "Append", rows,
                          args.count("table") ? args["table"] : "bench_rows",
                          args.count("key") ? args["key"] : "id");
    } catch (const std::exception& e) {
        std::cerr << "writer_bench: " << e.what() << '\n';
        return 2;
    }
}
