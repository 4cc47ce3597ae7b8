/*
 * Displays a read-only, unwrapped text in a margin-free dialog. Each ShowText call replaces the
 * text and opens the dialog, and Text reads it back.
 */
#include "ui/forms/TextViewerForm.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kestrin {

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent), memLog(new QPlainTextEdit(this)) {
    setObjectName("TextViewerForm");
    setWindowTitle("Text");
    memLog->setObjectName("memLog");
    memLog->setAccessibleName("Text");
    memLog->setReadOnly(true);
    // Without wrapping, a long line such as a hexadecimal byte value scrolls sideways instead of
    // breaking, and both bars stay visible even when not needed.
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memLog);
    resize(600, 400);
}

void TTextViewerForm::ShowText(const QString& text) {
    // Replaces whatever an earlier call left in the viewer.
    memLog->setPlainText(text);
    setWindowModality(Qt::ApplicationModal);
    open();
}

QString TTextViewerForm::Text() const {
    return memLog->toPlainText();
}

} // namespace kestrin
