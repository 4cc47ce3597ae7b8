#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace kestrin {

/// Shows a long value (a text or a byte value in hexadecimal) read-only.
class TTextViewerForm : public QDialog {
    Q_OBJECT
public:
    explicit TTextViewerForm(QWidget* parent = nullptr);
    /// Sets the text and shows the viewer modally (returns at once; the viewer stays until closed).
    void ShowText(const QString& text);
    QString Text() const;

private:
    QPlainTextEdit* memLog;
};

} // namespace kestrin
