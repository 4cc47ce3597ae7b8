// The number parser: decimal separator, number shape and target drawn from the front of the
// input, the rest is the value text.
#include "FuzzOptions.h"
#include "values/NumberFormatParser.h"

#include <array>
#include <cctype>
#include <exception>
#include <stdexcept>

using namespace kestrin;

namespace {

/// Optional "-", digits with an optional "." and fraction, optional exponent.
bool IsPlainNumber(std::string_view text) {
    // i is shared with the digits lambda, which advances it past a run of digits and returns the
    // run's length.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        return i - from;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits may sit on either side of the point but not be missing on both, so "-", "." and "-."
    // fail while ".5" and "5." pass.
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        // An exponent needs digits after its optional sign, so "1e" and "1e+" fail and "1e-3"
        // passes.
        if (digits() == 0)
            return false;
    }
    // Any character left over, such as a blank or a comma, makes the text not plain.
    return i == text.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TFuzzInput in(data, size);
    static const std::array<std::string, 4> kSeparators = {".", ",", "", "\xC2\xB7"};
    TNumberFormatParser parser(kSeparators[in.Pick(kSeparators.size())]);
    const auto format = static_cast<TNumberFormat>(in.Pick(8));
    const std::string_view text = in.Rest();
    std::size_t total = NumberFormatName(format).size() + NumberFormatName(parser.DetectFormat(text)).size();
    // Only invalid_argument is expected from the conversion; any other exception ends the run as a
    // finding.
    for (const char* target : {"DB", "SQL"}) {
        try {
            total += fuzz::Touch(parser.ConvertNumber(text, format, target));
        } catch (const std::invalid_argument&) {
            // A hexadecimal text beyond 64 bits.
        }
    }
    if (const auto number = parser.ReadNumber(text, format)) {
        // Whatever ReadNumber returns must be in this plain form; otherwise the trap reports the
        // input.
        if (!IsPlainNumber(*number))
            __builtin_trap();
        total += number->size();
    }
    fuzz::Keep(total);
    return 0;
}
