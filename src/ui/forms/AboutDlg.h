#pragma once

#include <QDialog>

namespace kestrin {

/// The about box: program icon, product name with the build's processor, version.
class TAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDlg(QWidget* parent = nullptr);
    /// "Version 0.1 (Release 0 Build 0)" from the program's version number.
    static QString VersionText();
};

} // namespace kestrin
