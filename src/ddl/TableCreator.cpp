// Building and running the CREATE TABLE and CREATE INDEX statements.

#include "ddl/TableCreator.h"

#include "app/Settings.h"
#include "pgaccess/SqlExecutor.h"
#include "platform/TextConv.h"

#include <algorithm>

namespace kestrin {
namespace {

const std::string CrLf = "\r\n";

// A flag counts only when its text reads as true: "-1" sets it, while "0" or text that is neither
// a number nor True/False gives false.
bool IsTrue(const TNameValueList& flags, std::string_view name) {
    return TextToBool(flags.Value(name), false);
}

bool ContainsText(const std::vector<std::string>& list, std::string_view text) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& item) { return SameTextAscii(item, text); });
}

// maxLength counts characters, which Utf8Offset turns into a byte offset. A negative limit is
// taken as zero and gives empty text.
std::string CutChars(const std::string& text, int maxLength) {
    return text.substr(0, Utf8Offset(text, static_cast<std::size_t>(std::max(maxLength, 0))));
}

/// The comma-separated column names of an index, each trimmed.
std::vector<std::string> IndexColumnList(const std::string& columns) {
    std::vector<std::string> result;
    std::size_t start = 0;
    // "a, b" gives "a" and "b"; "a," gives "a" and an empty name; empty text gives one empty name.
    while (true) {
        const std::size_t pos = columns.find(',', start);
        result.push_back(Trim(std::string_view(columns).substr(
            start, pos == std::string::npos ? std::string::npos : pos - start)));
        if (pos == std::string::npos) {
            return result;
        }
        start = pos + 1;
    }
}

/// A column type is SQL text of its own; it may not end the statement or comment out the rest.
void CheckColumnType(const std::string& type) {
    // Only these three markers are refused. Any other type text goes into the statement as
    // written.
    if (type.find(';') != std::string::npos || type.find("--") != std::string::npos ||
        type.find("/*") != std::string::npos) {
        throw ETableCreatorError("Invalid Data Type: " + type);
    }
}

} // namespace

TTableCreator::~TTableCreator() = default;

// The fill overrides run first, so the type modes take the kind's own default. The configured
// default replaces FDefaultType only afterwards, which leaves TypeModes holding the kind's types.
void TTableCreator::Initialize() {
    FillDataTypes();
    FillNonKeyTypes();
    FQuoteChars = {"\"", "[", "]"};
    FInvalidChars = {"(", ")", "'", "#", "$"};
    FSeparatorChars = {"<br/>", "<br>", " ", "\t", "|", "/", ".", ",", ";", ":", "-", "+"};
    FFullWidthChars = {"\xEF\xBC\x88", "\xEF\xBC\x89"}; // U+FF08 and U+FF09
    FDialect = CreateDialect();
    FTypeModes = {AsciiLower(FDefaultType), AsciiLower(FDialect->GetClobTypeName())};
    if (!TDBImportSettings::DefaultFieldType.empty()) {
        FDefaultType = TDBImportSettings::DefaultFieldType;
    }
}

TTableInfo& TTableCreator::CheckedTableInfo() const {
    if (!FTableInfo) {
        throw ETableCreatorError("No table to create");
    }
    return *FTableInfo;
}

std::string TTableCreator::GetFullTableName() const {
    const TTableInfo& info = CheckedTableInfo();
    return FDialect->GetFullTableName(info.SchemaName, info.TableName);
}

void TTableCreator::ResetNotNullFlags() {
    TTableInfo& info = CheckedTableInfo();
    TNameValueList flags;
    // A not-null column the caller asked for stays not null; key columns and the column of a
    // single-column unique index always are.
    for (const auto& name : info.FieldNames) {
        const bool notNull = IsTrue(info.NotNulls, name) || IsTrue(info.PrimaryKeys, name);
        // The flags are rebuilt from scratch, so a name in NotNulls that is no longer a field
        // drops out. "-1" and "0" are the texts that IsTrue reads back.
        flags.SetValue(name, notNull ? "-1" : "0");
    }
    for (const auto& [index, columns] : info.IndexColumns) {
        // Only a single-column unique index makes its column not null; "a,b" has a comma and is
        // skipped. The trimmed column text is set as written, without being matched against
        // FieldNames.
        if (info.Kinds.Value(index) == "UNIQUE" && columns.find(',') == std::string::npos) {
            flags.SetValue(Trim(columns), "-1");
        }
    }
    info.NotNulls = std::move(flags);
}

