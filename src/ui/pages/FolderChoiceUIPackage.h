#pragma once
// The named controls of the folder page.

#include "ui/wizard/UIPackage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin {

class TFolderChoiceUIPackage : public TPartUIPackage {
public:
    /// Every control is required except lblFirstFile and btnStopScan.
    void BindControls(QWidget& page) override;

    QLineEdit* edtDataFolder = nullptr;
    QComboBox* cbbFilter = nullptr;
    QCheckBox* chkRecursive = nullptr;
    QPushButton* btnPreview = nullptr;
    /// The transient hint shown at btnPreview.
    QLabel* hintPreview = nullptr;
    QLabel* lblFileCount = nullptr;
    QLabel* lblFirstFile = nullptr;
    QCheckBox* chkFileNameAsColumn = nullptr;
    QCheckBox* chkWithoutExt = nullptr;
    QCheckBox* chkMoveFiles = nullptr;
    QLabel* lblMoveToFolder = nullptr;
    QLineEdit* edtMoveToFolder = nullptr;
    /// Ends a scan that is running.
    QPushButton* btnStopScan = nullptr;
};

} // namespace kestrin
