#pragma once
// Helpers shared by the table-creation tests.

#include "app/Settings.h"

#include <string>

namespace kestrin::test {

/// Sets the configured default text column type for the object's lifetime.
class TScopedDefaultFieldType {
public:
    explicit TScopedDefaultFieldType(std::string value) : FOld(TDBImportSettings::DefaultFieldType) {
        TDBImportSettings::DefaultFieldType = std::move(value);
    }
    ~TScopedDefaultFieldType() { TDBImportSettings::DefaultFieldType = FOld; }
    TScopedDefaultFieldType(const TScopedDefaultFieldType&) = delete;
    TScopedDefaultFieldType& operator=(const TScopedDefaultFieldType&) = delete;

private:
    std::string FOld;
};

} // namespace kestrin::test
