/*
 * Proposes date formats for mapped fields. The base matcher is inactive and treats no field as a
 * date, so it proposes nothing. The table matcher uses the destination structure's parser for the
 * structure's date fields. The file matcher accepts every field and drops formats a file statement
 * cannot use.
 */
#include "values/DateFormatMatcher.h"

#include "platform/TextConv.h"
#include "values/TableStruct.h"

namespace kestrin {

TDateFormatMatcher::TDateFormatMatcher(std::unique_ptr<TDateFormatParser> parser)
    : FParser(std::move(parser)) {}

TDateFormatMatcher::~TDateFormatMatcher() = default;

TDateFormatParser* TDateFormatMatcher::Parser() {
    return FParser.get();
}

std::string TDateFormatMatcher::MatchFormat(std::size_t column, const TSampleRows& rows) {
    TDateFormatParser* parser = Parser();
    // Without a parser the proposal is empty rather than the default format.
    return parser ? parser->ColumnDBFormat(rows, column) : std::string();
}

bool TDateFormatMatcher::IsDateField(const std::string&) const {
    return false;
}

std::string TDateFormatMatcher::ProposeFormat(const std::string& name, std::size_t column,
                                              const TSampleRows& rows) {
    // The checks short-circuit in this order, so a subclass's IsDateField and Parser are consulted
    // only for an active matcher.
    if (!IsActive() || !IsDateField(name) || !Parser()) {
        return {};
    }
    return MatchFormat(column, rows);
}

TDateFormatParser* TTableDateFormatMatcher::Parser() {
    return &FStructure.DateParser();
}

bool TTableDateFormatMatcher::IsDateField(const std::string& name) const {
    return FStructure.IsDateField(name);
}

TDateFormatParser* TFileDateFormatMatcher::Parser() {
    return &FStructure.DateParser();
}

// Takes the format name of the column's last non-empty value and turns it into a database format
// only when it is usable.
std::string TFileDateFormatMatcher::MatchFormat(std::size_t column, const TSampleRows& rows) {
    TDateFormatParser& parser = *Parser();
    const std::string format = parser.ColumnFormat(rows, column);
    const std::string lower = AsciiLower(format);
    // "yyyymm" is compared with exact case; "cannot detect" and any name containing "excel" are
    // compared case-insensitively.
    if (lower == "cannot detect" || lower.find("excel") != std::string::npos || format == "yyyymm") {
        return {};
    }
    return parser.ToDBFormat(format);
}

} // namespace kestrin
