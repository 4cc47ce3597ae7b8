#pragma once
// The one call through which the program shows an error report. The window run installs a
// handler that opens the report window; without one the report goes to standard error.

#include <functional>
#include <string>

namespace kestrin {

using TErrorReportHandler = std::function<void(const std::string& message)>;

void SetErrorReportHandler(TErrorReportHandler handler);
void ShowErrorReport(const std::string& message);

} // namespace kestrin
