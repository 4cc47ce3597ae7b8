#pragma once
// The row selection controls of the summary page.

#include "ui/wizard/UIPackage.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace kestrin {

class TConvertRowsSelectUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override;

    QComboBox* cbbConvertRows = nullptr;
    QSpinBox* edtConvertRows = nullptr;
    QSpinBox* edtSkipRows = nullptr;
    QLabel* lblSkipRows = nullptr;
};

} // namespace kestrin
