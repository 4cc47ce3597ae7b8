/*
 * Checks an import run's bookkeeping. EveryRecordOnce uses the counts LastCount reads from the log
 * to split the source keys by position into three bands. It tallies the table keys and the bad-row
 * keys into maps and crosses each source key off them, so any count left over is a stray or a
 * duplicate. Faults are all counted, but only the first ten are written into the message.
 * BadFileKeys and NotProcessedCount help tests build a TRunAccount.
 */
#include "support/RunAccounting.h"

#include "support/TestSupport.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>

namespace kestrin::test {

namespace {

/// The number before the last occurrence of " " + `words` in the log; -1 when none.
long long LastCount(const std::string& log, const std::string& words) {
    const std::string marker = " " + words;
    std::size_t at = log.rfind(marker);
    while (at != std::string::npos) {
        std::size_t begin = at;
        // Walks back over the digits just before the marker, so "... 12 records not processed"
        // gives 12. An occurrence with no digit before it is passed over for an earlier one.
        while (begin > 0 && std::isdigit(static_cast<unsigned char>(log[begin - 1]))) {
            --begin;
        }
        if (begin < at) {
            // Only digits are taken, so the count has no sign. A very long run of digits makes
            // stoll throw std::out_of_range.
            return std::stoll(log.substr(begin, at - begin));
        }
        // At position 0, at - 1 would wrap to npos and search the whole text again, looping
        // forever, so the search stops there.
        at = at == 0 ? std::string::npos : log.rfind(marker, at - 1);
    }
    return -1;
}

std::map<std::string, int> Tally(const std::vector<std::string>& keys) {
    std::map<std::string, int> tally;
    for (const auto& key : keys) {
        ++tally[key];
    }
    return tally;
}

} // namespace

long long NotProcessedCount(const std::string& log) {
    return LastCount(log, "records not processed");
}

std::vector<std::string> BadFileKeys(const std::string& path, bool header) {
    std::vector<std::string> keys;
    if (!std::filesystem::exists(path)) {
        return keys;
    }
    std::string text = ReadFile(path);
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    std::istringstream lines(text);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // exchange clears the flag on the first line whatever header is, so only that line is ever
        // skipped, even when it is empty.
        if (std::exchange(first, false) && header) {
            continue;
        }
        if (line.empty()) {
            continue;
        }
        std::string key;
        // A quoted key ends at its closing quote, with a doubled quote kept once: "a""b",x gives
        // a"b. An unclosed quote takes the rest of the line.
        if (line[0] == '"' || line[0] == '\'') {
            const char quote = line[0];
            for (std::size_t i = 1; i < line.size(); ++i) {
                if (line[i] == quote) {
                    if (i + 1 < line.size() && line[i + 1] == quote) {
                        key += quote;
                        ++i;
                        continue;
                    }
                    break;
                }
                key += line[i];
            }
        } else {
            // An unquoted key runs to the first comma, or the whole line when there is none.
            key = line.substr(0, line.find(','));
        }
        keys.push_back(key);
    }
    return keys;
}

::testing::AssertionResult EveryRecordOnce(const TRunAccount& run) {
    // A count missing from the log (-1) is read as 0.
    const long long notProcessed = std::max(0LL, NotProcessedCount(run.Log));
    const long long unknown = std::max(0LL, LastCount(run.Log, "records with an unknown outcome"));
    const auto total = static_cast<long long>(run.Source.size());
    if (notProcessed + unknown > total) {
        return ::testing::AssertionFailure()
               << "the log tells of " << notProcessed << " records not processed and " << unknown
               << " undecided, the source has " << total;
    }
    // Example: 10 source keys, 3 not processed and 2 unknown give indices 0–4 that must each be in
    // exactly one place, 5–6 undecided, and 7–9 untouched.
    const long long firstUnknown = total - notProcessed - unknown;
    const long long firstNotProcessed = total - notProcessed;
    std::map<std::string, int> table = Tally(run.Table);
    std::map<std::string, int> bad = Tally(run.BadFile);
    std::ostringstream faults;
    int faultCount = 0;
    const auto fault = [&](const std::string& text) {
        if (++faultCount <= 10) {
            faults << "\n  " << text;
        }
    };
    long long undecidedLoaded = 0;
    for (long long i = 0; i < total; ++i) {
        const std::string& key = run.Source[static_cast<std::size_t>(i)];
        const int inTable = table[key];
        const int inBad = bad[key];
        // Zeroing crosses the key off, so a key repeated in the source sees 0 the second time and
        // faults. Whatever stays above 0 is reported further on.
        table[key] = 0;
        bad[key] = 0;
        const std::string what = "record " + key + " (table " + std::to_string(inTable) + ", bad-row file " +
                                 std::to_string(inBad) + ")";
        if (i < firstUnknown) {
            if (inTable + inBad != 1) {
                fault(what + ": not in exactly one place");
            }
        } else if (i < firstNotProcessed) {
            if (inBad != 0 || inTable > 1) {
                fault(what + ": undecided, but in the bad-row file or twice in the table");
            }
            undecidedLoaded += inTable;
        } else if (inTable + inBad != 0) {
            fault(what + ": told as not processed, yet loaded or rejected");
        }
    }
    // The undecided records were in one transaction, so either none of them or all unknown ones
    // are loaded.
    if (undecidedLoaded != 0 && undecidedLoaded != unknown) {
        fault(std::to_string(undecidedLoaded) + " of the " + std::to_string(unknown) +
              " undecided records are in the table: a transaction is all or nothing");
    }
    for (const auto& [key, count] : table) {
        if (count > 0) {
            fault("table holds " + key + ", which is no selected source record (or is there again)");
        }
    }
    for (const auto& [key, count] : bad) {
        if (count > 0) {
            fault("bad-row file holds " + key + ", which is no selected source record (or is there again)");
        }
    }
    if (faultCount > 0) {
        return ::testing::AssertionFailure() << faultCount << " accounting faults:" << faults.str();
    }
    return ::testing::AssertionSuccess() << total << " records accounted for";
}

} // namespace kestrin::test
