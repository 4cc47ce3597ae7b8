/*
 * Splits the script with SplitSqlScript and executes the pieces in turn through the connection's
 * Pg(). The first EPgError stops the run; it is logged with the failing statement and rethrown
 * with its message and SQL state.
 */
#include "pgaccess/UniSqlExecutor.h"

#include "app/Log.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBUtil.h"
#include "pgaccess/SqlScriptSplitter.h"

namespace kestrin {

bool TUniSqlExecutor::ExecuteSql(const std::string& sql) {
    Global().Debug(sql);
    FSuccess = true;
    if (!FConnection) {
        FSuccess = false;
        throw EPgError("", "not connected", "");
    }
    for (const auto& statement : SplitSqlScript(sql)) {
        try {
            FConnection->Pg().Exec(statement);
        } catch (const EPgError& e) {
            FSuccess = false;
            Global().Debug("TUniSqlExecutor.ExecuteSql failed at: " + statement);
            throw EPgError("", e.Message(), e.SqlState());
        }
    }
    // Reached only when every statement succeeded.
    ReopenIfDbf(*FConnection);
    return FSuccess;
}

} // namespace kestrin
