#pragma once
// The date parser used with PostgreSQL: database formats are templates of its to_timestamp
// function, and values are cleaned of what those templates cannot read.

#include "values/DateFormatParser.h"

namespace kestrin {

/// PostgreSQL's date parser. Format names become upper-case to_timestamp templates (fractions as
/// MS or US, a literal T quoted); values get English AM/PM and month words, the ISODate wrapper
/// removed and the time-zone offset dropped (the clock time of the source is stored unchanged);
/// English month names written out become their abbreviations, and fractions of more than six
/// digits are rounded to microseconds, the most its templates read.
class TPostgresDateFormatParser : public TDateFormatParser {
public:
    TPostgresDateFormatParser() = default;
    explicit TPostgresDateFormatParser(const TRegionalSettings& regional) : TDateFormatParser(regional) {}

    std::string ToDBFormat(std::string_view name) const override;
    std::string ToDBParamFormat(std::string_view format) const override;

protected:
    void NormalizeForDB() override;
    bool NormalizesForDB(std::string_view name) const override;

private:
    void DropTimeZone();
    void AbbreviateMonthNames();
    void RoundFractionToMicroseconds();
};

} // namespace kestrin
