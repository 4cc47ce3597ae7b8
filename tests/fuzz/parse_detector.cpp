// The parse-option detector: the first lines of a file of raw bytes, with the page's values drawn
// from the front of the input; a second update takes the proposals back as the page does.
#include "FuzzOptions.h"
#include "FuzzSupport.h"
#include "textsource/TxtReadParser.h"

#include <exception>

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TFuzzInput in(data, size);
    TTxtParseParams params;
    params.EncodingName = fuzz::DrawEncoding(in);
    params.Delimiter = fuzz::DrawDelimiter(in);
    params.Quote = fuzz::DrawQuote(in);
    params.MultiLine = in.Bool();
    params.Header = in.Bool();
    params.ColumnCount = static_cast<int>(in.Pick(6));
    params.StartRow = 1 + static_cast<int>(in.Pick(4));
    params.FileName = fuzz::WriteScratchFile("detect.txt", in.Rest());
    TTxtReadParser parser;
    try {
        parser.Update(params);
        params.Delimiter = parser.DetectedDelimiter;
        params.Quote = parser.DetectedQuote;
        params.Header = parser.DetectedHeader;
        params.ColumnCount = parser.DetectedColumnCount;
        parser.Update(params);
        std::size_t total = parser.FirstLine.size() + parser.SecondLine.size();
        for (const auto& name : parser.FieldNames)
            total += fuzz::Touch(name);
        fuzz::Keep(total);
    } catch (const std::exception&) {
    }
    return 0;
}
