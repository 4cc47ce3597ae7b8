#pragma once
// The accounting of an import run: every selected source record ends in exactly one place.

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrin::test {

/// Where the records of one run went, each record named by its key (a unique field of the source,
/// such as an id).
struct TRunAccount {
    /// The keys of the selected source records, in source order.
    std::vector<std::string> Source;
    /// The keys found in the destination table (each as often as it is there).
    std::vector<std::string> Table;
    /// The keys found in the bad-row file (each as often as it is there).
    std::vector<std::string> BadFile;
    /// The run's log text (session log and program log together).
    std::string Log;
};

/// Checks that every source record is in exactly one place: loaded into the table, in the bad-row
/// file, or among the records the log tells as not processed ("n records not processed: " +
/// reason; they are the last n of the source). Records the log names as undecided ("m records
/// with an unknown outcome", the m before those) are each in the table at most once and never in
/// the bad-row file, and all of them or none are in the table. Nothing else may be in the table
/// or the bad-row file.
::testing::AssertionResult EveryRecordOnce(const TRunAccount& run);

/// The first field of every data line of a bad-row file (byte-order mark and, when `header`, the
/// first line skipped; fields quoted with doubled quotes inside).
std::vector<std::string> BadFileKeys(const std::string& path, bool header = true);

/// The number n of the last "n records not processed" line of a log; -1 when there is none.
long long NotProcessedCount(const std::string& log);

} // namespace kestrin::test
