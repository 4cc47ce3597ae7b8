#pragma once
// Creates a table designed from scratch: the database tree's "Create Table".

#include <string>

class QWidget;

namespace kestrin {

class TDBObjectFactory;

class TNewTableCreator {
public:
    /// The factory is borrowed; dialogs open over `parent`.
    TNewTableCreator(TDBObjectFactory& factory, QWidget* parent = nullptr)
        : FFactory(factory), FParent(parent) {}

    /// The schema the dialog selects first; the dictionary's default when empty.
    std::string Schema;
    /// The statements the dialog showed in the last run.
    std::string Sql;
    /// The name of the table the last run created.
    std::string CreatedTable;

    /// Shows an empty create-table dialog; true when it created a table.
    bool Execute();

private:
    TDBObjectFactory& FFactory;
    QWidget* FParent;
};

} // namespace kestrin
