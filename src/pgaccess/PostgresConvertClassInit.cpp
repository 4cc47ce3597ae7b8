#include "pgaccess/PostgresConvertClassInit.h"

#include "pgaccess/RttiUtil.h"
#include "values/PostgresDateFormatParser.h"

namespace kestrin {

void RegisterPostgresConvertClasses() {
    TRttiUtil::RegisterClass<TPostgresDateFormatParser>(
        "UPostgresDateFormatParser.TPostgresDateFormatParser");
}

} // namespace kestrin
