#pragma once

#include <QDialog>

namespace kestrin {

/// Shows an error message with the system information and the recent debug log.
class TErrorReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TErrorReportForm(const QString& message, QWidget* parent = nullptr);
    /// Shows the report modally.
    static void ShowReport(const QString& message);
};

} // namespace kestrin
