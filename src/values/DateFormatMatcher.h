#pragma once
// Proposes a date format for a mapped field from the sample of its source column.

#include "values/DateFormatParser.h"

#include <cstddef>
#include <memory>
#include <string>

namespace kestrin {

class TTableStruct;

/// The inactive matcher: proposes nothing. Subclasses decide which fields are dates and which
/// parser reads the sample.
class TDateFormatMatcher {
public:
    /// A matcher with its own parser, or none.
    explicit TDateFormatMatcher(std::unique_ptr<TDateFormatParser> parser = nullptr);
    virtual ~TDateFormatMatcher();
    TDateFormatMatcher(const TDateFormatMatcher&) = delete;
    TDateFormatMatcher& operator=(const TDateFormatMatcher&) = delete;

    /// The parser that reads the sample; null when there is none.
    virtual TDateFormatParser* Parser();
    /// The database format of the column's last usable sample value.
    virtual std::string MatchFormat(std::size_t column, const TSampleRows& rows);
    virtual bool IsActive() const { return false; }
    virtual bool IsDateField(const std::string& name) const;

    /// The format proposed for field `name`, read from sample column `column`: empty when the
    /// matcher is inactive, the field is no date field or there is no parser.
    std::string ProposeFormat(const std::string& name, std::size_t column, const TSampleRows& rows);

private:
    std::unique_ptr<TDateFormatParser> FParser;
};

/// The matcher of a table destination: the fields whose type is in the date group of the
/// destination structure get a format, read by the structure's parser.
class TTableDateFormatMatcher : public TDateFormatMatcher {
public:
    /// `structure` is borrowed and must outlive the matcher.
    explicit TTableDateFormatMatcher(TTableStruct& structure) : FStructure(structure) {}

    TDateFormatParser* Parser() override;
    bool IsActive() const override { return true; }
    bool IsDateField(const std::string& name) const override;

private:
    TTableStruct& FStructure;
};

/// The matcher of a file destination: every field may be a date; formats the statement text
/// cannot use (spreadsheet serial numbers, year-month numbers) are not proposed.
class TFileDateFormatMatcher : public TDateFormatMatcher {
public:
    /// `structure` is borrowed and must outlive the matcher.
    explicit TFileDateFormatMatcher(TTableStruct& structure) : FStructure(structure) {}

    TDateFormatParser* Parser() override;
    std::string MatchFormat(std::size_t column, const TSampleRows& rows) override;
    bool IsActive() const override { return true; }
    bool IsDateField(const std::string&) const override { return true; }

private:
    TTableStruct& FStructure;
};

} // namespace kestrin
