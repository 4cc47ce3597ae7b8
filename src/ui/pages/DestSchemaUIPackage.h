#pragma once
// The destination schema's controls.

#include "ui/wizard/UIPackage.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace kestrin {

class TDestSchemaUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override;

    QLabel* lblDestSchema = nullptr;
    QComboBox* cbbDestSchema = nullptr;
    /// Optional: the schema's tables; absent from the destination page.
    QTableWidget* grdTableList = nullptr;
};

} // namespace kestrin