void TTableCreator::MakeFieldNames() {
    const int maxLength = GetMaxFieldNameLength();
    FFieldNames.clear();
    for (const auto& sourceName : CheckedTableInfo().FieldNames) {
        std::string name = CutChars(sourceName, maxLength);
        // With a limit of 5, "amount_x" cuts to "amoun". If that name is taken, its length equals
        // the limit, so it is cut to "amo" and gets "_2", or "_3" when that is taken too. Names
        // are compared without regard to ASCII case, so "Amount" after "amount" becomes
        // "amount_2".
        if (ContainsText(FFieldNames, name)) {
            if (Utf8Length(name) == static_cast<std::size_t>(maxLength)) {
                name = CutChars(name, maxLength - 2);
            }
            int number = 2;
            while (ContainsText(FFieldNames, name + "_" + std::to_string(number))) {
                ++number;
            }
            name += "_" + std::to_string(number);
        }
        FFieldNames.push_back(name);
    }
}

std::string TTableCreator::FinalFieldName(const std::string& sourceName) const {
    const auto& sourceNames = CheckedTableInfo().FieldNames;
    // The exact name first: "amount" and "Amount" are different columns of the source.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < sourceNames.size() && k < FFieldNames.size(); ++k) {
            // The indexes line up because MakeFieldNames pushes exactly one name per source name,
            // in order. A name found in neither pass is returned unchanged.
            if (pass == 0 ? sourceNames[k] == sourceName : SameTextAscii(sourceNames[k], sourceName)) {
                return FFieldNames[k];
            }
        }
    }
    return sourceName;
}

void TTableCreator::LoadFieldInfo(const std::string& sourceName, const std::string& fieldName) {
    const TTableInfo& info = CheckedTableInfo();
    FFieldInfo = TFieldInfo();
    FFieldInfo.FieldName = fieldName;
    FFieldInfo.FieldType = Trim(info.FieldTypes.Value(sourceName));
    // A column whose type is missing or blank takes FDefaultType, which may be the configured text
    // type.
    if (FFieldInfo.FieldType.empty()) {
        FFieldInfo.FieldType = FDefaultType;
    }
    FFieldInfo.NotNull = IsTrue(info.NotNulls, sourceName);
    FFieldInfo.PrimaryKey = IsTrue(info.PrimaryKeys, sourceName);
    FFieldInfo.AutoInc = IsTrue(info.AutoIncs, sourceName);
    FFieldInfo.DefaultValue = Trim(info.Defaults.Value(sourceName));
}

// Reserved words are quoted even when they are plain identifiers.
std::string TTableCreator::IndexNameText(const std::string& name) const {
    return IsPlainIdentifier(name) && !IsReservedKeyword(name) ? name : FDialect->QuoteName(name);
}

