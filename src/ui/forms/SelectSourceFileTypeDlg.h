#pragma once
// "Select Convert Type": where the file of "Import From File" comes from (a file or a web
// address). Made once with the main window and reused; the choice stays between uses.

#include <QDialog>
#include <string>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace kestrin {

class TSelectSourceFileTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelectSourceFileTypeDlg(QWidget* parent = nullptr);

    /// Shows the dialog modally (the format choice hidden); true when OK ended it.
    bool Execute();
    /// Opens it without waiting (tests, screenshots); Confirmed tells the outcome.
    void OpenDialog();
    /// "File" or "Url": the chosen item's text.
    std::string SourceStoreType() const;

    bool Confirmed = false;

    QGroupBox* rgFrom;
    QRadioButton* rbFile;
    QRadioButton* rbUrl;
    QGroupBox* rgFormat;
    QPushButton* btnOK;
};

} // namespace kestrin
