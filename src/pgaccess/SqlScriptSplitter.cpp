/*
 * Cuts a script into statements in one left-to-right scan. TScriptScanner moves FPos past each
 * token and jumps whole string constants, quoted names, dollar-quoted bodies, line and block
 * comments and words, so only a ";" met at the top level ends a statement. Each statement is the
 * text from FStart up to that ";", trimmed, and is kept only when it is not blank. The text after
 * the last ";" becomes the final statement in the same way. SplitSqlScript builds one scanner per
 * call and returns what Run collected.
 */
#include "pgaccess/SqlScriptSplitter.h"

#include "platform/TextConv.h"

namespace kestrin {

namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 encoded non-ASCII name is scanned as one word.
bool IsIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '$';
}

/// Walks one script, remembering where the current statement began.
class TScriptScanner {
public:
    explicit TScriptScanner(std::string_view script) : FText(script) {}

    std::vector<std::string> Run() {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == ';') {
                EndStatement(FPos);
                ++FPos;
                FStart = FPos;
            } else if (c == '\'') {
                // The word branch has already consumed a leading "E", so the prefix counts only
                // when it is a one-letter word. In "SELECT E'a\'b'" backslashes escape; "WHERE'x'"
                // also ends in E, but as part of a longer word, so its backslashes stay literal.
                const bool escapes = FPos > 0 && (FText[FPos - 1] == 'E' || FText[FPos - 1] == 'e') &&
                                     (FPos < 2 || !IsIdentChar(FText[FPos - 2]));
                SkipQuoted('\'', escapes);
            } else if (c == '"') {
                SkipQuoted('"', false);
            } else if (c == '-' && Next() == '-') {
                const auto end = FText.find('\n', FPos);
                FPos = end == std::string_view::npos ? FText.size() : end + 1;
            } else if (c == '/' && Next() == '*') {
                SkipBlockComment();
            } else if (c == '$' && !(FPos > 0 && IsIdentChar(FText[FPos - 1]))) {
                SkipDollarQuoted();
            } else if (IsIdentStart(c)) {
                // A whole word at once, so that a "$" inside it is not taken for a dollar quote.
                ++FPos;
                while (FPos < FText.size() && IsIdentChar(FText[FPos])) {
                    ++FPos;
                }
            } else {
                ++FPos;
            }
        }
        // The text after the last ";", or the whole script when it has none, becomes the final
        // statement; a blank tail adds nothing.
        EndStatement(FText.size());
        return std::move(FStatements);
    }

private:
    char Next() const { return FPos + 1 < FText.size() ? FText[FPos + 1] : '\0'; }

    void EndStatement(std::size_t end) {
        // The slice stops before `end`, so the ";" itself is never part of the statement.
        std::string statement = Trim(FText.substr(FStart, end - FStart));
        if (!statement.empty()) {
            FStatements.push_back(std::move(statement));
        }
    }

    // 'it''s', "a""b", and E'\'' where a backslash escapes the next character.
    void SkipQuoted(char quote, bool backslashEscapes) {
        ++FPos;
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (backslashEscapes && c == '\\') {
                // Stepping two characters passes over the escaped one, so "\'" does not close the
                // constant.
                FPos += 2;
            } else if (c == quote) {
                // A doubled quote stands for one quote character inside the constant or name and
                // does not end it.
                if (Next() == quote) {
                    FPos += 2;
                } else {
                    ++FPos;
                    return;
                }
            } else {
                ++FPos;
            }
        }
        // Clamps the position, which a backslash as the last character leaves one past the end;
        // the unterminated rest stays in the current statement.
        FPos = FText.size();
    }

    // Block comments nest in PostgreSQL.
    void SkipBlockComment() {
        int depth = 0;
        while (FPos < FText.size()) {
            if (FText[FPos] == '/' && Next() == '*') {
                ++depth;
                FPos += 2;
            } else if (FText[FPos] == '*' && Next() == '/') {
                FPos += 2;
                if (--depth == 0) {
                    return;
                }
            } else {
                ++FPos;
            }
        }
    }

    // $$...$$ or $tag$...$tag$; a "$" followed by a digit is a parameter, not a quote.
    void SkipDollarQuoted() {
        // Scans the tag after the "$". For "$body$", end stops on the second "$". For "$1", a
        // digit cannot start a tag, so end stays on "1" and the "$" is passed over as an ordinary
        // character.
        std::size_t end = FPos + 1;
        if (end < FText.size() && IsIdentStart(FText[end])) {
            while (end < FText.size() && IsIdentChar(FText[end]) && FText[end] != '$') {
                ++end;
            }
        }
        if (end >= FText.size() || FText[end] != '$') {
            ++FPos;
            return;
        }
        // The tag includes both dollar signs, e.g. "$body$", and the quoted text ends at its next
        // occurrence; without one, the body runs to the end of the script.
        const std::string_view tag = FText.substr(FPos, end - FPos + 1);
        const auto close = FText.find(tag, end + 1);
        FPos = close == std::string_view::npos ? FText.size() : close + tag.size();
    }

    std::string_view FText;
    std::size_t FPos = 0;
    std::size_t FStart = 0;
    std::vector<std::string> FStatements;
};

} // namespace

std::vector<std::string> SplitSqlScript(std::string_view script) {
    return TScriptScanner(script).Run();
}

} // namespace kestrin
