#include "values/DateFormatDetector.h"

#include "platform/TextConv.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace kestrin {
namespace {

using TPcreCode = std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>;
using TPcreMatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

// Subjects are UTF-8, so "." takes a whole character; an ill-formed subject simply matches
// nothing instead of failing. Without PCRE2_UCP, \d, \s and \w keep their ASCII meanings.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;

TPcreCode Compile(const TDateFormatEntry& entry) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    TPcreCode code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(entry.Expression.data()),
                                 entry.Expression.size(), kCompileOptions, &errorCode, &errorOffset, nullptr),
                   &pcre2_code_free);
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        throw std::logic_error("Date format \"" + entry.Name +
                               "\": " + reinterpret_cast<const char*>(message) + " at offset " +
                               std::to_string(errorOffset));
    }
    // Machine code where the platform allows it; the interpreter otherwise, with the same results.
    pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    return code;
}

/// The table's expressions, compiled once per process on first use, in table order.
const std::vector<TPcreCode>& CompiledExpressions() {
    static const std::vector<TPcreCode> codes = [] {
        std::vector<TPcreCode> result;
        result.reserve(DateFormatEntries().size());
        for (const auto& entry : DateFormatEntries()) {
            result.push_back(Compile(entry));
        }
        return result;
    }();
    return codes;
}

/// Match data for the calling thread. Only whether an expression matches is asked, so room for
/// the whole-match pair is enough.
pcre2_match_data* ThreadMatchData() {
    thread_local const TPcreMatchData matchData(pcre2_match_data_create(1, nullptr), &pcre2_match_data_free);
    if (!matchData) {
        throw std::bad_alloc();
    }
    return matchData.get();
}

/// Removes one enclosing pair of `quote` characters; a doubled quote inside becomes one.
void Dequote(std::string& text, char quote) {
    if (text.size() < 2 || text.front() != quote || text.back() != quote) {
        return;
    }
    std::string inner;
    inner.reserve(text.size() - 2);
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        inner += text[i];
        if (text[i] == quote && i + 2 < text.size() && text[i + 1] == quote) {
            ++i;
        }
    }
    text = std::move(inner);
}

bool IsRegexBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// Cuts every run of more than two blanks down to its first and last blank. No expression can
/// tell the shorter run from the longer (blanks are matched only by "\s+", or by a single "." that
/// must be followed by a digit), but runs of thousands of blanks between two "\s+" make the tries
/// take time quadratic in the run's length.
void ShortenBlankRuns(std::string& text) {
    std::size_t out = 0;
    for (std::size_t in = 0; in < text.size();) {
        if (!IsRegexBlank(text[in])) {
            text[out++] = text[in++];
            continue;
        }
        const std::size_t start = in;
        while (in < text.size() && IsRegexBlank(text[in])) {
            ++in;
        }
        text[out++] = text[start];
        if (in - start > 1) {
            text[out++] = text[in - 1];
        }
    }
    text.resize(out);
}

} // namespace

std::string PrepareDateText(std::string_view value) {
    std::string text = Trim(value);
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    Dequote(text, '"');
    Dequote(text, '\'');
    return text;
}

TDateFormatDetector::TDateFormatDetector() {
    CompiledExpressions();
}

const std::vector<TDateFormatEntry>& TDateFormatDetector::Entries() const {
    return DateFormatEntries();
}

std::string TDateFormatDetector::Detect(std::string_view value) const {
    std::string text = PrepareDateText(value);
    ShortenBlankRuns(text);
    const auto& codes = CompiledExpressions();
    pcre2_match_data* matchData = ThreadMatchData();
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // A too-small ovector gives 0, which is still a match; errors and no-match are negative.
        if (pcre2_match(codes[i].get(), subject, text.size(), 0, 0, matchData, nullptr) >= 0) {
            return DateFormatEntries()[i].Name;
        }
    }
    return std::string(CannotDetectFormat);
}

} // namespace kestrin
