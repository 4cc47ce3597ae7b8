#pragma once
// Shows the tables of the current schema, the load type and the update key, and creates new
// tables from the source.

#include "ui/wizard/DataConvertView.h"

#include <functional>
#include <memory>
#include <string>

namespace kestrin {

class TDBDictionary;
class TDBObjectFactory;
class TDestTableCreator;
class TDestTableUIPackage;
class TSourceOptions;

class TDestTableView : public TDataConvertView {
public:
    /// Lists the tables of the dictionary's default schema. The factory (borrowed; may be null
    /// without a logon) supplies the dictionary and creates new tables.
    TDestTableView(TDestTableUIPackage& package, TDBObjectFactory* factory);
    ~TDestTableView() override;

    /// Raised when a new table went into another schema than the current one (which it becomes).
    std::function<void(const std::string& schema)> OnSchemaCreated;

    /// The source whose columns a new table takes (borrowed).
    void SetSourceOptions(TSourceOptions* options);
    /// Lists the tables of `name` when it is not the current schema, keeping the table text.
    void SetSchema(const std::string& name);
    const std::string& CurrentSchema() const { return FCurrentSchema; }

    void FillTableList();
    /// Selects the table of that name (none when absent) and lists its update keys.
    void SelectTable(const std::string& name);
    /// Selects the table named like the source; true when a table is now selected.
    bool SelectTableLikeSource(const std::string& name);
    void SelectLoadType(const std::string& loadType);
    void SelectUpdateKey(const std::string& key);
    void FillUpdateKeys();

    std::string TableName() const;
    std::string LoadType() const;
    std::string UpdateKey() const;

    /// The creator of new tables; made on first use.
    TDestTableCreator& TableCreator();
    void NewTable();
    void RefreshTables();

    bool CheckInput() override;

private:
    void ShowUpdateKey();
    /// Raises OnChange unless the view is muted (a fill from options changes nothing).
    void Notify() {
        if (!EventsDisabled()) {
            Changed();
        }
    }

    TDestTableUIPackage& FPackage;
    TDBObjectFactory* FFactory;
    TDBDictionary* FDictionary = nullptr;
    TSourceOptions* FSourceOptions = nullptr;
    std::unique_ptr<TDestTableCreator> FTableCreator;
    std::string FCurrentSchema;
};

} // namespace kestrin
