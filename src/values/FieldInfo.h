#pragma once
// One column of a table to create, as the table creator writes it.

#include <string>

namespace kestrin {

/// A column of a CREATE TABLE statement: name, type text, flags and default text.
struct TFieldInfo {
    std::string FieldName;
    std::string FieldType;
    bool NotNull = false;
    bool PrimaryKey = false;
    bool AutoInc = false;
    /// The default value as the user typed it; empty for none.
    std::string DefaultValue;
};

} // namespace kestrin
