#pragma once
// The dictionary over the program's connection: databases of the server, tables and views of a
// schema, the connection's logon name.

#include "pgaccess/DBDictionary.h"

namespace kestrin {

class TUniDBDictionary : public TDBDictionary {
public:
    std::string GetConnectionName() const override;
    std::vector<std::string> GetTables(const std::string& schema) override;
    std::vector<std::string> GetViews(const std::string& schema) override;

    /// The databases of the server that are not templates, in the order the server lists them.
    std::vector<std::string> GetDatabases();
};

} // namespace kestrin
