/*
 * Turns each record into one finished SQL statement and writes it to a script file. BeforeWork
 * renders the statement template once and writes the delete statement first for replace. NewRecord
 * copies the template, SetValue fills one column, and Write fills every unset column with null
 * before writing.
 */
#include "writing/SqlWriter.h"

#include "platform/TextConv.h"
#include "values/DBTableStruct.h"
#include "writing/SqlCreator.h"

#include <exception>

namespace kestrin {

namespace {

/// The statement with ";" and CR LF after it (nothing added when it already ends in ";").
std::string StatementLine(std::string sql) {
    // Trailing line breaks go first, so "delete from t\r\n" becomes "delete from t;\r\n" and an
    // empty text becomes ";\r\n".
    while (!sql.empty() && (sql.back() == '\n' || sql.back() == '\r')) {
        sql.pop_back();
    }
    if (sql.empty() || sql.back() != ';') {
        sql += ';';
    }
    return sql + "\r\n";
}

} // namespace

TSqlWriter::TSqlWriter() : FSqlCreator(std::make_unique<TSqlCreator>()) {}

TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TDBTableStruct& tableStruct) {
    FSqlCreator->SetTableStruct(tableStruct);
    HeaderNames = tableStruct.FieldNames;
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct& sourceStruct) {
    TFlatFileWriter::InitBySourceTableStruct(sourceStruct);
    // Cleared first so repeated initialisation lists no column twice; only names that FieldTypes
    // gives a number type are kept.
    FSqlCreator->FileNumberColumns.clear();
    for (const auto& name : TypeNames) {
        auto found = FieldTypes.find(name);
        if (found != FieldTypes.end() && IsNumberFieldType(found->second)) {
            FSqlCreator->FileNumberColumns.push_back(name);
        }
    }
}

void TSqlWriter::ReadSourceSample(const TSampleRows& rows) {
    if (TDBTableStruct* tableStruct = FSqlCreator->TableStruct()) {
        tableStruct->ReadSourceSampleForToFile(rows);
    }
}

void TSqlWriter::BeforeWork() {
    TDBTableStruct* tableStruct = FSqlCreator->TableStruct();
    if (!tableStruct) {
        throw EFileWriteError("The SQL file writer has no table structure.");
    }
    // Built before the file is touched, so a structure the builder refuses leaves any older
    // script in place.
    std::string head;
    // The mode is compared in lower case, so "Replace" also clears.
    if (AsciiLower(tableStruct->ImportMode) == "replace") {
        head += StatementLine(FSqlCreator->GetDeleteSql());
    }
    FTemplate = StatementLine(FSqlCreator->GetWriteSql());
    OpenFile();
    WriteText(head);
}

void TSqlWriter::NewRecord() {
    FCurrentStatement = FTemplate;
    const TDBTableStruct* tableStruct = FSqlCreator->TableStruct();
    // Without a structure the vector is empty, and Write adds no nulls.
    FValueSet.assign(tableStruct ? tableStruct->FieldNames.size() : 0, false);
}

void TSqlWriter::SetValue(int fieldIndex, std::string_view value) {
    const auto i = static_cast<std::size_t>(fieldIndex);
    FCurrentStatement = FSqlCreator->RenderValue(FCurrentStatement, i, std::string(value));
    // An index beyond the tracked columns is still rendered, but not marked.
    if (i < FValueSet.size()) {
        FValueSet[i] = true;
    }
}

void TSqlWriter::Write() {
    for (std::size_t i = 0; i < FValueSet.size(); ++i) {
        if (!FValueSet[i]) {
            FCurrentStatement = FSqlCreator->RenderNull(FCurrentStatement, i);
        }
    }
    WriteText(FCurrentStatement);
}

void TSqlWriter::AfterWork() {
    CloseFile();
}

} // namespace kestrin
