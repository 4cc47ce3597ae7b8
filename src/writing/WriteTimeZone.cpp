#include "writing/WriteTimeZone.h"

#include "pgaccess/PgConnection.h"

namespace kestrin {

TWriteTimeZone::~TWriteTimeZone() {
    try {
        End();
    } catch (...) {
        // Restoring is best effort here; End reports failures when called on its own.
    }
}

std::string TWriteTimeZone::Begin(TPgConnection& connection) {
    End();
    const TPgResult current = connection.Exec("show timezone");
    FPrevious = current.RowCount() > 0 ? current.Value(0, 0) : std::string();
    connection.ExecParams("select set_config('TimeZone', 'UTC', false)", {});
    FConnection = &connection;
    return FPrevious;
}

void TWriteTimeZone::End() {
    if (FConnection == nullptr) {
        return;
    }
    TPgConnection* connection = FConnection;
    FConnection = nullptr;
    if (connection->Connected()) {
        // The zone goes back as a bound value, never as statement text.
        connection->ExecParams("select set_config('TimeZone', $1, false)", {FPrevious});
    }
}

} // namespace kestrin
