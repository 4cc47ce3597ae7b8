/*
 * Builds the labels, progress bar and memo that the conversion pages lay out. Each control gets an
 * object name, so it can be found by that name, and an accessible name for screen readers.
 */
#include "ui/pages/OutputControls.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace kestrin {

QLabel* NewOutputLabel(QWidget* parent, const char* name, const QString& accessibleName, int height) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAccessibleName(accessibleName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text can be selected and copied but not edited.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A height of 0 or less lets the label grow with its wrapped text. A fixed height keeps the
    // rows below from shifting when a message gets longer or shorter.
    if (height > 0) {
        label->setFixedHeight(height);
    }
    return label;
}

QProgressBar* NewOutputBar(QWidget* parent, const char* name, const QString& accessibleName) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setAccessibleName(accessibleName);
    // The percent has a label of its own; an empty range would draw a busy bar.
    bar->setTextVisible(false);
    // Starting at 0 of 1 keeps the bar empty rather than busy until a run sets its real range.
    bar->setRange(0, 1);
    bar->setValue(0);
    return bar;
}

QPlainTextEdit* NewOutputMemo(QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName("memOutput");
    memo->setReadOnly(true);
    // NoWrap keeps each output line on one row. With the vertical bar always shown, the text width
    // does not jump when the output first overflows.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

} // namespace kestrin
