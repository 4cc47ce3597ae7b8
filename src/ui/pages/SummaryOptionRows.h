#pragma once
// The option rows both summary pages end with: which rows to convert, the errors to allow and
// the log file.

class QGridLayout;
class QWidget;

namespace kestrin {

/// Adds, from `row` on, "Convert Rows " with cbbConvertRows, edtConvertRows, lblSkipRows and
/// edtSkipRows; lblErrorsToAllow with edtErrorsToAllow; "Log File" with edtLogFile and its
/// browse button.
void AddSummaryOptionRows(QWidget& parent, QGridLayout& grid, int row);

} // namespace kestrin
