#pragma once
// The description of one table as the data dictionary reads it and the table creator writes it:
// column names and name=value lists of types, flags, defaults and indexes.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrin {

/// An ordered list of name=value pairs whose names are looked up without regard to ASCII case.
class TNameValueList {
public:
    using TPair = std::pair<std::string, std::string>;

    /// The value of `name`; empty when absent.
    std::string Value(std::string_view name) const;
    /// Sets the value of `name`, adding the pair at the end when it is new.
    void SetValue(std::string_view name, std::string value);
    bool Contains(std::string_view name) const { return IndexOf(name) >= 0; }
    std::size_t Count() const { return FPairs.size(); }
    bool Empty() const { return FPairs.empty(); }
    void Clear() { FPairs.clear(); }
    const std::vector<TPair>& Pairs() const { return FPairs; }
    std::vector<TPair>& Pairs() { return FPairs; }
    auto begin() const { return FPairs.begin(); }
    auto end() const { return FPairs.end(); }

private:
    /// Position of `name`, -1 when absent.
    int IndexOf(std::string_view name) const;
    std::vector<TPair> FPairs;
};

/// One table: schema, name, and its columns, flags ("-1"/"0"), defaults and indexes.
struct TTableInfo {
    std::string SchemaName;
    std::string TableName;
    /// Column names in table order.
    std::vector<std::string> FieldNames;
    /// Column name -> type text such as "character varying(50)".
    TNameValueList FieldTypes;
    /// Column name -> "-1" when the column rejects nulls, else "0".
    TNameValueList NotNulls;
    /// Column name -> "-1" for the columns of the primary key.
    TNameValueList PrimaryKeys;
    /// Column name -> "-1" for auto-increment columns (filled by table creation only).
    TNameValueList AutoIncs;
    /// Column name -> default expression text.
    TNameValueList Defaults;
    /// Index name -> its column names joined by ",".
    TNameValueList IndexColumns;
    /// Column name -> "No"; index name -> "UNIQUE" or "NON_UNIQUE".
    TNameValueList Kinds;
};

} // namespace kestrin
