/*
 * Registers the PostgreSQL date format parser and writer with TRttiUtil, each under the dotted
 * name written beside it.
 */
#include "pgaccess/PostgresConvertClassInit.h"

#include "pgaccess/RttiUtil.h"
#include "values/PostgresDateFormatParser.h"
#include "writing/PostgresWriter.h"

namespace kestrin {

void RegisterPostgresConvertClasses() {
    TRttiUtil::RegisterClass<TPostgresDateFormatParser>(
        "UPostgresDateFormatParser.TPostgresDateFormatParser");
    TRttiUtil::RegisterClass<TPostgresWriter>("UPostgresWriter.TPostgresWriter");
}

} // namespace kestrin
