// Prints a delimited text file's records as the importer reads them, one record per line with
// its record number and the values between brackets, so that parse options can be tried out.
// Usage: kestrin_showrecords FILE [--delimiter=NAME] [--quote=NAME] [--header] [--multiline]
//        [--encoding=NAME] [--start-row=N] [--columns=N] [--limit=N] [--count]
// Delimiter and quote take the names of session files ("TAB", "WHITESPACE", ",", "\"", "" ...).
// --count reads every value of every record without printing and reports records and time.

#include "textsource/LineTextParser.h"
#include "textsource/TxtReader.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

namespace {

void PrintUsage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s FILE [--delimiter=NAME] [--quote=NAME] [--header] [--multiline]\n"
                 "       [--encoding=NAME] [--start-row=N] [--columns=N] [--limit=N] [--count]\n",
                 program);
}

// Makes control characters visible in a printed value: CR, LF and tab become \r, \n and \t, and
// other bytes below 0x20 become \x with two upper-case hex digits, so byte 0x0B prints as \x0B.
// Bytes at or above 0x20 are copied unchanged, so multibyte UTF-8 passes through.
std::string Visible(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20) {
            // Other control characters (a vertical tab in a cell, say) shown by their code.
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += code;
        } else
            out += c;
    }
    return out;
}

} // namespace

// Parses the options into the reader, opens the file, then either prints a header and every record
// or, with --count, only totals the value sizes and time.
int main(int argc, char** argv) {
    using namespace kestrin;
    std::string file;
    TTxtReader reader;
    // The double quote is the default; --quote replaces it.
    reader.Quote = U'"';
    bool countOnly = false;
    long limit = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Returns the text after the given prefix, so "--limit=10" gives "10".
        auto value = [&](std::string_view prefix) { return std::string(arg.substr(prefix.size())); };
        // std::stoi and std::stol throw on text that is not a number; any std::exception raised
        // while handling an option prints the usage text and exits with 2.
        try {
            if (arg.rfind("--delimiter=", 0) == 0)
                reader.Delimiter = DelimiterFromName(value("--delimiter="));
            else if (arg.rfind("--quote=", 0) == 0)
                reader.Quote = QuoteFromName(value("--quote="));
            else if (arg == "--header")
                reader.SetHasHeader(true);
            else if (arg == "--multiline")
                reader.MultiLine = true;
            else if (arg.rfind("--encoding=", 0) == 0)
                reader.EncodingName = value("--encoding=");
            else if (arg.rfind("--start-row=", 0) == 0)
                reader.StartRow = std::stoi(value("--start-row="));
            else if (arg.rfind("--columns=", 0) == 0)
                reader.SetColumnCount(std::stoi(value("--columns=")));
            else if (arg.rfind("--limit=", 0) == 0)
                limit = std::stol(value("--limit="));
            else if (arg == "--count")
                countOnly = true;
            else if (!arg.empty() && arg[0] != '-' && file.empty())
                file = arg;
            else {
                // Reached for an unknown option, an empty argument or a second file name, because
                // only the first argument without a leading '-' is taken as the file.
                PrintUsage(argv[0]);
                return 2;
            }
        } catch (const std::exception&) {
            PrintUsage(argv[0]);
            return 2;
        }
    }
    if (file.empty()) {
        PrintUsage(argv[0]);
        return 2;
    }

    try {
        // The timer starts before the open, so the seconds reported by --count include opening the
        // file as well as reading it.
        const auto start = std::chrono::steady_clock::now();
        reader.SetFileName(file);
        reader.Open();
        const int columns = reader.ColumnCount();
        const std::int64_t rows = reader.RowCount();
        if (!countOnly) {
            std::printf("%s\ncolumns: %d, rows (by lines): %lld, encoding: \"%s\"\n",
                        reader.Describe().c_str(), columns, static_cast<long long>(rows),
                        reader.EncodingName.c_str());
            for (int c = 0; c < columns; ++c)
                std::printf("%s[%s]", c ? " " : "names: ", Visible(reader.ColumnName(c)).c_str());
            std::printf("\n");
        }
        // GotoIndex(1) is called only when the line-based count is positive; otherwise the RecNo()
        // <= rows test in the loop below still applies.
        if (rows > 0)
            reader.GotoIndex(1);
        long records = 0;
        std::size_t bytes = 0;
        // Stops at the end of input, once RecNo passes the line-based row count, or after limit
        // records; the default limit of -1 means no limit, and --limit=3 stops after three
        // records.
        while (reader.HasNext() && reader.RecNo() <= rows && (limit < 0 || records < limit)) {
            ++records;
            if (countOnly) {
                // Count mode still reads every column value, so parsing cost is measured, and it
                // adds up byte sizes instead of printing.
                for (int c = 0; c < columns; ++c)
                    bytes += reader.ColumnValue(c).size();
            } else {
                // Each line begins with the reader's record number, as in "1: [a] [b]".
                std::printf("%lld:", static_cast<long long>(reader.RecNo()));
                for (int c = 0; c < columns; ++c)
                    std::printf(" [%s]", Visible(reader.ColumnValue(c)).c_str());
                std::printf("\n");
            }
            reader.Next();
        }
        reader.Close();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (countOnly)
            std::printf("records: %ld, value bytes: %zu, seconds: %.3f\n", records, bytes, seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // Errors while opening or reading go to stderr with exit code 1, which keeps them apart
        // from exit code 2 for bad arguments.
        return 1;
    }
    return 0;
}
