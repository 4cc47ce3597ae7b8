#pragma once
// Table creation: valid table, column and index names, and the CREATE TABLE and CREATE INDEX
// statements for a table description, run through the SQL executor.
//
// The class spans two files by phase: TableCreatorNames.cpp cleans and checks names,
// TableCreator.cpp builds and runs the statements.

#include "pgaccess/DBHelper.h"
#include "pgaccess/RttiUtil.h"
#include "values/FieldInfo.h"
#include "values/TableInfo.h"

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class TSqlExecutor;

/// A table description that cannot be turned into a statement.
class ETableCreatorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Builds and runs the statements that create a table; one subclass per database kind supplies
/// its types, name limits, name case and default clause. Created by name through the class
/// registry ("U" + type + "TableCreator.T" + type + "TableCreator").
class TTableCreator : public TObject {
public:
    ~TTableCreator() override;

    // --- Operations a database kind changes ---
    virtual void BeforeExecute() {}
    virtual void AfterExecute() {}
    /// The quoted schema and table name of the current table.
    virtual std::string GetFullTableName() const;
    /// The type as written in the statement.
    virtual std::string GetColumnTypeText(const std::string& type) const { return type; }
    /// The default-value clause of the column being written (`FieldInfo`).
    virtual std::string GetDefaultClause() const = 0;
    virtual std::string GetAutoIncrementClause() const = 0;
    /// Text written after the closing parenthesis of CREATE TABLE.
    virtual std::string GetTableOptions() const { return {}; }
    /// Whether index names need to be unique only within their table.
    virtual bool IndexNamesPerTable() const { return true; }
    /// Stores the executor (borrowed).
    virtual void SetSqlExecutor(TSqlExecutor* executor) { FSqlExecutor = executor; }
    virtual int GetMaxTableNameLength() const { return 255; }
    /// The limit for column names, also used for index and constraint names.
    virtual int GetMaxFieldNameLength() const { return 255; }
    virtual std::string AdjustNameCase(const std::string& name) const { return name; }
    virtual bool SupportsAutoIncrement() const { return false; }
    virtual bool SupportsDefaultValue() const { return true; }
    virtual bool SupportsNotNull() const { return true; }
    virtual bool SupportsIndexes() const { return true; }

    // --- Names ---
    std::string GetValidTableName(const std::string& name) const;
    std::string GetValidFieldName(const std::string& name) const;
    /// An error message; empty when the name is acceptable.
    std::string CheckTableName(const std::string& name) const;
    std::string CheckFieldName(const std::string& name) const;
    std::string CheckIndexName(const std::string& name) const;

    // --- Statements ---
    /// The table to create (borrowed). BuildSql writes its not-null flags.
    void SetTableInfo(TTableInfo* tableInfo) { FTableInfo = tableInfo; }
    TTableInfo* TableInfo() const { return FTableInfo; }
    TSqlExecutor* SqlExecutor() const { return FSqlExecutor; }
    /// Builds CreateTableSql and IndexSqlList for the current table.
    void BuildSql();
    /// CreateTableSql, CR LF, then each index statement followed by CR LF.
    std::string GetSql() const;
    /// Builds and runs the statements: CREATE TABLE, then the indexes in order. A failure is
    /// raised by the executor; the statements after it are not run. Returns the CREATE TABLE run.
    bool CreateTable();
    /// The index name as written for the current table.
    std::string MakeIndexName(const std::string& name) const;

    const std::string& CreateTableSql() const { return FCreateTableSql; }
    const std::vector<std::string>& IndexSqlList() const { return FIndexSqlList; }
    /// Column names of the last statement after making them unique.
    const std::vector<std::string>& FieldNames() const { return FFieldNames; }
    /// The column being written by BuildSql.
    const TFieldInfo& FieldInfo() const { return FFieldInfo; }
    const TDBHelper& Dialect() const { return *FDialect; }
    /// Column type for a column without one.
    const std::string& DefaultType() const { return FDefaultType; }
    /// Column types offered to the user.
    const std::vector<std::string>& DataTypes() const { return FDataTypes; }
    /// Whole-table type choices: the initial default type and the text large-object type.
    const std::vector<std::string>& TypeModes() const { return FTypeModes; }
    /// Column types that cannot be part of a primary key.
    const std::vector<std::string>& NonKeyTypes() const { return FNonKeyTypes; }
    const std::vector<std::string>& QuoteChars() const { return FQuoteChars; }
    const std::vector<std::string>& InvalidChars() const { return FInvalidChars; }
    const std::vector<std::string>& SeparatorChars() const { return FSeparatorChars; }
    const std::vector<std::string>& FullWidthChars() const { return FFullWidthChars; }

protected:
    TTableCreator() = default;
    /// Fills the type lists, the name character lists, the dialect and the type modes, then applies
    /// the configured default text column type. Every concrete creator calls it at the end of its
    /// constructor, where its own overrides are in effect.
    void Initialize();

    virtual std::unique_ptr<TDBHelper> CreateDialect() const = 0;
    virtual void FillDataTypes() = 0;
    virtual void FillNonKeyTypes() = 0;

    std::string FDefaultType;
    std::vector<std::string> FDataTypes;
    std::vector<std::string> FNonKeyTypes;

private:
    std::string CheckName(const std::string& name, std::string_view what, int maxLength) const;
    /// The name with quote and invalid characters taken out.
    std::string StripChars(const std::string& name) const;
    /// Separators and full-width parentheses replaced by "_".
    std::string ReplaceSeparators(std::string name) const;
    std::string SimplifyDottedPath(const std::string& name) const;
    /// The name cut to `maxLength` characters, then in the kind's letter case.
    std::string CutAndAdjust(const std::string& name, int maxLength) const;

    /// The column names of the current table cut to the limit and made unique.
    void MakeFieldNames();
    /// The column name `MakeFieldNames` gave the source column `sourceName`.
    std::string FinalFieldName(const std::string& sourceName) const;
    void ResetNotNullFlags();
    void LoadFieldInfo(const std::string& sourceName, const std::string& fieldName);
    void BuildIndexSql();
    /// An index or constraint name as written: unquoted when it is a plain identifier (the server
    /// folds it to lower case, as it always did), quoted otherwise so it cannot end the statement.
    std::string IndexNameText(const std::string& name) const;
    TTableInfo& CheckedTableInfo() const;

    std::string FCreateTableSql;
    std::vector<std::string> FIndexSqlList;
    std::vector<std::string> FQuoteChars;
    std::vector<std::string> FInvalidChars;
    std::vector<std::string> FSeparatorChars;
    std::vector<std::string> FFullWidthChars;
    std::vector<std::string> FTypeModes;
    std::vector<std::string> FFieldNames;
    TTableInfo* FTableInfo = nullptr;     // borrowed
    TSqlExecutor* FSqlExecutor = nullptr; // borrowed
    TFieldInfo FFieldInfo;
    std::unique_ptr<TDBHelper> FDialect;
    /// Source of the suffixes of duplicate index names.
    std::minstd_rand FRandom{std::random_device{}()};
};

/// True when `name` can be written without quotes: a letter or "_", then letters, digits and "_".
bool IsPlainIdentifier(std::string_view name);
/// The name, in any letter case, is a reserved keyword of PostgreSQL.
bool IsReservedKeyword(std::string_view name);

} // namespace kestrin
