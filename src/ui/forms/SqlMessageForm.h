#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QsciScintilla;

namespace kestrin {

/// A message (black, or red for an error) above the SQL it is about.
class TSqlMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TSqlMessageForm(QWidget* parent = nullptr);
    void SetMessage(const QString& text, bool error);
    void SetSql(const QString& text);

private:
    QLabel* txtMessage;
    QsciScintilla* edtSql;
    QPushButton* btnClose;
};

} // namespace kestrin
