#pragma once
// The error limit and log file controls of the summary page.

#include "ui/wizard/UIPackage.h"

class QLineEdit;
class QSpinBox;

namespace kestrin {

class TConvertMiscUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override;

    QSpinBox* edtErrorsToAllow = nullptr;
    QLineEdit* edtLogFile = nullptr;
};

} // namespace kestrin
