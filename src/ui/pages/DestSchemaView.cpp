/*
 * Fills the schema list from a dictionary that may be null, selects the default schema, and lists
 * the selected schema's tables in an optional grid. Each change of the list refills the grid and
 * reports Changed, with errors shown over the page.
 */
#include "ui/pages/DestSchemaView.h"

#include "pgaccess/DBDictionary.h"
#include "ui/pages/DestPageUtil.h"
#include "ui/pages/DestSchemaUIPackage.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

namespace kestrin {

using destpage::Q;
using destpage::S;

TDestSchemaView::TDestSchemaView(TDestSchemaUIPackage& package, TDBDictionary* dictionary)
    : FPackage(package), FDictionary(dictionary) {
    if (FDictionary != nullptr) {
        // Label and list are hidden when the database has no schemas; with no dictionary their
        // visibility is left as it is.
        const bool schemas = FDictionary->SupportsSchema();
        FPackage.lblDestSchema->setVisible(schemas);
        FPackage.cbbDestSchema->setVisible(schemas);
        FPackage.cbbDestSchema->clear();
        for (const std::string& schema : FDictionary->GetSchemas()) {
            FPackage.cbbDestSchema->addItem(Q(schema));
        }
        // A default schema absent from the list gives index -1, which leaves nothing selected.
        FPackage.cbbDestSchema->setCurrentIndex(
            FPackage.cbbDestSchema->findText(Q(FDictionary->GetDefaultSchema())));
        // Filled directly, because the handler below is registered only afterwards.
        FillTableList();
    }
    RegisterEvent(FPackage.cbbDestSchema, [this] {
        // A dictionary error in the refill skips Changed and is handled by RunGuarded.
        destpage::RunGuarded(FPackage.Page(), [this] {
            FillTableList();
            Changed();
        });
    });
}

void TDestSchemaView::SelectSchema(const std::string& name) {
    QComboBox& box = *FPackage.cbbDestSchema;
    const int index = box.findText(Q(name));
    // An empty name not in the list keeps the current selection; "x" not in a list of three
    // selects index 0.
    if (index >= 0) {
        box.setCurrentIndex(index);
    } else if (!name.empty() && box.count() > 0) {
        box.setCurrentIndex(0);
    }
}

std::string TDestSchemaView::SchemaName() const {
    return S(FPackage.cbbDestSchema->currentText());
}

void TDestSchemaView::FillTableList() {
    QTableWidget* grid = FPackage.grdTableList;
    if (grid == nullptr || FDictionary == nullptr) {
        return;
    }
    // The wait cursor is restored on both paths; an error from the dictionary goes on to the
    // caller after that.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Rows of the previous schema go first; only column 0 is set.
    grid->setRowCount(0);
    try {
        for (const std::string& table : FDictionary->GetTables(SchemaName())) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            grid->setItem(row, 0, new QTableWidgetItem(Q(table)));
        }
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

} // namespace kestrin
