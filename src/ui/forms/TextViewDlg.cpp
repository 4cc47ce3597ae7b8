/*
 * Builds a dialog that shows a fixed text read-only beneath a toolbar of text-only buttons. Close
 * is always present and Copy only on request; Text reads back what the editor holds.
 */
#include "ui/forms/TextViewDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace kestrin {

TTextViewDlg::TTextViewDlg(const QString& caption, const QString& objectName, const QString& textName,
                           const QString& text, bool copyButton, QWidget* parent)
    : QDialog(parent), FText(new QPlainTextEdit(this)) {
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* tools = new QToolBar(this);
    tools->setObjectName("tbTools");
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Close goes through reject, so a caller that ran the dialog with exec sees it as rejected.
    auto* close = tools->addAction(tr("Close"), this, &QDialog::reject);
    close->setObjectName("btnClose");
    if (copyButton) {
        auto* copy =
            tools->addAction(tr("Copy"), this, [this] { QApplication::clipboard()->setText(Text()); });
        copy->setObjectName("btnCopy");
    }
    // The editor gets its own object name from the caller and takes the caption as its accessible
    // name.
    FText->setObjectName(textName);
    FText->setAccessibleName(caption);
    FText->setReadOnly(true);
    FText->setPlainText(text);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addWidget(FText);
    resize(520, 360);
}

QString TTextViewDlg::Text() const {
    return FText->toPlainText();
}

} // namespace kestrin
