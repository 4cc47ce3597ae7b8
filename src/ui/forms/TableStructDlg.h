#pragma once

#include "values/TableInfo.h"

#include <QDialog>

namespace kestrin {

/// "Table Struct": the columns of a table as the data dictionary reads them, read-only.
class TTableStructDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTableStructDlg(const TTableInfo& info, QWidget* parent = nullptr);
};

} // namespace kestrin
