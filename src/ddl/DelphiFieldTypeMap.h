#pragma once
// Column types for the field types that type inference gives a text file's columns: the type
// written in the CREATE TABLE statement of a destination table made from the file.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrin {

/// Maps a field-type name (such as "ftString") to a column type of the selected database kind.
/// A lookup table exists for PostgreSQL only: the program's destinations are PostgreSQL tables.
/// Text columns take the configured default column type (config.ini, "DBImport",
/// "DefaultFieldType") when one is set; it is read at every lookup, so a change applies at once.
class TDelphiFieldTypeMap {
public:
    /// Type key (a field-type name in lower case without "ft") -> column type text.
    using TTypeTable = std::vector<std::pair<std::string_view, std::string_view>>;

    TDelphiFieldTypeMap();

    /// Remembers the type and selects the table of its kind (the normalised type in lower case);
    /// a kind without a table leaves the previous selection.
    void SetDBType(const std::string& dbType);
    /// The database type last given to SetDBType.
    const std::string& DBType() const { return FDBType; }

    /// The column type for a field-type name in any letter case; the "unknown" row for a name
    /// without a row of its own; empty while no table is selected.
    std::string GetDBFieldType(std::string_view fieldTypeName) const;

private:
    /// Database kind -> its table.
    std::vector<std::pair<std::string, const TTypeTable*>> FTables;
    const TTypeTable* FTable = nullptr; // the selected table, one of FTables
    std::string FDBType;
};

} // namespace kestrin
