/*
 * Wraps PCRE2's 8-bit API: the constructor compiles the pattern once, tries JIT compilation, and
 * leaves the compiled code owned by FCode through TCodeFree. Match creates fresh match data from
 * that code on each call and runs one search from a byte offset. It then turns the output vector
 * into a TPcreMatch, which holds a copy of the subject and one optional span per group. FindAll
 * calls Match repeatedly, moving the start past each match.
 */
#include "platform/Pcre.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <stdexcept>

namespace kestrin {

namespace {

// UTF mode reads pattern and subject as UTF-8; PCRE2_MATCH_INVALID_UTF lets a subject with
// ill-formed bytes be searched instead of rejected with an error.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;

struct TMatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

} // namespace

TPcreMatch::TPcreMatch(std::string_view subject, std::vector<std::optional<TSpan>> spans)
    : FSubject(subject), FSpans(std::move(spans)) {}

std::string TPcreMatch::Group(std::size_t index) const {
    if (!GroupMatched(index)) {
        return {};
    }
    const TSpan& span = *FSpans[index];
    // Spans are byte offsets into FSubject, the copy taken at construction, so the text stays
    // readable after the caller's subject is gone.
    return FSubject.substr(span.Begin, span.End - span.Begin);
}

void TPcreRegex::TCodeFree::operator()(pcre2_real_code_8* code) const {
    pcre2_code_free(code);
}

TPcreRegex::TPcreRegex(std::string_view pattern) : FPattern(pattern) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    FCode.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(FPattern.data()), FPattern.size(), kCompileOptions,
                              &errorCode, &errorOffset, nullptr));
    if (!FCode) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        throw std::invalid_argument("Regular expression \"" + FPattern +
                                    "\": " + reinterpret_cast<const char*>(message) + " at offset " +
                                    std::to_string(errorOffset));
    }
    // Machine code where the platform allows it; the interpreter otherwise, with the same results.
    pcre2_jit_compile(FCode.get(), PCRE2_JIT_COMPLETE);
}

TPcreRegex::~TPcreRegex() = default;
TPcreRegex::TPcreRegex(TPcreRegex&&) noexcept = default;
TPcreRegex& TPcreRegex::operator=(TPcreRegex&&) noexcept = default;

std::optional<TPcreMatch> TPcreRegex::Match(std::string_view subject, std::size_t start) const {
    // A start equal to the subject size is allowed, so an empty match at the very end can still be
    // found.
    if (start > subject.size()) {
        return std::nullopt;
    }
    const std::unique_ptr<pcre2_match_data, TMatchDataFree> data(
        pcre2_match_data_create_from_pattern(FCode.get(), nullptr));
    if (!data) {
        throw std::bad_alloc();
    }
    const int rc = pcre2_match(FCode.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                               start, 0, data.get(), nullptr);
    if (rc < 0) {
        return std::nullopt;
    }
    const uint32_t pairs = pcre2_get_ovector_count(data.get());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    std::vector<std::optional<TPcreMatch::TSpan>> spans(pairs);
    // Groups beyond the returned count, and groups that did not take part, stay unset.
    for (uint32_t i = 0; i < pairs && i < static_cast<uint32_t>(rc == 0 ? pairs : rc); ++i) {
        if (ovector[2 * i] != PCRE2_UNSET) {
            spans[i] = TPcreMatch::TSpan{ovector[2 * i], ovector[2 * i + 1]};
        }
    }
    return TPcreMatch(subject, std::move(spans));
}

std::vector<std::string> TPcreRegex::FindAll(std::string_view subject) const {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= subject.size()) {
        const auto match = Match(subject, start);
        if (!match) {
            break;
        }
        result.push_back(match->Text());
        // An empty match moves on by one byte so the search always advances.
        start = match->End() > match->Begin() ? match->End() : match->End() + 1;
    }
    return result;
}

} // namespace kestrin
