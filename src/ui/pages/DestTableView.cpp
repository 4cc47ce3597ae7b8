/*
 * Keeps the destination table list, the load type and the update key in step with the dictionary's
 * tables of the current schema. New tables are made through a TDestTableCreator that is built on
 * first use. Programmatic fills run under TMutedEvents, so Notify raises no change while they run.
 * Schema changes and refreshes refill the list but keep the selected table by name, and notify
 * only when the selection actually moved.
 */
#include "ui/pages/DestTableView.h"

#include "pgaccess/DBDictionary.h"
#include "pgaccess/DBObjectFactory.h"
#include "platform/TextConv.h"
#include "ui/pages/DestPageUtil.h"
#include "ui/pages/DestTableCreator.h"
#include "ui/pages/DestTableUIPackage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <stdexcept>

namespace kestrin {

using destpage::Q;
using destpage::S;

TDestTableView::TDestTableView(TDestTableUIPackage& package, TDBObjectFactory* factory)
    : FPackage(package), FFactory(factory),
      FDictionary(factory != nullptr ? factory->GetDBDictionary() : nullptr) {
    if (FDictionary != nullptr) {
        FCurrentSchema = FDictionary->GetDefaultSchema();
    }
    FillTableList();
    // Sets the update-key controls' visibility from the initial load type.
    ShowUpdateKey();
    QWidget* page = FPackage.Page();
    RegisterEvent(FPackage.btnNewTable, [this, page] { destpage::RunGuarded(page, [this] { NewTable(); }); });
    RegisterEvent(FPackage.btnRefreshTables,
                  [this, page] { destpage::RunGuarded(page, [this] { RefreshTables(); }); });
    RegisterEvent(FPackage.cbbDestTable, [this, page] {
        destpage::RunGuarded(page, [this] {
            FillUpdateKeys();
            Notify();
        });
    });
    RegisterEvent(FPackage.cbbLoadType, [this] {
        ShowUpdateKey();
        Notify();
    });
    RegisterEvent(FPackage.cbbUpdateKey);
}

TDestTableView::~TDestTableView() = default;

// Forwarded only when the creator exists; TableCreator passes the stored value when it builds one
// later, so either order of calls works.
void TDestTableView::SetSourceOptions(TSourceOptions* options) {
    FSourceOptions = options;
    if (FTableCreator) {
        FTableCreator->SetSourceOptions(options);
    }
}

TDestTableCreator& TDestTableView::TableCreator() {
    if (!FTableCreator) {
        if (FFactory == nullptr) {
            throw std::runtime_error("Not logged on");
        }
        FTableCreator = std::make_unique<TDestTableCreator>(*FFactory, FPackage.Page());
        FTableCreator->SetSourceOptions(FSourceOptions);
    }
    return *FTableCreator;
}

void TDestTableView::FillTableList() {
    const TMutedEvents muted(*this);
    QComboBox& box = *FPackage.cbbDestTable;
    box.clear();
    if (FDictionary == nullptr) {
        return;
    }
    for (const std::string& table : FDictionary->GetTables(FCurrentSchema)) {
        box.addItem(Q(table));
    }
    // Index -1 leaves no table selected, so TableName returns empty until one is chosen.
    box.setCurrentIndex(-1);
}

void TDestTableView::SelectTable(const std::string& name) {
    {
        const TMutedEvents muted(*this);
        // findText gives -1 for an absent name, which clears the selection. The mute keeps the
        // combo's handler from running, so FillUpdateKeys is called explicitly afterwards.
        FPackage.cbbDestTable->setCurrentIndex(FPackage.cbbDestTable->findText(Q(name)));
    }
    FillUpdateKeys();
}

bool TDestTableView::SelectTableLikeSource(const std::string& name) {
    // A source without a table of its name keeps the table the user chose.
    const int index = FPackage.cbbDestTable->findText(Q(name), Qt::MatchFixedString);
    if (index < 0) {
        return false;
    }
    SelectTable(S(FPackage.cbbDestTable->itemText(index)));
    Notify();
    return true;
}

void TDestTableView::SelectLoadType(const std::string& loadType) {
    {
        const TMutedEvents muted(*this);
        const int index = FPackage.cbbLoadType->findText(Q(loadType));
        // An unknown load type leaves the current one selected.
        if (index >= 0) {
            FPackage.cbbLoadType->setCurrentIndex(index);
        }
    }
    ShowUpdateKey();
}

void TDestTableView::SelectUpdateKey(const std::string& key) {
    const TMutedEvents muted(*this);
    QComboBox& box = *FPackage.cbbUpdateKey;
    const int index = box.findText(Q(key));
    // An absent key clears the selection. An editable box then shows the key as its text, so
    // UpdateKey still returns it.
    box.setCurrentIndex(index);
    if (index < 0 && box.isEditable()) {
        box.setEditText(Q(key));
    }
}

void TDestTableView::FillUpdateKeys() {
    const TMutedEvents muted(*this);
    QComboBox& box = *FPackage.cbbUpdateKey;
    box.clear();
    const std::string table = TableName();
    if (table.empty() || FDictionary == nullptr) {
        return;
    }
    // The single-column unique keys first: the natural keys of an update.
    QStringList keys;
    // The unique keys come first, then the remaining fields without duplicates. Example: keys [id]
    // and fields [id, name] give [id, name].
    for (const std::string& key : FDictionary->GetUniqueKeys(FCurrentSchema, table)) {
        keys << Q(key);
    }
    for (const std::string& field : FDictionary->GetFieldNames(FCurrentSchema, table)) {
        if (!keys.contains(Q(field))) {
            keys << Q(field);
        }
    }
    box.addItems(keys);
    box.setCurrentIndex(-1);
}

std::string TDestTableView::TableName() const {
    // Index -1 yields an empty name even if the combo shows text.
    return FPackage.cbbDestTable->currentIndex() < 0 ? std::string()
                                                     : S(FPackage.cbbDestTable->currentText());
}

std::string TDestTableView::LoadType() const {
    return S(FPackage.cbbLoadType->currentText());
}

std::string TDestTableView::UpdateKey() const {
    return S(FPackage.cbbUpdateKey->currentText());
}

void TDestTableView::ShowUpdateKey() {
    const std::string mode = LoadType();
    // Only "Update" and "Upsert" use a key; every other mode hides the key controls.
    const bool keyed = mode == "Update" || mode == "Upsert";
    FPackage.lblUpdateKey->setVisible(keyed);
    FPackage.cbbUpdateKey->setVisible(keyed);
}

void TDestTableView::NewTable() {
    TDestTableCreator& creator = TableCreator();
    creator.Schema = FCurrentSchema;
    if (!creator.Execute()) {
        return;
    }
    // The new table may have gone into another schema than the page shows.
    const std::string schema = creator.CreatedSchema().empty() ? FCurrentSchema : creator.CreatedSchema();
    if (schema != FCurrentSchema) {
        FCurrentSchema = schema;
        if (OnSchemaCreated) {
            OnSchemaCreated(schema);
        }
    }
    // The list is refilled for the possibly new schema before the created table is selected.
    FillTableList();
    SelectTable(creator.CreatedTable());
    Notify();
}

void TDestTableView::RefreshTables() {
    const std::string table = TableName();
    FillTableList();
    // If the table has vanished, SelectTable clears the selection, the names differ and Notify
    // fires.
    SelectTable(table);
    if (TableName() != table) {
        Notify();
    }
}

void TDestTableView::SetSchema(const std::string& name) {
    // An unchanged schema returns early without refilling.
    if (name == FCurrentSchema) {
        return;
    }
    FCurrentSchema = name;
    const std::string table = TableName();
    FillTableList();
    SelectTable(table);
    if (TableName() != table) {
        Notify();
    }
}

bool TDestTableView::CheckInput() {
    QWidget* page = FPackage.Page();
    // The checks run in order: table, then load type, then a key for keyed modes. The first
    // failure shows a message, focuses its control and returns false.
    if (Trim(TableName()).empty()) {
        destpage::ShowPageMessage(page, "select table name");
        FPackage.cbbDestTable->setFocus();
        return false;
    }
    const std::string mode = Trim(LoadType());
    if (mode.empty()) {
        destpage::ShowPageMessage(page, "select load type");
        FPackage.cbbLoadType->setFocus();
        return false;
    }
    if ((mode == "Update" || mode == "Upsert") && Trim(UpdateKey()).empty()) {
        destpage::ShowPageMessage(page, "select update key");
        FPackage.cbbUpdateKey->setFocus();
        return false;
    }
    return true;
}

} // namespace kestrin
