#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace kestrin {

/// "Rename Tab Name": shows the current caption of a tab and asks for a new one.
class TTabRenameDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTabRenameDlg(QWidget* parent = nullptr);
    /// Shows the name and presets the edit field with it.
    void SetCurrentName(const QString& name);
    /// The edit field's text as typed.
    QString NewName() const;

private:
    QLabel* FCurrent;
    QLineEdit* FNewName;
};

} // namespace kestrin
