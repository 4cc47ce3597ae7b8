#include "pgaccess/PostgresConvertClassInit.h"

#include "pgaccess/RttiUtil.h"

namespace kestrin {

void RegisterPostgresConvertClasses() {
    // UPostgresWriter.TPostgresWriter and UPostgresDateFormatParser.TPostgresDateFormatParser are
    // registered here by their own parts of the program.
}

} // namespace kestrin
