#pragma once
// Splitting one record's text into fields, and the names under which delimiters and quote
// characters are stored in session files.

#include "textsource/FieldList.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrin {

/// "TAB" gives U+0009, "WHITESPACE" U+0020, the empty name none (U+0000), any other name its
/// first character.
char32_t DelimiterFromName(std::string_view name);
/// The inverse of DelimiterFromName: none gives the empty name, any other character itself.
std::string DelimiterToName(char32_t delimiter);
/// The first character of the name, or none for the empty name.
char32_t QuoteFromName(std::string_view name);
/// The quote character as stored: the character itself, empty for none.
std::string QuoteToName(char32_t quote);

/// Splits a record text into fields at a delimiter, honouring one quote character.
///
/// Rules: leading blanks (U+0001..U+0020 except TAB, and except a delimiter other than the space) of
/// every field are dropped; an unquoted field runs to the delimiter, control characters included
/// (exporters write a vertical tab for a line break in a cell); a field that
/// starts with the quote character runs to the next single quote character, a doubled quote
/// standing for one, or to the end of the text; a delimiter that is the last character of the
/// text adds one empty field; NUL is an ordinary character, as it is in the lines. Delimiter
/// and quote are Unicode code points; the text is UTF-8.
class TLineTextParser {
public:
    /// Result of the last Parse: views of Text, valid while Text is unchanged.
    TFieldList Fields;
    std::string Text;
    char32_t Delimiter = U',';
    /// U+0000 for none.
    char32_t Quote = 0;

    /// Replaces Fields with the fields of Text.
    void Parse() { Split(Text, Fields); }
    /// Splits `text` with this parser's delimiter and quote into `fields` (cleared first). The
    /// fields are views of `text` except those that needed unescaping.
    void Split(std::string_view text, TFieldList& fields);
    /// Byte offset at which the last field of the last Split began (its opening quote, or its
    /// first character after the blanks); the text's size when it gave no fields. The fields of a
    /// text that extends that text at its end are the ones before this field followed by the
    /// fields of the extended text from this offset on.
    std::size_t LastFieldStart() const { return FLastFieldStart; }
    /// True when the last Split ended inside a quoted field that has no closing quote: a record
    /// text that goes on in the next line continues that value.
    bool EndedInQuote() const { return FEndedInQuote; }

private:
    struct TCodeBytes {
        char Bytes[4] = {};
        std::size_t Length = 0;
    };
    static TCodeBytes Encode(char32_t cp);
    void Prepare();
    /// Split for a delimiter and quote below U+0080 (byte compares only).
    /// Both return the offset of the last field (see LastFieldStart).
    std::size_t SplitAscii(std::string_view text, TFieldList& fields, bool& openQuote) const;
    std::size_t SplitGeneral(std::string_view text, TFieldList& fields, bool& openQuote);

    /// Delimiter and quote the cached tables below were built for.
    char32_t FPreparedDelimiter = 0xFFFFFFFF;
    char32_t FPreparedQuote = 0xFFFFFFFF;
    TCodeBytes FDelim;
    TCodeBytes FQuote;
    /// Bytes that end an unquoted field: the delimiter's first byte, which is then checked in full.
    std::array<bool, 256> FStop{};
    std::size_t FLastFieldStart = 0;
    bool FEndedInQuote = false;
};

/// Number of occurrences of the code point `cp` in the UTF-8 text.
std::size_t CountCodePoint(std::string_view text, char32_t cp);

} // namespace kestrin
