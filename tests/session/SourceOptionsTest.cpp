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

TEST(SourceOptionsTest, AllColumnsSelectedByNamesOrCount) {
    TBareSourceOptions options;
    options.OriginColumnNames = {"a", "b"};
    options.SelectedColumnIndexes = {1, 0};
    EXPECT_TRUE(options.IsAllColumnsSelected()) << "without names the count decides";
    options.SelectedColumnNames = {"b", "a"};
    EXPECT_FALSE(options.IsAllColumnsSelected());
    options.SelectedColumnNames = {"a", "b"};
    EXPECT_TRUE(options.IsAllColumnsSelected());
    std::string text;
    options.Describe(text);
    EXPECT_EQ(text, "DataConvertModel class TBareSourceOptions\r\nSource:bare");
}

} // namespace
} // namespace kestrin
