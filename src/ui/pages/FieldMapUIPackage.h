#pragma once
// The column map's controls.

#include "ui/wizard/UIPackage.h"

class QAbstractButton;
class QCheckBox;
class QTableWidget;

namespace kestrin {

class TFieldMapUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override;

    /// Optional: mapping on or off; without it mapping is always on.
    QCheckBox* cbMapColumns = nullptr;
    QTableWidget* grdFields = nullptr;
    QAbstractButton* btnSelectAll = nullptr;
    QAbstractButton* btnSelectNone = nullptr;
};

} // namespace kestrin