void TTableCreator::BuildSql() {
    TTableInfo& info = CheckedTableInfo();
    // The order matters. ResetNotNullFlags must run before LoadFieldInfo reads NotNulls, and
    // MakeFieldNames must fill FFieldNames before the loop indexes it by i.
    ResetNotNullFlags();
    MakeFieldNames();

    std::string sql = "create table " + GetFullTableName() + " (" + CrLf;
    std::string keyList;
    // The type and clause texts: a table-level key written inside them is searched here only, so
    // that a column name or default text that reads "primary key" keeps the table's key.
    std::string clauses;
    for (std::size_t i = 0; i < info.FieldNames.size(); ++i) {
        LoadFieldInfo(info.FieldNames[i], FFieldNames[i]);
        const std::string quotedName = FDialect->QuoteName(FFieldInfo.FieldName);
        const std::string type = GetColumnTypeText(FFieldInfo.FieldType);
        CheckColumnType(type);
        clauses += type + " ";
        sql += quotedName + " " + type;
        if (!FFieldInfo.DefaultValue.empty()) {
            sql += GetDefaultClause();
        }
        if (FFieldInfo.NotNull) {
            sql += " not null ";
        }
        if (FFieldInfo.AutoInc) {
            const std::string clause = GetAutoIncrementClause();
            sql += clause;
            clauses += clause + " ";
        }
        // Every column line ends with a comma. The key constraint follows it, or the last comma is
        // removed below.
        sql += "," + CrLf;
        if (FFieldInfo.PrimaryKey) {
            keyList += quotedName + ",";
        }
    }

    // The constraint is added only when some column is a key and no type or auto-increment clause
    // already says "primary key".
    if (!keyList.empty() && AsciiLower(clauses).find("primary key") == std::string::npos) {
        keyList.pop_back();
        // Table "my order-lines" gives "pk_myorder_lines", which is then cut to the column-name
        // limit.
        std::string constraint = "pk_" + info.TableName;
        std::erase(constraint, ' ');
        std::replace(constraint.begin(), constraint.end(), '-', '_');
        constraint = CutChars(constraint, GetMaxFieldNameLength());
        sql += "CONSTRAINT " + IndexNameText(constraint) + " PRIMARY KEY(" + keyList + ")";
    } else {
        // After trimming, the text ends with the last column's comma, which is then dropped.
        sql = Trim(sql);
        if (!sql.empty() && sql.back() == ',') {
            sql.pop_back();
        }
    }
    FCreateTableSql = sql + CrLf + ")" + GetTableOptions();
    BuildIndexSql();
}

void TTableCreator::BuildIndexSql() {
    const TTableInfo& info = CheckedTableInfo();
    FIndexSqlList.clear();
    std::vector<std::string> usedNames;
    for (const auto& [index, columnText] : info.IndexColumns) {
        const std::vector<std::string> columns = IndexColumnList(columnText);
        // An index that includes any primary-key column produces no statement.
        if (std::any_of(columns.begin(), columns.end(),
                        [&](const std::string& column) { return IsTrue(info.PrimaryKeys, column); })) {
            continue;
        }
        std::string name = MakeIndexName(index);
        const std::size_t length = Utf8Length(name);
        // Names of three characters or fewer are kept even when repeated. In a longer repeated
        // name the last three characters give way to "_" and a number: "idx_city" becomes "idx_c_"
        // plus 0 to 99, such as "idx_c_42".
        if (length > 3 && ContainsText(usedNames, name)) {
            const std::string stem = CutChars(name, static_cast<int>(length) - 3) + "_";
            std::uniform_int_distribution<int> suffix(0, 99);
            int attempt = 0;
            do {
                // Past the hundred suffixes a counter goes on where chance may never find a free one.
                const int number = attempt < 1000 ? suffix(FRandom) : 100 + attempt - 1000;
                name = stem + std::to_string(number);
                ++attempt;
            } while (ContainsText(usedNames, name));
        }
        usedNames.push_back(name);

        std::vector<std::string> quoted;
        for (const auto& column : columns) {
            // Each column goes through FinalFieldName, so the index names the cut and
            // de-duplicated column.
            quoted.push_back(FDialect->QuoteName(FinalFieldName(column)));
        }
        std::string columnList;
        for (const auto& column : quoted) {
            columnList += (columnList.empty() ? "" : ",") + column;
        }
        const bool unique = info.Kinds.Value(index) == "UNIQUE";
        FIndexSqlList.push_back("create " + std::string(unique ? "unique " : "") + "index " +
                                IndexNameText(name) + " on " + GetFullTableName() + " (" + columnList + ")");
    }
}

std::string TTableCreator::GetSql() const {
    std::string sql = FCreateTableSql + CrLf;
    for (const auto& index : FIndexSqlList) {
        sql += index + CrLf;
    }
    return sql;
}

bool TTableCreator::CreateTable() {
    BuildSql();
    if (!FSqlExecutor) {
        throw ETableCreatorError("No SQL executor to create the table");
    }
    // AfterExecute is skipped when ExecuteSql throws, because no handler stands between the two
    // calls.
    BeforeExecute();
    const bool result = FSqlExecutor->ExecuteSql(FCreateTableSql);
    // Index statements run only after a successful CREATE TABLE. Their results are not checked,
    // and the return value reports the table statement alone.
    if (result) {
        for (const auto& index : FIndexSqlList) {
            FSqlExecutor->ExecuteSql(index);
        }
    }
    AfterExecute();
    return result;
}

} // namespace kestrin
