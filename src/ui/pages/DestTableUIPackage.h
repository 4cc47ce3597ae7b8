#pragma once
// The destination table's controls: table, new-table and refresh buttons, load type, update key.

#include "ui/wizard/UIPackage.h"

class QAbstractButton;
class QComboBox;
class QLabel;

namespace kestrin {

class TDestTableUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override;

    QComboBox* cbbDestTable = nullptr;
    QAbstractButton* btnNewTable = nullptr;
    QAbstractButton* btnRefreshTables = nullptr;
    QComboBox* cbbLoadType = nullptr;
    QLabel* lblUpdateKey = nullptr;
    QComboBox* cbbUpdateKey = nullptr;
    /// Optional; absent from the destination page.
    QAbstractButton* btnShowTableData = nullptr;
    QAbstractButton* btnShowTableCount = nullptr;
};

} // namespace kestrin
