#pragma once
// Creates an import's destination table from the source's inferred structure through the
// create-table dialog.

#include <memory>
#include <string>

class QWidget;

namespace kestrin {

class TCreateTableCommand;
class TDBObjectFactory;
class TSourceOptions;
class TTableCreateHelper;
class TTableCreator;

class TDestTableCreator {
public:
    /// Builds the command, the helper and the table creator for the destination factory
    /// (borrowed); dialogs open over `parent`. A database type without a table creator raises the
    /// class registry's error.
    TDestTableCreator(TDBObjectFactory& destFactory, QWidget* parent = nullptr);
    ~TDestTableCreator();
    TDestTableCreator(const TDestTableCreator&) = delete;
    TDestTableCreator& operator=(const TDestTableCreator&) = delete;

    /// The schema the new table goes into; set by the destination page.
    std::string Schema;
    const std::string& DBType() const { return FDBType; }

    /// The source (borrowed) whose columns the new table takes.
    void SetSourceOptions(TSourceOptions* options) { FSourceOptions = options; }
    /// Reads the source's columns and sample, proposes the table and shows the dialog; true when
    /// the table was created. The source's errors pass on.
    bool Execute();
    const std::string& GetSql() const;
    const std::string& CreatedSchema() const;
    const std::string& CreatedTable() const;
    TTableCreateHelper& CreateHelper() const { return *FCreateHelper; }

    /// The table name a source proposes: its file name without folder and extension.
    static std::string ProposedTableName(const std::string& sourceName);

private:
    std::string FDBType;
    TSourceOptions* FSourceOptions = nullptr;
    std::unique_ptr<TCreateTableCommand> FCommand;
    std::unique_ptr<TTableCreateHelper> FCreateHelper;
    std::unique_ptr<TTableCreator> FTableCreator;
};

} // namespace kestrin
