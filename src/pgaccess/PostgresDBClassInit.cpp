/*
 * Registers five PostgreSQL classes with TRttiUtil, each under the dotted name beside it: the uni
 * provider, the dialect helper, the dictionary, the logon option and the table creator.
 */
#include "pgaccess/PostgresDBClassInit.h"

#include "ddl/PostgresTableCreator.h"
#include "pgaccess/PostgresDBDictionary.h"
#include "pgaccess/PostgresDBHelper.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "pgaccess/RttiUtil.h"
#include "pgaccess/UniProvider.h"

namespace kestrin {

void RegisterPostgresDBClasses() {
    TRttiUtil::RegisterClass<TPostgreSQLUniProvider>("PostgreSQLUniProvider.TPostgreSQLUniProvider");
    TRttiUtil::RegisterClass<TPostgresDBHelper>("UPostgresDBHelper.TPostgresDBHelper");
    TRttiUtil::RegisterClass<TPostgresDBDictionary>("UPostgresDBDictionary.TPostgresDBDictionary");
    TRttiUtil::RegisterClass<TPostgresDBLogonOption>("UPostgresDBLogonOption.TPostgresDBLogonOption");
    TRttiUtil::RegisterClass<TPostgresTableCreator>("UPostgresTableCreator.TPostgresTableCreator");
}

} // namespace kestrin
