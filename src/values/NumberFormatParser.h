#pragma once
// Recognises the shape of a number written as text (decimal comma, yes/no word, hexadecimal,
// dollar amount, NumberInt(...)/NumberLong(...) wrappers) and rewrites it as a plain number text.

#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

/// Number shapes; the names appear in the log.
enum class TNumberFormat {
    nfUndefined,  // not decided yet
    nfNethedland, // decimal comma, full stops between thousands, optional trailing minus
    nfBoolean,    // a yes/no word
    nfHex,        // hexadecimal digits
    nfDollar,     // dollar amount
    nfNumberInt,  // NumberInt(...)
    nfNumberLong, // NumberLong(...)
    nfNormal,     // full stop as decimal mark, commas between thousands
};

std::string_view NumberFormatName(TNumberFormat format);

class TNumberFormatParser {
public:
    /// Reads the regional decimal separator once.
    TNumberFormatParser();
    /// A parser for a given decimal separator.
    explicit TNumberFormatParser(std::string decimalSeparator);

    /// The decimal separator of the regional settings when the parser was made.
    std::string DecimalSeparator;

    TNumberFormat DetectFormat(std::string_view text) const;
    /// Target "DB": the form a write executor binds (regional decimal separator); any other
    /// target ("SQL"): the form written into statement text (full stop, no thousands separators).
    /// Throws std::invalid_argument for a hexadecimal text that does not fit 64 bits.
    std::string ConvertNumber(std::string_view text, TNumberFormat format, std::string_view target) const;
    /// The plain number text (optional "-", digits, "." and fraction, exponent) of `text` when it
    /// is a whole number written in `format`'s shape; nothing for any other text, so that a value
    /// is never read in a shape it does not have ("2,5" is no number of the full-stop shape,
    /// "2.5" none of the decimal-comma shape). Thousands separators must group three digits;
    /// a boolean word gives "1" or "0"; hexadecimal digits (up to 16, either letter case) give
    /// their unsigned value; the dollar shape also takes an amount without "$"; the wrapper shapes
    /// also take the bare number. Enclosing quotes and blanks are ignored as `ConvertNumber` does.
    std::optional<std::string> ReadNumber(std::string_view text, TNumberFormat format) const;
};

} // namespace kestrin
