#pragma once
// The preview grid of the summary page.

#include "ui/wizard/UIPackage.h"

class QTableWidget;

namespace kestrin {

class TGridPreviewUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override;

    QTableWidget* grdPreview = nullptr;
};

} // namespace kestrin
