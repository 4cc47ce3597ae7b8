#pragma once
// A compiled Perl-compatible regular expression (PCRE2, 8-bit) with capture groups, for the places
// that need more than a yes/no answer: where a match lies, what its groups hold, every match.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace kestrin {

/// One match: the span of the whole match (group 0) and of each capture group. A group that took
/// no part in the match has no span.
class TPcreMatch {
public:
    struct TSpan {
        std::size_t Begin = 0;
        std::size_t End = 0;
    };

    TPcreMatch(std::string_view subject, std::vector<std::optional<TSpan>> spans);

    std::size_t Begin() const { return FSpans.front()->Begin; }
    std::size_t End() const { return FSpans.front()->End; }
    /// The whole matched text.
    std::string Text() const { return Group(0); }
    /// Number of capture groups, not counting the whole match.
    std::size_t GroupCount() const { return FSpans.size() - 1; }
    bool GroupMatched(std::size_t index) const { return index < FSpans.size() && FSpans[index].has_value(); }
    /// Text of group `index` (0 = whole match); empty for a group that took no part.
    std::string Group(std::size_t index) const;

private:
    std::string FSubject;
    std::vector<std::optional<TSpan>> FSpans;
};

/// A case-sensitive expression compiled once. Subjects are UTF-8; ill-formed sequences in a
/// subject match no part of the expression rather than making the match fail. \d, \s and \w keep their ASCII
/// meanings. Matching takes its own match data, so one compiled expression may be shared between threads.
class TPcreRegex {
public:
    /// Throws std::invalid_argument naming the expression and the compiler's message.
    explicit TPcreRegex(std::string_view pattern);
    ~TPcreRegex();
    TPcreRegex(TPcreRegex&&) noexcept;
    TPcreRegex& operator=(TPcreRegex&&) noexcept;
    TPcreRegex(const TPcreRegex&) = delete;
    TPcreRegex& operator=(const TPcreRegex&) = delete;

    const std::string& Pattern() const { return FPattern; }

    /// The first match at or after byte offset `start`.
    std::optional<TPcreMatch> Match(std::string_view subject, std::size_t start = 0) const;
    bool IsMatch(std::string_view subject) const { return Match(subject).has_value(); }
    /// The whole-match texts of all non-overlapping matches, left to right.
    std::vector<std::string> FindAll(std::string_view subject) const;

private:
    struct TCodeFree {
        void operator()(pcre2_real_code_8* code) const;
    };
    std::string FPattern;
    std::unique_ptr<pcre2_real_code_8, TCodeFree> FCode;
};

} // namespace kestrin
