#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace kestrin {

/// A read-only text in a window of its own: "Database Information" (with "Copy") and "Log".
class TTextViewDlg : public QDialog {
    Q_OBJECT
public:
    /// `copyButton` adds a "Copy" button that puts the whole text on the clipboard.
    TTextViewDlg(const QString& caption, const QString& objectName, const QString& textName,
                 const QString& text, bool copyButton, QWidget* parent = nullptr);
    QString Text() const;

private:
    QPlainTextEdit* FText;
};

} // namespace kestrin
