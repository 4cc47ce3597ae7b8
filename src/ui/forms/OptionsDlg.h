#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;

namespace kestrin {

/// "Options": the column type used for text columns of the tables the program creates.
class TOptionsDlg : public QDialog {
    Q_OBJECT
public:
    /// `types` are the target's column types; `current` is preselected.
    TOptionsDlg(const std::vector<std::string>& types, const std::string& current, QWidget* parent = nullptr);
    /// OK: stores the choice as the default field type and writes it to the configuration file.
    void accept() override;

private:
    QComboBox* FFieldType;
};

} // namespace kestrin
