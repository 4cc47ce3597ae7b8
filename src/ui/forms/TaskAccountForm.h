#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace kestrin {

/// Asks for the account a scheduled task runs as.
class TfrmTaskAccount : public QDialog {
    Q_OBJECT
public:
    /// Preset with `name` and `password`; an empty name shows the user running the program.
    explicit TfrmTaskAccount(const QString& name, const QString& password, QWidget* parent = nullptr);
    /// Empty when the system account is chosen.
    QString UserName() const;
    QString Password() const;

private:
    QLineEdit* FName;
    QLineEdit* FPassword;
    QCheckBox* FShow;
    QCheckBox* FSystem;
    void UpdateState();
};

} // namespace kestrin
