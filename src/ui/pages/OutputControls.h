#pragma once
// The controls both conversion pages are made of.

#include <QString>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QWidget;

namespace kestrin {

/// A wrapped label of the given height (0: as high as its text).
QLabel* NewOutputLabel(QWidget* parent, const char* name, const QString& accessibleName, int height = 0);
QProgressBar* NewOutputBar(QWidget* parent, const char* name, const QString& accessibleName);
/// The read-only output memo with its vertical scroll bar.
QPlainTextEdit* NewOutputMemo(QWidget* parent);

} // namespace kestrin
