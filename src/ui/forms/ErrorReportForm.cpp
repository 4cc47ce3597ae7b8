/*
 * Builds a modal error dialog with a selectable, word-wrapped message label above a read-only text
 * box and a single Close button. The text box holds the application's system information and then
 * the debug log.
 */
#include "ui/forms/ErrorReportForm.h"

#include "app/App.h"
#include "app/DebugHelper.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kestrin {

TErrorReportForm::TErrorReportForm(const QString& message, QWidget* parent) : QDialog(parent) {
    setObjectName("ErrorReportForm");
    setWindowTitle(tr("Error"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(message, this);
    text->setObjectName("lblMessage");
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);

    std::string info;
    try {
        TApp::Instance().GetSystemInfo(info);
    } catch (const std::exception&) {
        info.clear();
    }
    auto* details = new QPlainTextEdit(this);
    details->setObjectName("memDetails");
    details->setReadOnly(true);
    details->setPlainText(QString::fromStdString(info + "\r\n\r\n" + TDebugHelper::GetDebugLog()));
    layout->addWidget(details);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 420);
}

void TErrorReportForm::ShowReport(const QString& message) {
    // The form lives on the stack, so exec blocks until Close and the form is destroyed on return.
    // Its parent is whichever window is active, which may be none.
    TErrorReportForm form(message, QApplication::activeWindow());
    form.exec();
}

} // namespace kestrin
