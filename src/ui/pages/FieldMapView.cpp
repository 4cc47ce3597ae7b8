/*
 * Shows the column map as a grid with one row per source column: an include check, the file column
 * name, a table-field combo, an editable format combo and a NullIf text. FTableFields and FFormats
 * keep the current choices, so rows built later get them, and their setters refill existing combos
 * while keeping each row's text. FFilling stops the table-field combos from raising
 * OnTableFieldChosen during programmatic changes. As a result, only a user's choice reaches the
 * controller. CheckInput requires one included row, a field for each included row and no field
 * mapped twice.
 */
#include "ui/pages/FieldMapView.h"

#include "platform/TextConv.h"
#include "ui/pages/DestPageUtil.h"
#include "ui/pages/FieldMapUIPackage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <algorithm>

namespace kestrin {

using destpage::Q;
using destpage::S;

TFieldMapView::TFieldMapView(TFieldMapUIPackage& package) : FPackage(package) {
    RegisterEvent(FPackage.btnSelectAll, [this] {
        SetAllIncluded(true);
        Changed();
    });
    RegisterEvent(FPackage.btnSelectNone, [this] {
        SetAllIncluded(false);
        Changed();
    });
    if (FPackage.cbMapColumns != nullptr) {
        // Run once here as well, so visibility matches the box's initial state.
        const auto showMap = [this] {
            const bool on = FPackage.cbMapColumns->isChecked();
            FPackage.grdFields->setVisible(on);
            FPackage.btnSelectAll->setVisible(on);
            FPackage.btnSelectNone->setVisible(on);
        };
        RegisterEvent(FPackage.cbMapColumns, [this, showMap] {
            showMap();
            Changed();
        });
        showMap();
    }
    // An empty format list hides the format column from the start.
    SetFormatList({});
}

bool TFieldMapView::MappingOn() const {
    return FPackage.cbMapColumns == nullptr || FPackage.cbMapColumns->isChecked();
}

void TFieldMapView::SetMappingOn(bool on) {
    // Without the checkbox nothing changes and MappingOn stays true.
    if (FPackage.cbMapColumns == nullptr) {
        return;
    }
    FPackage.cbMapColumns->setChecked(on);
    FPackage.grdFields->setVisible(on);
    FPackage.btnSelectAll->setVisible(on);
    FPackage.btnSelectNone->setVisible(on);
}

QComboBox* TFieldMapView::FieldBox(int row) const {
    return qobject_cast<QComboBox*>(FPackage.grdFields->cellWidget(row, colTableField));
}

QComboBox* TFieldMapView::FormatBox(int row) const {
    return qobject_cast<QComboBox*>(FPackage.grdFields->cellWidget(row, colFormat));
}

void TFieldMapView::SetRows(const std::vector<std::string>& fileColumns) {
    FFilling = true;
    QTableWidget& grid = *FPackage.grdFields;
    // Dropping to zero first discards the old rows, so every row is rebuilt with fresh cells.
    grid.setRowCount(0);
    grid.setRowCount(static_cast<int>(fileColumns.size()));
    for (int row = 0; row < grid.rowCount(); ++row) {
        auto* include = new QTableWidgetItem;
        include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        include->setCheckState(Qt::Checked);
        grid.setItem(row, colInclude, include);
        auto* name = new QTableWidgetItem(Q(fileColumns[static_cast<std::size_t>(row)]));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid.setItem(row, colFileColumn, name);

        auto* field = new QComboBox;
        field->setAccessibleName(QObject::tr("Table Field"));
        // The blank entry at index 0 means no field; TableField then returns empty.
        field->addItem(QString());
        for (const std::string& choice : FTableFields) {
            field->addItem(Q(choice));
        }
        field->setCurrentIndex(0);
        // The row is found by scanning for this combo, since no row index is captured. Using the
        // combo as context ends the connection when the combo is destroyed.
        QObject::connect(field, &QComboBox::currentIndexChanged, field, [this, field] {
            if (FFilling || !OnTableFieldChosen) {
                return;
            }
            for (int r = 0; r < FPackage.grdFields->rowCount(); ++r) {
                if (FieldBox(r) == field) {
                    destpage::RunGuarded(FPackage.Page(), [this, r] { OnTableFieldChosen(r); });
                    return;
                }
            }
        });
        grid.setCellWidget(row, colTableField, field);

        auto* format = new QComboBox;
        format->setEditable(true);
        format->setAccessibleName(QObject::tr("Date/Number Format"));
        for (const std::string& choice : FFormats) {
            format->addItem(Q(choice));
        }
        // No format is preselected and the edit text starts empty.
        format->setCurrentIndex(-1);
        format->setEditText({});
        grid.setCellWidget(row, colFormat, format);
        grid.setItem(row, colNullIf, new QTableWidgetItem("NULL"));
    }
    FFilling = false;
}

void TFieldMapView::SetTableFields(const std::vector<std::string>& fields) {
    FFilling = true;
    FTableFields = fields;
    for (int row = 0; row < RowCount(); ++row) {
        QComboBox* box = FieldBox(row);
        const QString current = box->currentText();
        box->clear();
        box->addItem(QString());
        for (const std::string& choice : fields) {
            box->addItem(Q(choice));
        }
        // The previous choice is kept if it is still listed; otherwise findText gives -1 and
        // std::max falls back to the blank entry 0.
        box->setCurrentIndex(std::max(box->findText(current), 0));
    }
    FFilling = false;
}

void TFieldMapView::SetFormatList(const std::vector<std::string>& formats) {
    FFormats = formats;
    // The format column is hidden whenever there are no formats.
    FPackage.grdFields->setColumnHidden(colFormat, formats.empty());
    for (int row = 0; row < RowCount(); ++row) {
        QComboBox* box = FormatBox(row);
        const QString current = box->currentText();
        box->clear();
        for (const std::string& choice : formats) {
            box->addItem(Q(choice));
        }
        box->setCurrentIndex(-1);
        // Because the box is editable, the old text stays even when the new list lacks it.
        box->setEditText(current);
    }
}

int TFieldMapView::RowCount() const {
    return FPackage.grdFields->rowCount();
}

void TFieldMapView::ClearRow(int row) {
    SetTableField(row, {});
    SetFormat(row, {});
    SetNullIf(row, {});
}

// Takes the first ASCII case-insensitive match; with no match the field is set blank. Either way
// the row's NullIf is reset to "NULL".
bool TFieldMapView::MapRowToName(int row, const std::string& name) {
    std::string found;
    for (const std::string& field : FTableFields) {
        if (SameTextAscii(field, name)) {
            found = field;
            break;
        }
    }
    SetTableField(row, found);
    SetNullIf(row, "NULL");
    return !found.empty();
}

bool TFieldMapView::Included(int row) const {
    const QTableWidgetItem* item = FPackage.grdFields->item(row, colInclude);
    return item != nullptr && item->checkState() == Qt::Checked;
}

void TFieldMapView::SetIncluded(int row, bool included) {
    if (QTableWidgetItem* item = FPackage.grdFields->item(row, colInclude)) {
        item->setCheckState(included ? Qt::Checked : Qt::Unchecked);
    }
}

void TFieldMapView::SetAllIncluded(bool included) {
    for (int row = 0; row < RowCount(); ++row) {
        SetIncluded(row, included);
    }
}

std::string TFieldMapView::FileColumn(int row) const {
    const QTableWidgetItem* item = FPackage.grdFields->item(row, colFileColumn);
    return item != nullptr ? S(item->text()) : std::string();
}

std::string TFieldMapView::TableField(int row) const {
    const QComboBox* box = FieldBox(row);
    return box != nullptr ? S(box->currentText()) : std::string();
}

void TFieldMapView::SetTableField(int row, const std::string& field) {
    QComboBox* box = FieldBox(row);
    if (box == nullptr) {
        return;
    }
    // The previous FFilling is saved and restored, so a call inside a fill keeps it set. Either
    // way, this programmatic change raises no OnTableFieldChosen.
    const bool filling = FFilling;
    FFilling = true;
    // An empty field selects the blank entry 0.
    int index = field.empty() ? 0 : box->findText(Q(field));
    if (index < 0) {
        // A stored field the table no longer lists stays visible, so that Next can name it.
        box->addItem(Q(field));
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    FFilling = filling;
}

std::string TFieldMapView::Format(int row) const {
    const QComboBox* box = FormatBox(row);
    return box != nullptr ? S(box->currentText()) : std::string();
}

void TFieldMapView::SetFormat(int row, const std::string& format) {
    if (QComboBox* box = FormatBox(row)) {
        // A format missing from the list gets index -1 and is then shown as the edit text.
        const int index = format.empty() ? -1 : box->findText(Q(format));
        box->setCurrentIndex(index);
        box->setEditText(Q(format));
    }
}

std::string TFieldMapView::NullIf(int row) const {
    const QTableWidgetItem* item = FPackage.grdFields->item(row, colNullIf);
    return item != nullptr ? S(item->text()) : std::string();
}

void TFieldMapView::SetNullIf(int row, const std::string& nullIf) {
    if (QTableWidgetItem* item = FPackage.grdFields->item(row, colNullIf)) {
        item->setText(Q(nullIf));
    }
}

void TFieldMapView::SelectRow(int row) {
    FPackage.grdFields->setCurrentCell(row, colTableField);
    FPackage.grdFields->setFocus();
}

bool TFieldMapView::CheckInput() {
    if (!MappingOn()) {
        return true;
    }
    QWidget* page = FPackage.Page();
    int first = -1;
    // The first loop only proves that at least one row is included.
    for (int row = 0; row < RowCount() && first < 0; ++row) {
        if (Included(row)) {
            first = row;
        }
    }
    if (first < 0) {
        destpage::ShowPageMessage(page, "please select table fields.");
        FPackage.grdFields->setFocus();
        return false;
    }
    // This check comes before the duplicate check, so blank fields never count as duplicates.
    for (int row = 0; row < RowCount(); ++row) {
        if (Included(row) && TableField(row).empty()) {
            SelectRow(row);
            destpage::ShowPageMessage(page, "please config field #" + QString::number(row + 1));
            return false;
        }
    }
    // The outer loop finds the smallest row with a duplicate first. Example: rows 1 and 4 share a
    // field, so row 4 is selected and the message reads "field #5 ... field #2".
    for (int i = 0; i < RowCount(); ++i) {
        for (int j = 0; j < RowCount(); ++j) {
            if (i != j && Included(i) && Included(j) && TableField(i) == TableField(j)) {
                const int later = std::max(i, j);
                const int earlier = std::min(i, j);
                SelectRow(later);
                destpage::ShowPageMessage(page,
                                          QString("field #%1 should not same as field #%2 please change it.")
                                              .arg(later + 1)
                                              .arg(earlier + 1));
                return false;
            }
        }
    }
    return true;
}

} // namespace kestrin
