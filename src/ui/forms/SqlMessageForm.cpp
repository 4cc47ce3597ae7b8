/*
 * Builds a small dialog that shows a selectable, word-wrapped message above a read-only SQL
 * editor, with a Close button below them. SetMessage and SetSql can be called in either order
 * after construction, and SetMessage sets the message colour from its error flag on each call.
 */
#include "ui/forms/SqlMessageForm.h"

#include "ui/forms/SqlEditor.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

namespace kestrin {

TSqlMessageForm::TSqlMessageForm(QWidget* parent)
    : QDialog(parent), txtMessage(new QLabel(this)), edtSql(CreateSqlEditor(this)),
      btnClose(new QPushButton("Close", this)) {
    setObjectName("SqlMessageForm");
    setWindowTitle("Sql Message");
    txtMessage->setObjectName("txtMessage");
    txtMessage->setAccessibleName("Message");
    txtMessage->setWordWrap(true);
    txtMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    edtSql->setReadOnly(true);
    edtSql->setAccessibleName("Sql");
    btnClose->setObjectName("btnClose");
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtMessage);
    // Stretch factor 1 gives the editor all the spare height when the dialog is resized, so the
    // message and the button row stay at their natural size.
    layout->addWidget(edtSql, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(560, 360);
}

void TSqlMessageForm::SetMessage(const QString& text, bool error) {
    txtMessage->setText(text);
    QPalette palette = txtMessage->palette();
    palette.setColor(QPalette::WindowText, error ? Qt::red : Qt::black);
    txtMessage->setPalette(palette);
}

void TSqlMessageForm::SetSql(const QString& text) {
    edtSql->setText(text);
}

} // namespace kestrin
