/*
 * Names the database type of the borrowed connection and bounds the row fetch size.
 */
#include "pgaccess/DBConvertObjectFactory.h"

#include "pgaccess/DBConnection.h"

namespace kestrin {

std::string TDBConvertObjectFactory::GetDBType() const {
    return FConnection ? NormalizeDBType(FConnection->ProviderName) : std::string();
}

int TDBConvertObjectFactory::GetReadFetchSize(long long readBuffer) {
    // Example: 0 or 70000 gives 50; 200 gives 200.
    return readBuffer <= 0 || readBuffer > 65535 ? 50 : static_cast<int>(readBuffer);
}

} // namespace kestrin
