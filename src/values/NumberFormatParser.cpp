/*
 * Classifies a number text into one shape and turns it into a plain number text in two ways:
 * ConvertNumber rewrites by text replacement, either for statement text or for binding, while
 * ReadNumber checks strictly and gives nothing for text outside the shape. Both depend on
 * DecimalSeparator, fixed when the parser is built, either read from the regional settings or
 * given. DetectFormat tries the shapes in a fixed order, and the first test that holds decides;
 * its result can be passed to either converter. The anonymous helpers hold the word lists, the
 * hex, wrapper and quote handling, and ReadDecimal, the grouped-digit reader.
 */
#include "values/NumberFormatParser.h"

#include "platform/Regional.h"
#include "platform/TextConv.h"
#include "values/DateText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace kestrin {

namespace {

using datetext::ReplaceAll;

// Compares only the first prefix.size() bytes, ignoring ASCII case, so "us$5" starts with "US$"; a
// text shorter than the prefix never matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

// "1.234,56", "12,5", "0,125" or "12-". The part after the first comma must hold no full stop:
// "1,234.56" is a number with a thousands comma, not a decimal comma followed by more digits.
bool IsNethedland(std::string_view text, std::string_view decimalSeparator) {
    // A trailing minus alone is enough, so "12-" counts even without a comma.
    if (!text.empty() && text.back() == '-') {
        return true;
    }
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    const std::string_view after = text.substr(comma + 1);
    if (after.empty() || after.find('.') != std::string_view::npos) {
        return false;
    }
    // Exactly three characters after the comma could be a thousands group, as in "1,234". They are
    // taken as decimals only when the whole part is "0" ("0,125") or the regional separator is a
    // comma.
    if (Utf8Length(after) == 3) {
        return text.substr(0, comma) == "0" || decimalSeparator == ",";
    }
    // Any other length counts when no second comma follows: "12,5" counts, but "1,23,45" does not.
    return after.find(',') == std::string_view::npos;
}

constexpr std::array<std::string_view, 8> kBooleanWords = {"true", "false", "y",  "n",
                                                           "yes",  "no",    "是", "否"};
constexpr std::array<std::string_view, 4> kTrueWords = {"true", "y", "yes", "是"};

template <std::size_t N> bool IsOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
    for (const auto w : words) {
        if (w == word) {
            return true;
        }
    }
    return false;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits and upper-case A-F with at least one letter. A decimal number in exponent form such as
// "12E3" is not taken for hexadecimal.
bool IsHex(std::string_view text) {
    // Only upper-case A-F count as letters, so "1a" fails; an all-digit text such as "123" is not
    // hex either.
    bool letter = false;
    for (const char c : text) {
        if (c >= 'A' && c <= 'F') {
            letter = true;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    if (!letter) {
        return false;
    }
    // "12E3" has digits on both sides of its one E and is rejected as an exponent; "E3" and "1E"
    // stay hexadecimal.
    const auto e = text.find('E');
    const bool exponentForm = e != std::string_view::npos && e > 0 && e + 1 < text.size() &&
                              text.find_first_not_of("0123456789") == e &&
                              text.find_first_not_of("0123456789", e + 1) == std::string_view::npos;
    return !exponentForm;
}

std::string HexToDecimal(std::string_view text) {
    // More than 16 digits cannot fit 64 bits, so such a text throws instead of wrapping.
    if (text.size() > 16) {
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        value = value * 16 + static_cast<std::uint64_t>(IsDigit(c) ? c - '0' : c - 'A' + 10);
    }
    // Sixteen digits with the top bit set come out negative: "FFFFFFFFFFFFFFFF" gives "-1".
    return std::to_string(static_cast<std::int64_t>(value)); // 64-bit two's complement
}

// Takes everything after the first exact-case occurrence of the wrapper and drops one closing
// bracket at the end: "NumberInt(42)" gives "42". A text without the wrapper gives empty text.
std::string AfterWrapper(std::string_view text, std::string_view wrapper) {
    const auto at = text.find(wrapper);
    if (at == std::string_view::npos) {
        return {};
    }
    std::string rest(text.substr(at + wrapper.size()));
    if (!rest.empty() && rest.back() == ')') {
        rest.pop_back();
    }
    return rest;
}

// A text wholly inside a pair of `quote` characters loses the pair; doubled quotes become one.
std::string Dequote(std::string text, char quote) {
    if (text.size() >= 2 && text.front() == quote && text.back() == quote) {
        const std::string q(1, quote);
        return ReplaceAll(text.substr(1, text.size() - 2), q + q, q);
    }
    return text;
}

bool AllDigits(std::string_view text) {
    for (const char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

// Digits of a whole part, either plain or with `group` between every three of them
// ("1,234,567"), appended to `out` without the separators; false for a broken grouping.
bool ReadWholePart(std::string_view text, char group, std::string& out) {
    if (text.empty()) {
        return false;
    }
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t end = std::min(text.find(group, start), text.size());
        const std::string_view part = text.substr(start, end - start);
        // A part counts as grouped when a separator follows it or one came before it. In
        // "1,234,567" the first part holds one to three digits and each later part exactly three;
        // "1234,567" and "1,23" fail, while an ungrouped "1234" may have any length.
        const bool grouped = end < text.size() || !first;
        if (part.empty() || !AllDigits(part) || (grouped && (first ? part.size() > 3 : part.size() != 3))) {
            return false;
        }
        out += part;
        if (end == text.size()) {
            return true;
        }
        start = end + 1;
        first = false;
    }
}

// [sign] whole part [decimal mark + digits] [exponent], read into a plain number text.
std::optional<std::string> ReadDecimal(std::string_view text, char group, char decimal, bool exponent) {
    std::string out;
    // A leading "+" is dropped and a "-" is kept; only one sign is taken, so "--5" fails at the
    // digit check.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        out = text.front() == '-' ? "-" : "";
        text.remove_prefix(1);
    }
    std::string power;
    // When exponents are allowed, the first e or E splits the text: "1.5e-3" keeps "e-3" as
    // written and reads "1.5" as the number; an exponent without digits fails.
    if (const auto e = exponent ? text.find_first_of("eE") : std::string_view::npos;
        e != std::string_view::npos) {
        std::string_view digits = text.substr(e + 1);
        power = "e";
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            power += digits.front();
            digits.remove_prefix(1);
        }
        if (digits.empty() || !AllDigits(digits)) {
            return std::nullopt;
        }
        power += digits;
        text = text.substr(0, e);
    }
    const auto mark = text.find(decimal);
    const std::string_view whole = text.substr(0, mark);
    const std::string_view fraction =
        mark == std::string_view::npos ? std::string_view() : text.substr(mark + 1);
    // A missing whole part becomes "0" (".5" gives "0.5") and a missing fraction adds no mark
    // ("5." gives "5"); when both are missing, as in "-" or "e5", the text fails.
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    if (whole.empty()) {
        out += "0";
    } else if (!ReadWholePart(whole, group, out)) {
        return std::nullopt;
    }
    if (!AllDigits(fraction)) {
        return std::nullopt;
    }
    if (!fraction.empty()) {
        out += ".";
        out += fraction;
    }
    return out + power;
}

} // namespace

std::string_view NumberFormatName(TNumberFormat format) {
    // Indexed by the enum's number, so the names must stay in the enum's order.
    static constexpr std::array<std::string_view, 8> kNames = {"nfUndefined",  "nfNethedland", "nfBoolean",
                                                               "nfHex",        "nfDollar",     "nfNumberInt",
                                                               "nfNumberLong", "nfNormal"};
    return kNames[static_cast<std::size_t>(format)];
}

TNumberFormatParser::TNumberFormatParser()
    : TNumberFormatParser(TRegionalSettings::FromEnvironment().DecimalSeparator) {}

TNumberFormatParser::TNumberFormatParser(std::string decimalSeparator)
    : DecimalSeparator(std::move(decimalSeparator)) {}

TNumberFormat TNumberFormatParser::DetectFormat(std::string_view text) const {
    const std::string_view trimmed = TrimView(text);
    if (IsNethedland(text, DecimalSeparator)) {
        return TNumberFormat::nfNethedland;
    }
    if (IsOneOf(AsciiLower(trimmed), kBooleanWords)) {
        return TNumberFormat::nfBoolean;
    }
    if (IsHex(text)) {
        return TNumberFormat::nfHex;
    }
    if (StartsWithNoCase(trimmed, "$") || StartsWithNoCase(trimmed, "US$")) {
        return TNumberFormat::nfDollar;
    }
    if (StartsWithNoCase(trimmed, "NumberInt")) {
        return TNumberFormat::nfNumberInt;
    }
    if (StartsWithNoCase(trimmed, "NumberLong")) {
        return TNumberFormat::nfNumberLong;
    }
    return TNumberFormat::nfNormal;
}

std::string TNumberFormatParser::ConvertNumber(std::string_view text, TNumberFormat format,
                                               std::string_view target) const {
    // Only the exact target "DB" uses the regional separator; every other target, such as "SQL",
    // gets the full-stop form.
    const bool forDB = target == "DB";
    const bool commaLocale = DecimalSeparator == ",";
    std::string result;
    switch (format) {
    case TNumberFormat::nfNethedland:
        if (forDB && commaLocale) {
            result = text;
        } else {
            result = text;
            // A trailing minus moves to the front: "12,5-" becomes "-12,5", the text before its
            // first "-".
            if (!result.empty() && result.back() == '-') {
                result = "-" + result.substr(0, result.find('-'));
            }
            // Full stops are dropped as thousands separators before the comma becomes the decimal
            // mark, so "-1.234,5" gives "-1234.5".
            result = ReplaceAll(ReplaceAll(result, ".", ""), ",", ".");
        }
        break;
    case TNumberFormat::nfBoolean:
        result = IsOneOf(AsciiLower(TrimView(text)), kTrueWords) ? "1" : "0";
        break;
    case TNumberFormat::nfHex:
        result = HexToDecimal(text);
        break;
    case TNumberFormat::nfDollar: {
        // The amount after the "$", without its thousands separators, read as a plain number.
        const auto dollar = text.find('$');
        // Everything up to and including the first "$" is dropped and the commas are removed, so
        // "US$1,234.50" goes on as "1234.50". The recursive call already applies the separator and
        // quote steps, so its result is returned directly.
        const std::string amount(text.substr(dollar == std::string_view::npos ? 0 : dollar + 1));
        return ConvertNumber(ReplaceAll(amount, ",", ""), TNumberFormat::nfNormal, target);
    }
    case TNumberFormat::nfNumberInt:
        result = AfterWrapper(text, "NumberInt(");
        break;
    case TNumberFormat::nfNumberLong:
        result = AfterWrapper(text, "NumberLong(");
        break;
    case TNumberFormat::nfUndefined:
    case TNumberFormat::nfNormal:
        // When binding under a comma locale, full stops become commas ("1234.5" gives "1234,5");
        // otherwise commas are dropped as thousands separators.
        result = forDB && commaLocale ? ReplaceAll(std::string(text), ".", ",")
                                      : ReplaceAll(std::string(text), ",", "");
        break;
    }
    if (forDB && DecimalSeparator != " " && !commaLocale) {
        result = ReplaceAll(std::move(result), ".", DecimalSeparator);
    }
    // A single-quoted pair is stripped before a double-quoted one, and then the blanks are
    // trimmed, so "'42'" gives "42".
    return Trim(Dequote(Dequote(std::move(result), '\''), '"'));
}

std::optional<std::string> TNumberFormatParser::ReadNumber(std::string_view text,
                                                           TNumberFormat format) const {
    const std::string t = Trim(Dequote(Dequote(Trim(text), '\''), '"'));
    switch (format) {
    case TNumberFormat::nfNethedland: {
        // A trailing minus stands for the sign; a text cannot carry both signs.
        if (!t.empty() && t.back() == '-') {
            // The text before the trailing minus must carry no sign of its own: "-5-" and "-" give
            // nothing, while "1.234,5-" gives "-1234.5".
            const std::string_view rest = std::string_view(t).substr(0, t.size() - 1);
            if (rest.empty() || rest.front() == '-' || rest.front() == '+') {
                return std::nullopt;
            }
            auto number = ReadDecimal(rest, '.', ',', false);
            return number ? std::optional<std::string>("-" + *number) : std::nullopt;
        }
        // Full stops group thousands and the comma marks the decimals, with no exponent: "1.234"
        // gives "1234", but "2.5" fails as a broken grouping.
        return ReadDecimal(t, '.', ',', false);
    }
    case TNumberFormat::nfBoolean: {
        const std::string word = AsciiLower(t);
        if (!IsOneOf(word, kBooleanWords)) {
            return std::nullopt;
        }
        return std::string(IsOneOf(word, kTrueWords) ? "1" : "0");
    }
    case TNumberFormat::nfHex: {
        // Unlike ConvertNumber, this accepts lower-case digits and keeps the value unsigned:
        // "ffffffffffffffff" gives "18446744073709551615". More than 16 digits give nothing
        // instead of throwing.
        if (t.empty() || t.size() > 16) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (const char c : t) {
            const char u = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
            if (!IsDigit(u) && !(u >= 'A' && u <= 'F')) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<std::uint64_t>(IsDigit(u) ? u - '0' : u - 'A' + 10);
        }
        return std::to_string(value);
    }
    case TNumberFormat::nfDollar: {
        std::string_view rest = t;
        std::string sign;
        // One sign may stand before the "$": "-$1,234.50" gives "-1234.50". "$-5" also reads,
        // because ReadDecimal takes its sign, but "-$-5" gives nothing.
        if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
            sign = rest.substr(0, 1);
            rest.remove_prefix(1);
        }
        if (StartsWithNoCase(rest, "US$")) {
            rest.remove_prefix(3);
        } else if (StartsWithNoCase(rest, "$")) {
            rest.remove_prefix(1);
        }
        if (!sign.empty() && !rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
            return std::nullopt;
        }
        return ReadDecimal(sign + std::string(rest), ',', '.', true);
    }
    case TNumberFormat::nfNumberInt:
    case TNumberFormat::nfNumberLong: {
        const std::string_view wrapper = format == TNumberFormat::nfNumberInt ? "NumberInt(" : "NumberLong(";
        // t.back() is reached only after the prefix test has shown that t is non-empty. The inside
        // of the wrapper is trimmed, so "numberlong( 42 )" gives "42". Only the format's own
        // wrapper counts: "NumberLong(5)" read as nfNumberInt falls to the bare reading and fails.
        if (StartsWithNoCase(t, wrapper) && t.back() == ')') {
            return ReadDecimal(
                TrimView(std::string_view(t).substr(wrapper.size(), t.size() - wrapper.size() - 1)), ',', '.',
                true);
        }
        return ReadDecimal(t, ',', '.', true);
    }
    case TNumberFormat::nfUndefined:
    case TNumberFormat::nfNormal:
        break;
    }
    // In the full-stop shape, commas group thousands and an exponent is allowed, so "1,234.5e3"
    // gives "1234.5e3" and "2,5" gives nothing.
    return ReadDecimal(t, ',', '.', true);
}

} // namespace kestrin
