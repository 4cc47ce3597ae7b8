// The date-format detector and parser: a format (a name of the list, a database format or free
// text) drawn from the front of the input, the rest is the value, and its lines a sample column.
#include "FuzzOptions.h"
#include "values/DateFormatDetector.h"
#include "values/PostgresDateFormatParser.h"

#include <algorithm>
#include <exception>

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TDateFormatDetector detector;
    static TPostgresDateFormatParser parser;
    fuzz::TFuzzInput in(data, size);
    std::string format;
    const std::size_t kind = in.Pick(4);
    if (kind == 0) {
        const auto& entries = DateFormatEntries();
        format = entries[in.Pick(entries.size())].Name;
    } else if (kind == 1) {
        const auto& list = parser.FormatList();
        format = list[in.Pick(list.size())];
    } else {
        format = std::string(in.Short(24));
    }
    const std::string_view value = in.Rest();
    std::size_t total = 0;
    try {
        total += fuzz::Touch(detector.Detect(value));
        total += fuzz::Touch(PrepareDateText(value));
        total += fuzz::Touch(parser.Detect(value));
        total += fuzz::Touch(parser.DetectDBFormat(value));
        total += fuzz::Touch(parser.NormalizeValue(value, format));
        total += fuzz::Touch(parser.ToDBFormat(format));
        total += fuzz::Touch(parser.ToDBParamFormat(format));
        const TDateTimeParts parts = parser.ParseDate(value, format);
        total += static_cast<std::size_t>(parts.Year + parts.Month + parts.Day);
        TSampleRows rows;
        std::size_t from = 0;
        while (from <= value.size() && rows.size() < 16) {
            const std::size_t end = std::min(value.find('\n', from), value.size());
            rows.push_back({std::string(value.substr(from, end - from))});
            from = end + 1;
        }
        total += fuzz::Touch(parser.ColumnFormat(rows, 0));
        total += fuzz::Touch(parser.ColumnDBFormat(rows, 0));
    } catch (const std::exception&) {
        // Values the parser refuses with a message.
    }
    // Found formats are remembered per run; a fuzzing process would otherwise gather them all.
    parser.ClearCaches();
    fuzz::Keep(total);
    return 0;
}
