#include "platform/Folders.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

TEST(FoldersTest, ExtractFileExtTakesTheLastDotOfTheNamePart) {
    const struct {
        const char* name;
        const char* ext;
    } cases[] = {
        {"*.csv", ".csv"},       {"*.*", ".*"},           {"/a.b/name", ""}, {".DS_Store", ".DS_Store"},
        {"dir/x.tar.gz", ".gz"}, {"session.LDR", ".LDR"}, {"noext", ""},     {"trailing.", "."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    }
}

} // namespace
} // namespace kestrin
