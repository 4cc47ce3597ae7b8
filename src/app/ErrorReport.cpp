/*
 * Holds one process-wide handler in a function-local static; ShowErrorReport passes the message to
 * it when one is set, otherwise prints the message and a newline on standard error.
 */
#include "app/ErrorReport.h"

#include <cstdio>

namespace kestrin {

namespace {
TErrorReportHandler& Handler() {
    static TErrorReportHandler handler;
    return handler;
}
} // namespace

void SetErrorReportHandler(TErrorReportHandler handler) {
    Handler() = std::move(handler);
}

void ShowErrorReport(const std::string& message) {
    if (Handler()) {
        Handler()(message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

} // namespace kestrin
