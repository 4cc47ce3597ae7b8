// Records written to the bad-row file and read back by the text reader give the same fields.
// The source records come from the text reader over the input (options drawn from its front);
// the bad-row file keeps every field quoted and turns CR into a blank and drops LF, so those are
// the only changes a field may show after the trip.
#include "FuzzOptions.h"
#include "FuzzSupport.h"
#include "textsource/TxtReader.h"
#include "writing/BadFileCreator.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace kestrin;

namespace {

using TRecords = std::vector<std::vector<std::string>>;

std::string AsWritten(std::string_view value) {
    std::string text;
    for (char c : value) {
        if (c == '\r')
            text += ' ';
        else if (c != '\n')
            text += c;
    }
    return text;
}

void Configure(TTxtReader& reader, const std::string& path, bool header) {
    reader.SetHasHeader(header);
    reader.SetFileName(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TFuzzInput in(data, size);
    TTxtReader source;
    source.EncodingName = fuzz::DrawEncoding(in);
    source.Delimiter = fuzz::DrawDelimiter(in);
    source.Quote = fuzz::DrawQuote(in);
    source.MultiLine = in.Bool();
    source.SetColumnCount(static_cast<int>(in.Pick(5)));
    const bool header = in.Bool();
    const std::string sourcePath = fuzz::WriteScratchFile("source.csv", in.Rest());

    TRecords written;
    std::string badFile;
    try {
        Configure(source, sourcePath, header);
        source.Open();
        const std::int64_t rows = source.RowCount();
        const int columns = source.ColumnCount();
        if (columns == 0)
            return 0;
        TBadFileCreator creator;
        creator.SetDataReader(source);
        badFile = creator.FileName();
        std::remove(badFile.c_str());
        creator.StartCreate();
        if (rows > 0)
            source.GotoIndex(1);
        while (source.HasNext() && source.RecNo() <= rows) {
            std::vector<std::string> record;
            for (int i = 0; i < columns; ++i)
                record.push_back(AsWritten(source.ColumnValue(i)));
            written.push_back(std::move(record));
            creator.AddCurrentRecord();
            source.Next();
        }
        source.Close();
        creator.Finish();
    } catch (const std::exception&) {
        return 0;
    }
    if (written.empty())
        return 0;

    // The bad-row file as a user loads it again: comma, double quote, header as the source's.
    TTxtReader back;
    back.Delimiter = U',';
    back.Quote = U'"';
    Configure(back, badFile, header);
    TRecords read;
    back.Open();
    const std::int64_t rows = back.RowCount();
    if (rows > 0)
        back.GotoIndex(1);
    while (back.HasNext() && back.RecNo() <= rows) {
        std::vector<std::string> record;
        const auto& fields = back.DataList();
        for (std::size_t i = 0; i < fields.Count(); ++i)
            record.emplace_back(fields[i]);
        read.push_back(std::move(record));
        back.Next();
    }
    back.Close();
    std::remove(badFile.c_str());
    if (read != written) {
        std::fprintf(stderr, "round trip changed the records: %zu written, %zu read\n", written.size(),
                     read.size());
        for (std::size_t r = 0; r < std::max(written.size(), read.size()); ++r) {
            const auto show = [](const TRecords& records, std::size_t row) {
                std::string text;
                if (row < records.size())
                    for (const auto& field : records[row])
                        text += "[" + field + "]";
                return text;
            };
            if (r >= written.size() || r >= read.size() || written[r] != read[r]) {
                std::fprintf(stderr, "record %zu written %s\n           read    %s\n", r + 1,
                             show(written, r).c_str(), show(read, r).c_str());
                break;
            }
        }
        __builtin_trap();
    }
    return 0;
}
