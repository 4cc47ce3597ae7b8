#pragma once
// The "Save Session" dialog: the session file's name, checked and completed by the session
// manager's rules before the dialog ends.

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kestrin {

class TSessionSaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSessionSaveDlg(QWidget* parent = nullptr);

    void SetDescription(const std::string& text);
    void SetSessionFile(const std::string& fileName);
    /// The session kind's filter ("Load File(*.ldr)|*.ldr") and extension without dot.
    void SetFileKind(const std::string& filter, const std::string& defaultExt);
    /// The checked file name (after OK or "Save && Make Batch File").
    std::string FileName() const { return FFileName; }

    /// Set when OK or "Save && Make Batch File" ended the dialog with a usable name.
    bool Saved = false;
    /// Set when "Save && Make Batch File" ended it.
    bool MakeBatch = false;

    QLabel* lblSessionDesc;
    QLabel* lblSessionFile;
    QLineEdit* edtSessionFile;
    QToolButton* btnBrowse;
    QPushButton* btnSave;
    QPushButton* btnBatch;
    QPushButton* btnCancel;

    /// "Load File(*.ldr)|*.ldr" as a file dialog filter.
    static QString QtFileFilter(const std::string& filter);

private:
    void Browse();
    void TrySave(bool makeBatch);

    std::string FFilter;
    std::string FDefaultExt = "ldr";
    std::string FFileName;
};

} // namespace kestrin
