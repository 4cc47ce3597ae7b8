/*
 * Checks that field type codes and names map both ways, that name lookup ignores case and rejects
 * unknown names, and that every code below FieldTypeCount survives a round trip through its name.
 */
#include "values/FieldType.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

TEST(FieldTypeTest, CodesAndNamesKeepTheirOrder) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {{0, "ftUnknown"}, {1, "ftString"},    {3, "ftInteger"}, {11, "ftDateTime"},
                 {16, "ftMemo"},   {25, "ftLargeint"}, {35, "ftGuid"},   {49, "ftTimeStampOffset"},
                 {51, "ftSingle"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FieldTypeName(static_cast<TFieldType>(c.code)), c.name);
        EXPECT_EQ(FieldTypeFromName(c.name), static_cast<TFieldType>(c.code));
    }
    // Lookup ignores case; an unknown name gives nullopt rather than ftUnknown.
    EXPECT_EQ(FieldTypeFromName("FTSTRING"), TFieldType::ftString);
    EXPECT_EQ(FieldTypeFromName("varchar"), std::nullopt);
    for (int code = 0; code < FieldTypeCount; ++code) {
        EXPECT_EQ(FieldTypeFromName(FieldTypeName(static_cast<TFieldType>(code))),
                  static_cast<TFieldType>(code));
    }
}

} // namespace
} // namespace kestrin
