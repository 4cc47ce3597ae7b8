#pragma once
// Fills the create-table dialog with a proposed table and shows it.

#include <string>

class QWidget;

namespace kestrin {

class TDBDictionary;
class TTableCreateHelper;
class TTableCreator;

/// One run of the create-table dialog for a proposed table; the dictionary, creator and helper
/// are borrowed.
class TCreateTableCommand {
public:
    /// Dialogs open over `parent`.
    explicit TCreateTableCommand(QWidget* parent = nullptr) : FParent(parent) {}

    void SetDictionary(TDBDictionary* dictionary) { FDictionary = dictionary; }
    void SetTableCreator(TTableCreator* creator) { FTableCreator = creator; }
    void SetCreateHelper(TTableCreateHelper* helper) { FCreateHelper = helper; }
    /// The schema the dialog selects first; the dictionary's default when empty.
    void SetCurrentSchema(const std::string& schema) { FCurrentSchema = schema; }

    /// Shows the dialog modally; true when it created the table.
    bool Execute();
    /// The statements the dialog showed or ran.
    const std::string& GetSql() const { return FSql; }
    /// The schema and name of the table the dialog created.
    const std::string& CreatedSchema() const { return FCreatedSchema; }
    const std::string& CreatedTable() const { return FCreatedTable; }

private:
    QWidget* FParent;
    TDBDictionary* FDictionary = nullptr;
    TTableCreator* FTableCreator = nullptr;
    TTableCreateHelper* FCreateHelper = nullptr;
    std::string FCurrentSchema;
    std::string FSql;
    std::string FCreatedSchema;
    std::string FCreatedTable;
};

} // namespace kestrin
