/*
 * Shows the columns of one table in a read-only grid with five columns and one row per entry of
 * FieldNames. Type, not-null, primary-key and default are looked up by column name in the
 * per-column maps of the info. The only button is Close, which rejects the dialog.
 */
#include "ui/forms/TableStructDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kestrin {

namespace {
// Converts std::string to QString, reading the bytes as UTF-8 as QString::fromStdString does.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

TTableStructDlg::TTableStructDlg(const TTableInfo& info, QWidget* parent) : QDialog(parent) {
    setObjectName("TableStructDlg");
    setWindowTitle(tr("Table Struct - %1").arg(Q(info.TableName)));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(tr("Table: %1.%2").arg(Q(info.SchemaName), Q(info.TableName)), this);
    caption->setObjectName("lblTable");
    layout->addWidget(caption);

    auto* grid = new QTableWidget(static_cast<int>(info.FieldNames.size()), 5, this);
    grid->setObjectName("grdFields");
    grid->setAccessibleName(tr("Columns"));
    grid->setHorizontalHeaderLabels(
        {tr("Column"), tr("Type"), tr("Not Null"), tr("Primary Key"), tr("Default")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    int row = 0;
    for (const std::string& name : info.FieldNames) {
        // Flags are stored as strings: exactly "-1" shows "Yes", and any other value leaves the
        // cell empty.
        const auto flag = [](const std::string& value) {
            return value == "-1" ? QObject::tr("Yes") : QString();
        };
        grid->setItem(row, 0, new QTableWidgetItem(Q(name)));
        grid->setItem(row, 1, new QTableWidgetItem(Q(info.FieldTypes.Value(name))));
        grid->setItem(row, 2, new QTableWidgetItem(flag(info.NotNulls.Value(name))));
        grid->setItem(row, 3, new QTableWidgetItem(flag(info.PrimaryKeys.Value(name))));
        grid->setItem(row, 4, new QTableWidgetItem(Q(info.Defaults.Value(name))));
        ++row;
    }
    grid->resizeColumnsToContents();
    // After the columns are sized to their contents, the Default column takes any width left over.
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 380);
}

} // namespace kestrin
