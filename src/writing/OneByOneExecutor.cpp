#include "app/Log.h"
#include "pgaccess/CommitTracker.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBHelper.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PgConnection.h"
#include "platform/TextConv.h"
#include "values/DBTableStruct.h"
#include "writing/DBWriteExecutor.h"
#include "writing/SqlCreator.h"
#include "writing/SqlText.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace kestrin {

namespace {

/// A connection option read as a flag: yes/no words, numbers other than zero as true, any other
/// text as false.
bool ReadFlag(const std::string& text) {
    const std::string t = Trim(text);
    if (const auto word = ReadBooleanWord(t)) {
        return *word;
    }
    return !t.empty() && IsSqlNumberLiteral(t) && std::strtod(t.c_str(), nullptr) != 0.0;
}

std::atomic<int> StatementCounter{0};

} // namespace

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() {
    try {
        Finish();
    } catch (...) {
        // The connection may be gone; the prepared statement goes with it.
    }
}

void TOneByOneExecutor::SetQuery(TDBConnection& query) {
    TDBWriteExecutor::SetQuery(query);
    FProviderName = AsciiLower(query.ProviderName);
}

void TOneByOneExecutor::Prepare() {
    FDateLog.clear();
    FailedRows.clear();
    TSqlCreator& creator = SqlCreator();
    FDialect = TDBObjectFactory::CreateDBHelper(creator.TableStruct()->DBType());
    FGroupSize = FDialect->GetCommitCount();
    const auto& options = Query().SpecificOptions;
    const auto unicode = options.find("UseUnicode");
    FUnicode = unicode != options.end() && ReadFlag(unicode->second);
    TPgConnection& pg = Query().Pg();
    if (FPrepared) {
        pg.Exec("deallocate " + pg.QuoteIdentifier(FStatementName));
        FPrepared = false;
    }
    FSql = creator.GetWriteSql();
    FUpsert = AsciiLower(creator.TableStruct()->ImportMode) == "upsert";
    std::vector<std::string> names;
    FServerSql = ConvertNamedParams(FSql, names);
    const std::size_t count = FieldNames().size();
    FParamIndexes.assign(count, -1);
    FFieldTypes.assign(count, TFieldType::ftUnknown);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (names[k] == creator.ParamName(i)) {
                FParamIndexes[i] = static_cast<int>(k);
            }
        }
        FFieldTypes[i] = creator.FieldType(i);
    }
    FValues.assign(count, std::nullopt);
    FParamCount = names.size();
    // Large-object values travel as text parameters like any other, so their statement is
    // prepared too: parsing and planning it for every row costs the server more than the row.
    FStatementName = "kestrin_write_" + std::to_string(++StatementCounter);
    // A new connection knows nothing of the statement: it is prepared there again.
    Tracker().OnReconnected = [this](TPgConnection& connection) {
        if (FPrepared) {
            connection.Prepare(FStatementName, FServerSql, static_cast<int>(FParamCount));
        }
    };
    try {
        pg.Prepare(FStatementName, FServerSql, static_cast<int>(names.size()));
        FPrepared = true;
    } catch (const EPgError& error) {
        if (!creator.HasLobColumns()) {
            throw EPgError(FSql, error.Message(), error.SqlState());
        }
        // With large objects a statement that cannot be prepared is run as it is for each row, so
        // each row meets the server's own answer.
    }
}

void TOneByOneExecutor::NewRecord() {
    // A column the record has no value for is null, never a value of the record before.
    std::fill(FValues.begin(), FValues.end(), std::nullopt);
}

void TOneByOneExecutor::SetValue(int, int fieldIndex, const std::string& value) {
    const auto i = static_cast<std::size_t>(fieldIndex);
    const std::string& column = FieldNames().at(i);
    TSqlCreator& creator = SqlCreator();
    std::optional<std::string>& bound = FValues.at(i);
    bound.reset();
    const TFieldType type = FFieldTypes.at(i);
    try {
        // The same rules as the statement texts of the values-array executor and the script
        // writer, so a value means the same in every import mode.
        creator.CheckStorable(i, value);
        if (value == "null" || value == "(null)" || creator.IsNullValue(column, value)) {
            return;
        }
        if (IsTextLobFieldType(type)) {
            bound = value;
        } else if (IsBinaryLobFieldType(type)) {
            bound = creator.IsByteaColumn(i) ? TSqlCreator::ByteaHexText(value) : value;
        } else if (IsNumberFieldType(type)) {
            bound = creator.NumberValue(i, value);
        } else if (type == TFieldType::ftBoolean) {
            if (const auto flag = creator.BooleanValue(i, value)) {
                bound = *flag ? "true" : "false";
            }
        } else if (IsDateFieldType(type)) {
            const std::string text = Trim(value);
            FDateLog += column + "=>\"" + text + "\"    ";
            // Compared as the statement texts compare it, so that "NULL" is no date in every mode.
            if (!TSqlCreator::IsEmptyDate(AsciiLower(text))) {
                bound = creator.NormalizeDate(column, text);
            }
        } else {
            bound = value;
        }
    } catch (const std::exception& error) {
        throw std::runtime_error("TOneByOneExecutor.SetValue " + column + "\r\n" + error.what());
    }
}

void TOneByOneExecutor::Execute(int rowIndex) {
    FRowIndex = rowIndex;
    std::vector<TPgParam> params(FParamCount);
    for (std::size_t i = 0; i < FValues.size(); ++i) {
        if (FParamIndexes[i] >= 0) {
            params[static_cast<std::size_t>(FParamIndexes[i])] = FValues[i];
        }
    }
    try {
        for (int attempt = 1;; ++attempt) {
            try {
                Tracker().Run([this, &params](TPgConnection& pg) {
                    if (FPrepared) {
                        pg.ExecPrepared(FStatementName, params);
                    } else {
                        pg.ExecParams(FServerSql, params);
                    }
                });
                break;
            } catch (const EPgError& error) {
                // An upsert's update finds no row, and before its insert another session inserts
                // the key (two imports of the same keys at once): run again, it then updates that
                // row. Any other unique violation fails again and is reported.
                if (!FUpsert || attempt >= 3 || error.SqlState() != "23505") {
                    throw;
                }
            }
        }
    } catch (EConnectionLost& lost) {
        FDateLog.clear();
        lost.FirstUnknownRow = 0;
        lost.UnknownRowCount = lost.TransactionId() != 0 ? 1 : 0;
        lost.UnsentRowCount = 1 - lost.UnknownRowCount;
        throw;
    } catch (const EPgError& error) {
        if (rowIndex <= 20 && !FDateLog.empty()) {
            Global().Error("In TUniDBWriter.Write, All Date: " + FDateLog);
        }
        FDateLog.clear();
        throw EPgError(FSql, error.Message(), error.SqlState());
    }
    FDateLog.clear();
}

void TOneByOneExecutor::Finish() {
    FDateLog.clear();
    try {
        if (FPrepared) {
            FPrepared = false;
            TPgConnection& pg = Query().Pg();
            if (pg.Connected()) {
                pg.Exec("deallocate " + pg.QuoteIdentifier(FStatementName));
            }
        }
    } catch (...) {
        CloseTracker();
        throw;
    }
    CloseTracker();
}

} // namespace kestrin
