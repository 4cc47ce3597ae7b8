// The text reader over raw bytes: encoding, delimiter, quote, header, multi-line mode, column
// count, start row and the file-name column are drawn from the front of the input, the rest is the
// file. Every record is read as the record loop reads it, then a jump to a drawn index.
#include "FuzzOptions.h"
#include "FuzzSupport.h"
#include "textsource/TxtReader.h"

#include <exception>

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TFuzzInput in(data, size);
    TTxtReader reader;
    reader.EncodingName = fuzz::DrawEncoding(in);
    reader.Delimiter = fuzz::DrawDelimiter(in);
    reader.Quote = fuzz::DrawQuote(in);
    reader.MultiLine = in.Bool();
    reader.SetHasHeader(in.Bool());
    reader.SetColumnCount(static_cast<int>(in.Pick(8)));
    reader.StartRow = 1 + static_cast<int>(in.Pick(4));
    reader.AddFileNameColumn = in.Bool();
    reader.FileNameWithoutExt = in.Bool();
    const auto jumpTo = static_cast<std::int64_t>(in.Pick(6));
    const std::string path = fuzz::WriteScratchFile("input.csv", in.Rest());
    try {
        reader.SetFileName(path);
        reader.Open();
        const std::int64_t rows = reader.RowCount();
        const int columns = reader.ColumnCount();
        std::size_t total = 0;
        for (int i = 0; i < columns; ++i)
            total += reader.ColumnName(i).size();
        if (rows > 0)
            reader.GotoIndex(1);
        while (reader.HasNext() && reader.RecNo() <= rows) {
            for (int i = -1; i <= columns; ++i)
                total += fuzz::Touch(reader.ColumnValue(i));
            reader.PositionText();
            reader.Next();
        }
        if (rows > 0) {
            reader.GotoIndex(jumpTo);
            for (int i = 0; i < columns && reader.HasNext(); ++i)
                total += fuzz::Touch(reader.ColumnValue(i));
        }
        reader.Close();
        fuzz::Keep(total);
    } catch (const std::exception&) {
        // A clear message for an unreadable file is a proper outcome.
    }
    return 0;
}
