/*
 * Tests the column-selection rules of the TSourceOptions base class through a subclass that builds
 * no reader. The tests set the origin columns, the selected indexes and the selected names
 * directly, then check how the base class validates, resolves, judges and describes that
 * selection.
 */
#include "session/SourceOptions.h"

#include "textsource/DataReader.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

/// A source without a reader, for the selection rules of the base class.
class TBareSourceOptions : public TSourceOptions {
public:
    std::unique_ptr<TDataReader> CreateDataReader() override { return nullptr; }
    void ConfigDataReader() override {}
    std::string GetSourceName() const override { return "bare"; }
    // Lets a case turn name matching off, so the headerless case can check that saved indexes
    // stand even when the names differ.
    bool MatchColumnsByName() const override { return ByName; }
    bool ByName = true;
};

TEST(SourceOptionsTest, ValidateSelectionDropsIndexesOutsideTheColumns) {
    const std::vector<std::pair<std::vector<int>, std::size_t>> cases{
        {{0, 2}, 2u}, {{0, 3}, 0u}, {{-1, 1}, 0u}, {{}, 0u}};
    for (const auto& [indexes, expected] : cases) {
        TBareSourceOptions options;
        options.OriginColumnNames = {"a", "b", "c"};
        options.SelectedColumnIndexes = indexes;
        options.SelectedColumnNames = {"kept"};
        options.ValidateSelection();
        EXPECT_EQ(options.SelectedColumnIndexes.size(), expected);
        EXPECT_EQ(options.SelectedColumnNames, (std::vector<std::string>{"kept"}));
    }
}

// The saved indexes stand while they name the selected columns; a changed file is matched by
// name, the k-th selection of a name taking its k-th occurrence.
TEST(SourceOptionsTest, SelectedIndexesKeptOrFoundAgainByName) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Origin;
        std::vector<int> Indexes;
        std::vector<std::string> Names;
        bool ByName;
        std::vector<int> Expected;
    };
    const std::vector<TCase> cases = {
        {"duplicate_second_kept", {"x", "x", "y"}, {1, 2}, {"x", "y"}, true, {1, 2}},
        {"duplicates_swapped_kept", {"x", "x", "y"}, {1, 0}, {"x", "x"}, true, {1, 0}},
        {"moved_column_found", {"y", "a", "x"}, {0, 1}, {"a", "x"}, true, {1, 2}},
        {"kth_duplicate_after_change", {"z", "x", "x"}, {0, 1}, {"x", "x"}, true, {1, 2}},
        {"missing_name", {"a", "b"}, {0, 1}, {"a", "c"}, true, {0, -1}},
        {"without_names_indexes_stand", {"a", "b"}, {1}, {}, true, {1}},
        {"headerless_indexes_stand", {"1", "1", "2"}, {1, 2}, {"7", "8"}, false, {1, 2}},
    };
    for (const TCase& c : cases) {
        TBareSourceOptions options;
        options.ByName = c.ByName;
        options.OriginColumnNames = c.Origin;
        options.SelectedColumnIndexes = c.Indexes;
        options.SelectedColumnNames = c.Names;
        EXPECT_EQ(options.ResolveSelectedIndexes(), c.Expected) << c.Name;
    }
}

TEST(SourceOptionsTest, AllColumnsSelectedByNamesOrCount) {
    TBareSourceOptions options;
    options.OriginColumnNames = {"a", "b"};
    options.SelectedColumnIndexes = {1, 0};
    // Two indexes over two columns count as all columns, even in reversed order, while no names
    // are set.
    EXPECT_TRUE(options.IsAllColumnsSelected()) << "without names the count decides";
    options.SelectedColumnNames = {"b", "a"};
    // Once names are set they must follow the origin's order, so {"b", "a"} is not all columns.
    EXPECT_FALSE(options.IsAllColumnsSelected());
    options.SelectedColumnNames = {"a", "b"};
    EXPECT_TRUE(options.IsAllColumnsSelected());
    std::string text;
    options.Describe(text);
    // The description is the class name followed by GetSourceName().
    EXPECT_EQ(text, "DataConvertModel class TBareSourceOptions\r\nSource:bare");
}

} // namespace
} // namespace kestrin
