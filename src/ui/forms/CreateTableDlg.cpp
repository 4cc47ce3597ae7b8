/*
 * Edits a table definition in two grids, one for columns and one for indexes, and can show the SQL
 * for it or create the table through a TTableCreator. Callers set the creator, the schema list and
 * the table name. They then fill the grids either from FColumns, a list of name and type pairs,
 * through FillColumns, or from a TTableInfo through FillFromTableInfo. BuildTableInfo reads the
 * grids back into a TTableInfo; ShowSql and accept lend it to the creator for one call only.
 * FFilling marks bulk fills, and FViewOnly turns the dialog into a viewer whose OK only closes it.
 */
#include "ui/forms/CreateTableDlg.h"

#include "ddl/TableCreator.h"
#include "pgaccess/DBDictionary.h"
#include "platform/TextConv.h"
#include "ui/forms/SqlEditor.h"
#include "ui/forms/SqlMessageForm.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cctype>
#include <exception>

namespace kestrin {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

/// The detected type of a column row, kept on its name cell.
constexpr int AutoTypeRole = Qt::UserRole + 1;

// These texts are not translated. The same strings name the view menu items and the view button's
// caption.
const char* const AutoDetect = "Auto Detect";
const char* const ViewSql = "View SQL";
const char* const ViewForm = "View Form";

QToolButton* SideButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon,
                        const QString& text) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// The grid starts with no rows and one column per header, and the user can select one whole row at
// a time.
QTableWidget* Grid(QWidget* parent, const char* name, const QString& accessible, const QStringList& headers) {
    auto* grid = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    grid->setObjectName(name);
    grid->setAccessibleName(accessible);
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->horizontalHeader()->setStretchLastSection(false);
    return grid;
}

// The check box can be toggled and selected, but it has no text to edit.
QTableWidgetItem* CheckItem(bool checked) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("CreateTableDlg");
    setWindowTitle(tr("Create Table"));

    lblSchema = new QLabel(tr("Schema"), this);
    lblSchema->setObjectName("lblSchema");
    cbbSchema = new QComboBox(this);
    cbbSchema->setObjectName("cbbSchema");
    lblSchema->setBuddy(cbbSchema);
    lbl1 = new QLabel(tr("Table Name"), this);
    lbl1->setObjectName("lbl1");
    edtTableName = new QLineEdit(this);
    edtTableName->setObjectName("edtTableName");
    lbl1->setBuddy(edtTableName);
    lblFieldTypeMode = new QLabel(tr("Field Type "), this);
    lblFieldTypeMode->setObjectName("lblFieldTypeMode");
    cbbFieldTypeMode = new QComboBox(this);
    cbbFieldTypeMode->setObjectName("cbbFieldTypeMode");
    // Until a creator is set, "Auto Detect" is the only mode, at index 0. FieldTypeModeChanged
    // treats index 0 as auto detect.
    cbbFieldTypeMode->addItem(AutoDetect);
    lblFieldTypeMode->setBuddy(cbbFieldTypeMode);

    auto* top = new QGridLayout;
    top->addWidget(lblSchema, 0, 0);
    top->addWidget(cbbSchema, 0, 1);
    top->addWidget(lblFieldTypeMode, 0, 2);
    top->addWidget(cbbFieldTypeMode, 0, 3);
    top->addWidget(lbl1, 1, 0);
    top->addWidget(edtTableName, 1, 1, 1, 3);
    top->setColumnStretch(1, 2);
    top->setColumnStretch(3, 1);

    pnlDesign = new QWidget(this);
    pnlDesign->setObjectName("pnlDesign");
    pcTable = new QTabWidget(pnlDesign);
    pcTable->setObjectName("pcTable");
    pcTable->setAccessibleName(tr("Table"));
    tsColumns = new QWidget;
    tsColumns->setObjectName("tsColumns");
    tsIndexes = new QWidget;
    tsIndexes->setObjectName("tsIndexes");
    pcTable->addTab(tsColumns, tr("Columns"));
    pcTable->addTab(tsIndexes, tr("Indexes"));

    grdColumns = Grid(tsColumns, "grdColumns", tr("Columns"),
                      {tr("Field Name"), tr("Data Type"), tr("Default "), tr("Not Null"), tr("Primary Key"),
                       tr("Auto Increament")});
    grdColumns->horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Stretch);
    grdColumns->setColumnWidth(colType, 150);
    grdColumns->setColumnWidth(colDefault, 90);
    btnInsertColumn =
        SideButton(tsColumns, "btnInsertColumn", tr("Insert Column"), QStyle::SP_FileDialogNewFolder, "+");
    btnDeleteColumn =
        SideButton(tsColumns, "btnDeleteColumn", tr("Delete Column"), QStyle::SP_TrashIcon, "-");
    auto* columnsLayout = new QHBoxLayout(tsColumns);
    columnsLayout->addWidget(grdColumns, 1);
    auto* columnButtons = new QVBoxLayout;
    columnButtons->addWidget(btnInsertColumn);
    columnButtons->addWidget(btnDeleteColumn);
    columnButtons->addStretch();
    columnsLayout->addLayout(columnButtons);

    grdIndexes =
        Grid(tsIndexes, "grdIndexes", tr("Indexes"), {tr("Index Name"), tr("Columns"), tr("Index Type")});
    grdIndexes->horizontalHeader()->setSectionResizeMode(idxColumns, QHeaderView::Stretch);
    grdIndexes->setColumnWidth(idxName, 180);
    grdIndexes->setColumnWidth(idxType, 130);
    // The index buttons carry the column buttons' hints; their accessible names say what they do.
    btnInsertIndex =
        SideButton(tsIndexes, "btnInsertIndex", tr("Insert Column"), QStyle::SP_FileDialogNewFolder, "+");
    btnInsertIndex->setAccessibleName(tr("Insert Index"));
    btnDeleteIndex = SideButton(tsIndexes, "btnDeleteIndex", tr("Delete Column"), QStyle::SP_TrashIcon, "-");
    btnDeleteIndex->setAccessibleName(tr("Delete Index"));
    auto* indexesLayout = new QHBoxLayout(tsIndexes);
    indexesLayout->addWidget(grdIndexes, 1);
    auto* indexButtons = new QVBoxLayout;
    indexButtons->addWidget(btnInsertIndex);
    indexButtons->addWidget(btnDeleteIndex);
    indexButtons->addStretch();
    indexesLayout->addLayout(indexButtons);

    auto* designLayout = new QVBoxLayout(pnlDesign);
    designLayout->setContentsMargins(0, 0, 0, 0);
    designLayout->addLayout(top);
    designLayout->addWidget(pcTable, 1);

    pnlSql = new QWidget(this);
    pnlSql->setObjectName("pnlSql");
    synSql = CreateSqlEditor(pnlSql);
    synSql->setObjectName("synSql");
    synSql->setAccessibleName(tr("Sql"));
    synSql->setReadOnly(true);
    auto* sqlLayout = new QVBoxLayout(pnlSql);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->addWidget(synSql);
    // The dialog opens in form view. ShowSql switches which of the two panels is visible.
    pnlSql->hide();

    btnChangeView = new QToolButton(this);
    btnChangeView->setObjectName("btnChangeView");
    btnChangeView->setText(ViewForm);
    btnChangeView->setAccessibleName(tr("Change View"));
    btnChangeView->setPopupMode(QToolButton::MenuButtonPopup);
    btnChangeView->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* viewMenu = new QMenu(btnChangeView);
    viewMenu->setObjectName("pmChangeView");
    QAction* viewSql = viewMenu->addAction(ViewSql);
    viewSql->setObjectName("miViewSql");
    QAction* viewForm = viewMenu->addAction(ViewForm);
    viewForm->setObjectName("miViewForm");
    btnChangeView->setMenu(viewMenu);
    connect(viewSql, &QAction::triggered, this, [this] { ShowSql(true); });
    connect(viewForm, &QAction::triggered, this, [this] { ShowSql(false); });
    // Clicking the button itself toggles the view; the menu items pick a view outright.
    connect(btnChangeView, &QToolButton::clicked, this, [this] { ShowSql(pnlSql->isHidden()); });

    OKBtn = new QPushButton(tr("OK"), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("Cancel"), this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &TCreateTableDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TCreateTableDlg::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnChangeView);
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlDesign, 1);
    layout->addWidget(pnlSql, 1);
    layout->addLayout(bottom);

    connect(btnInsertColumn, &QToolButton::clicked, this, &TCreateTableDlg::InsertColumn);
    connect(btnDeleteColumn, &QToolButton::clicked, this, &TCreateTableDlg::DeleteColumn);
    connect(btnInsertIndex, &QToolButton::clicked, this, &TCreateTableDlg::InsertIndex);
    connect(btnDeleteIndex, &QToolButton::clicked, this, &TCreateTableDlg::DeleteIndex);
    connect(cbbFieldTypeMode, &QComboBox::currentIndexChanged, this, &TCreateTableDlg::FieldTypeModeChanged);
    connect(grdColumns, &QTableWidget::cellChanged, this, &TCreateTableDlg::ColumnItemChanged);
    resize(644, 388);
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::SetTableCreator(TTableCreator* creator) {
    FCreator = creator;
    if (FCreator == nullptr) {
        return;
    }
    // Columns and the index tab that the creator cannot express are hidden, not removed, so the
    // column numbers stay the same.
    grdColumns->setColumnHidden(colAutoInc, !FCreator->SupportsAutoIncrement());
    grdColumns->setColumnHidden(colDefault, !FCreator->SupportsDefaultValue());
    grdColumns->setColumnHidden(colNotNull, !FCreator->SupportsNotNull());
    pcTable->setTabVisible(pcTable->indexOf(tsIndexes), FCreator->SupportsIndexes());
    // Without the blocker, clearing and refilling the mode box would fire FieldTypeModeChanged and
    // overwrite every row's type.
    const QSignalBlocker blocker(cbbFieldTypeMode);
    cbbFieldTypeMode->clear();
    cbbFieldTypeMode->addItem(AutoDetect);
    for (const std::string& mode : FCreator->TypeModes()) {
        cbbFieldTypeMode->addItem(Q(mode));
    }
    // Each existing type box gets the new creator's list. The text already chosen is put back even
    // if the new list lacks it, since the boxes are editable.
    for (int row = 0; row < grdColumns->rowCount(); ++row) {
        QComboBox* box = TypeBox(row);
        const QString text = box->currentText();
        box->clear();
        for (const std::string& type : FCreator->DataTypes()) {
            box->addItem(Q(type));
        }
        box->setCurrentText(text);
    }
}

void TCreateTableDlg::SetSchemaList(TDBDictionary& dictionary, const std::string& currentSchema) {
    const bool schemas = dictionary.SupportsSchema();
    lblSchema->setVisible(schemas);
    cbbSchema->setVisible(schemas);
    if (!schemas) {
        return;
    }
    cbbSchema->clear();
    for (const std::string& schema : dictionary.GetSchemas()) {
        cbbSchema->addItem(Q(schema));
    }
    // An empty or unknown current schema falls back to the dictionary's default schema. If that is
    // missing too, the index stays -1 and no schema is selected.
    int index = currentSchema.empty() ? -1 : cbbSchema->findText(Q(currentSchema));
    if (index < 0) {
        index = cbbSchema->findText(Q(dictionary.GetDefaultSchema()));
    }
    cbbSchema->setCurrentIndex(index);
}

void TCreateTableDlg::SetTableName(const std::string& name) {
    // With a creator, the name is first passed through GetValidTableName; without one it is shown
    // as given.
    edtTableName->setText(Q(FCreator != nullptr ? FCreator->GetValidTableName(name) : name));
}

std::string TCreateTableDlg::UniqueName(const std::string& name, int maxLength) {
    // Four characters are reserved for the "_NNN" suffix. With maxLength 8, keep is 4, and "code"
    // is not longer, so counter stays 1 and the result is "code_001". Passed "code_001" again, the
    // tail after the kept "code" is "_001", which is an underscore and digits, so counter becomes
    // 2 and the result is "code_002".
    const std::size_t keep = static_cast<std::size_t>(std::max(maxLength - 4, 0));
    const std::string kept = name.substr(0, Utf8Offset(name, keep));
    int counter = 1;
    if (Utf8Length(name) > keep) {
        const std::string tail = name.substr(kept.size());
        // Only a tail of an underscore and up to eight digits counts as an earlier suffix. That
        // keeps stoi within int range. Any other tail is cut off, and numbering restarts at 1.
        if (tail.size() > 1 && tail[0] == '_' &&
            std::all_of(tail.begin() + 1, tail.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) &&
            tail.size() < 10) {
            counter = std::stoi(tail.substr(1)) + 1;
        }
    }
    std::string number = std::to_string(counter);
    // Counters are zero-padded to three digits; from 1000 on, they simply grow longer.
    if (number.size() < 3) {
        number.insert(0, 3 - number.size(), '0');
    }
    return kept + "_" + number;
}

// Compares the name only with rows above `row`, using SameTextAscii, so the grid can be filled top
// to bottom. Without a creator, 255 is the length limit. It repeats until a free name is found,
// each pass deriving the next suffix from the last candidate.
std::string TCreateTableDlg::MakeUnique(std::string name, int row) const {
    const int maxLength = FCreator != nullptr ? FCreator->GetMaxFieldNameLength() : 255;
    const auto used = [&](const std::string& candidate) {
        for (int r = 0; r < row; ++r) {
            if (SameTextAscii(S(CellText(*grdColumns, r, colName)), candidate)) {
                return true;
            }
        }
        return false;
    };
    while (used(name)) {
        name = UniqueName(name, maxLength);
    }
    return name;
}

// Every cell is filled: the name with its detected type stored, an editable type box, an empty
// default, and three unchecked flags. CellText, IsChecked and TypeBox rely on those cells being
// present.
void TCreateTableDlg::AddColumnRow(int row, const QString& name, const QString& type) {
    grdColumns->insertRow(row);
    auto* nameItem = new QTableWidgetItem(name);
    nameItem->setData(AutoTypeRole, type);
    grdColumns->setItem(row, colName, nameItem);
    // The box is created without a parent; setCellWidget hands it to the grid. Without a creator,
    // its list is empty and only the given type text shows.
    auto* box = new QComboBox;
    box->setEditable(true);
    box->setAccessibleName(tr("Data Type"));
    if (FCreator != nullptr) {
        for (const std::string& choice : FCreator->DataTypes()) {
            box->addItem(Q(choice));
        }
    }
    box->setCurrentText(type);
    grdColumns->setCellWidget(row, colType, box);
    grdColumns->setItem(row, colDefault, new QTableWidgetItem);
    grdColumns->setItem(row, colNotNull, CheckItem(false));
    grdColumns->setItem(row, colPrimaryKey, CheckItem(false));
    grdColumns->setItem(row, colAutoInc, CheckItem(false));
}

void TCreateTableDlg::AddIndexRow(int row, const QString& name, const QString& columns, const QString& type) {
    grdIndexes->insertRow(row);
    grdIndexes->setItem(row, idxName, new QTableWidgetItem(name));
    grdIndexes->setItem(row, idxColumns, new QTableWidgetItem(columns));
    auto* box = new QComboBox;
    box->setAccessibleName(tr("Index Type"));
    box->addItems({"UNIQUE", "NON_UNIQUE"});
    // Any kind other than exactly "UNIQUE", including an empty one, is shown as NON_UNIQUE.
    box->setCurrentText(type == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
    grdIndexes->setCellWidget(row, idxType, box);
}

void TCreateTableDlg::FillColumns() {
    // FFilling stays set while rows are built, so ColumnItemChanged ignores the cellChanged
    // signals this produces.
    FFilling = true;
    grdColumns->setRowCount(0);
    grdIndexes->setRowCount(0);
    // A column with an empty type gets the creator's default type, or an empty type when there is
    // no creator.
    const std::string defaultType = FCreator != nullptr ? FCreator->DefaultType() : std::string();
    for (const auto& [rawName, type] : FColumns) {
        // Names are made valid for the creator first, then given a suffix if they clash with a row
        // above, compared case-insensitively.
        std::string name = FCreator != nullptr ? FCreator->GetValidFieldName(rawName) : rawName;
        name = MakeUnique(name, grdColumns->rowCount());
        AddColumnRow(grdColumns->rowCount(), Q(name), Q(type.empty() ? defaultType : type));
    }
    FFilling = false;
    // Resets the mode to "Auto Detect" without running FieldTypeModeChanged, so the rows keep the
    // types just loaded.
    const QSignalBlocker blocker(cbbFieldTypeMode);
    cbbFieldTypeMode->setCurrentIndex(0);
}

void TCreateTableDlg::FillFromTableInfo(const TTableInfo& info) {
    FFilling = true;
    grdColumns->setRowCount(0);
    grdIndexes->setRowCount(0);
    if (!info.SchemaName.empty()) {
        // A schema missing from the list is added, so an existing table's schema can be shown even
        // when it was not loaded.
        if (cbbSchema->findText(Q(info.SchemaName)) < 0) {
            cbbSchema->addItem(Q(info.SchemaName));
        }
        cbbSchema->setCurrentText(Q(info.SchemaName));
    }
    edtTableName->setText(Q(info.TableName));
    const std::string defaultType = FCreator != nullptr ? FCreator->DefaultType() : std::string();
    for (const std::string& field : info.FieldNames) {
        const std::string type = info.FieldTypes.Value(field);
        const int row = grdColumns->rowCount();
        // Unlike FillColumns, the field names here are not passed through GetValidFieldName. Only
        // clashes with earlier rows are resolved.
        AddColumnRow(row, Q(MakeUnique(field, row)), Q(type.empty() ? defaultType : type));
        grdColumns->item(row, colDefault)->setText(Q(info.Defaults.Value(field)));
        // The flags use "-1" for true, the same text BuildTableInfo writes. These calls fire
        // cellChanged, and FFilling keeps a loaded key or counter on a nullable column.
        SetChecked(row, colNotNull, info.NotNulls.Value(field) == "-1");
        SetChecked(row, colPrimaryKey, info.PrimaryKeys.Value(field) == "-1");
        SetChecked(row, colAutoInc, info.AutoIncs.Value(field) == "-1");
    }
    for (const auto& [index, columns] : info.IndexColumns) {
        AddIndexRow(grdIndexes->rowCount(), Q(index), Q(columns), Q(info.Kinds.Value(index)));
    }
    FFilling = false;
}

void TCreateTableDlg::SetViewOnly(bool viewOnly) {
    FViewOnly = viewOnly;
    for (QToolButton* button : {btnInsertColumn, btnDeleteColumn, btnInsertIndex, btnDeleteIndex}) {
        button->setVisible(!viewOnly);
    }
    cbbFieldTypeMode->setEnabled(!viewOnly);
    edtTableName->setReadOnly(viewOnly);
    cbbSchema->setEnabled(!viewOnly);
    grdColumns->setEditTriggers(viewOnly
                                    ? QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers)
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
    // The index grid always follows the column grid's edit triggers.
    grdIndexes->setEditTriggers(grdColumns->editTriggers());
}

std::string TCreateTableDlg::TableName() const {
    return Trim(S(edtTableName->text()));
}

std::string TCreateTableDlg::SchemaName() const {
    return S(cbbSchema->currentText());
}

QComboBox* TCreateTableDlg::TypeBox(int row) const {
    return qobject_cast<QComboBox*>(grdColumns->cellWidget(row, colType));
}

QComboBox* TCreateTableDlg::IndexTypeBox(int row) const {
    return qobject_cast<QComboBox*>(grdIndexes->cellWidget(row, idxType));
}

// Answers an empty string for a cell with no item, so rows inserted by other means do not crash
// the checks.
QString TCreateTableDlg::CellText(const QTableWidget& grid, int row, int column) const {
    const QTableWidgetItem* item = grid.item(row, column);
    return item != nullptr ? item->text() : QString();
}

bool TCreateTableDlg::IsChecked(int row, int column) const {
    const QTableWidgetItem* item = grdColumns->item(row, column);
    return item != nullptr && item->checkState() == Qt::Checked;
}

void TCreateTableDlg::SetChecked(int row, int column, bool checked) {
    if (QTableWidgetItem* item = grdColumns->item(row, column)) {
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TCreateTableDlg::ColumnItemChanged(int row, int column) {
    // A column that may hold nulls can be neither key nor counter.
    if (!FFilling && column == colNotNull && !IsChecked(row, colNotNull)) {
        SetChecked(row, colPrimaryKey, false);
        SetChecked(row, colAutoInc, false);
    }
}

void TCreateTableDlg::FieldTypeModeChanged() {
    // An index of -1, an empty box, counts as auto detect as well. Any other mode sets its text as
    // every row's type. The detected types stay on the name items and are not overwritten.
    const bool autoDetect = cbbFieldTypeMode->currentIndex() <= 0;
    const QString mode = cbbFieldTypeMode->currentText();
    for (int row = 0; row < grdColumns->rowCount(); ++row) {
        QComboBox* box = TypeBox(row);
        const QTableWidgetItem* name = grdColumns->item(row, colName);
        box->setCurrentText(autoDetect ? (name != nullptr ? name->data(AutoTypeRole).toString() : QString())
                                       : mode);
    }
}

void TCreateTableDlg::InsertColumn() {
    // With no current row, row is -1 and the new row goes to the top. Otherwise it goes just below
    // the current row. An empty grid always gets row 0.
    int row = grdColumns->currentRow();
    if (row >= grdColumns->rowCount()) {
        row = grdColumns->rowCount() - 1;
    }
    const int at = grdColumns->rowCount() == 0 ? 0 : row + 1;
    // A new row's detected type is the creator's default type, so going back to "Auto Detect"
    // gives it that type.
    const QString type = FCreator != nullptr ? Q(FCreator->DefaultType()) : QString();
    AddColumnRow(at, {}, type);
    grdColumns->setCurrentCell(at, colName);
}

void TCreateTableDlg::DeleteColumn() {
    // An empty grid is ignored silently; a filled grid with no current row asks the user to pick
    // one.
    if (grdColumns->rowCount() == 0) {
        return;
    }
    const int row = grdColumns->currentRow();
    if (row < 0) {
        ShowMessage(tr("Please select the COLUMN you want to delete."));
        return;
    }
    grdColumns->removeRow(row);
}

void TCreateTableDlg::InsertIndex() {
    int row = grdIndexes->currentRow();
    if (row >= grdIndexes->rowCount()) {
        row = grdIndexes->rowCount() - 1;
    }
    const int at = grdIndexes->rowCount() == 0 ? 0 : row + 1;
    AddIndexRow(at, {}, {}, "NON_UNIQUE");
    grdIndexes->setCurrentCell(at, idxName);
}

void TCreateTableDlg::DeleteIndex() {
    if (grdIndexes->rowCount() == 0) {
        return;
    }
    const int row = grdIndexes->currentRow();
    if (row < 0) {
        ShowMessage(tr("Please select the INDEX you want to delete."));
        return;
    }
    grdIndexes->removeRow(row);
}

TTableInfo TCreateTableDlg::BuildTableInfo() const {
    TTableInfo info;
    info.SchemaName = SchemaName();
    info.TableName = TableName();
    // Flags are written as "-1" and "0", the form FillFromTableInfo reads. Names, types, defaults,
    // index names and columns are all trimmed.
    const auto flag = [](bool checked) { return std::string(checked ? "-1" : "0"); };
    for (int row = 0; row < grdColumns->rowCount(); ++row) {
        const std::string name = Trim(S(CellText(*grdColumns, row, colName)));
        info.FieldNames.push_back(name);
        info.FieldTypes.SetValue(name, Trim(S(TypeBox(row)->currentText())));
        info.Defaults.SetValue(name, Trim(S(CellText(*grdColumns, row, colDefault))));
        info.NotNulls.SetValue(name, flag(IsChecked(row, colNotNull)));
        info.PrimaryKeys.SetValue(name, flag(IsChecked(row, colPrimaryKey)));
        info.AutoIncs.SetValue(name, flag(IsChecked(row, colAutoInc)));
    }
    for (int row = 0; row < grdIndexes->rowCount(); ++row) {
        const std::string name = Trim(S(CellText(*grdIndexes, row, idxName)));
        info.IndexColumns.SetValue(name, Trim(S(CellText(*grdIndexes, row, idxColumns))));
        // The kind is taken from the index row's type box. Any text other than "UNIQUE" is stored
        // as NON_UNIQUE.
        info.Kinds.SetValue(name, IndexTypeBox(row)->currentText() == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
    }
    return info;
}

void TCreateTableDlg::ShowMessage(const QString& text) {
    QMessageBox::information(this, windowTitle(), text);
}

void TCreateTableDlg::FocusCell(QTableWidget& grid, int row, int column) {
    // Switches to the grid's tab first, so the cell that gets focus can be seen when the message
    // appears.
    pcTable->setCurrentWidget(&grid == grdColumns ? tsColumns : tsIndexes);
    grid.setCurrentCell(row, column);
    grid.setFocus();
}

// The checks run in order, and the first failure shows one message, focuses the offending field
// and answers false. The order is: table name, the creator's table-name rule, at least one column,
// then for each column its name, the creator's name rule, a type, a key-capable type and a name
// not used above. The index rows follow the same pattern.
bool TCreateTableDlg::CheckInput() {
    const std::string table = TableName();
    if (table.empty()) {
        ShowMessage(tr("Please input Table Name"));
        edtTableName->setFocus();
        return false;
    }
    if (FCreator != nullptr) {
        const std::string message = FCreator->CheckTableName(table);
        if (!message.empty()) {
            ShowMessage(Q(message));
            edtTableName->setFocus();
            return false;
        }
    }
    if (grdColumns->rowCount() == 0) {
        pcTable->setCurrentWidget(tsColumns);
        ShowMessage(tr("No Field, Please add"));
        return false;
    }
    for (int row = 0; row < grdColumns->rowCount(); ++row) {
        // Row numbers in messages count from 1, as the user sees them.
        const QString r = QString::number(row + 1);
        const std::string name = Trim(S(CellText(*grdColumns, row, colName)));
        if (name.empty()) {
            FocusCell(*grdColumns, row, colName);
            ShowMessage(tr("Please input Field Name, Row: ") + r);
            return false;
        }
        if (FCreator != nullptr) {
            const std::string message = FCreator->CheckFieldName(name);
            if (!message.empty()) {
                FocusCell(*grdColumns, row, colName);
                ShowMessage(Q(message) + " Row: " + r);
                return false;
            }
        }
        const std::string type = Trim(S(TypeBox(row)->currentText()));
        if (type.empty()) {
            FocusCell(*grdColumns, row, colType);
            ShowMessage(tr("Please select Data Type, Row: ") + r);
            return false;
        }
        if (FCreator != nullptr && IsChecked(row, colPrimaryKey)) {
            const auto& nonKey = FCreator->NonKeyTypes();
            if (std::any_of(nonKey.begin(), nonKey.end(),
                            [&](const std::string& t) { return SameTextAscii(t, type); })) {
                FocusCell(*grdColumns, row, colPrimaryKey);
                ShowMessage(tr("can not set primary key to data type ") + Q(type));
                // A primary key on a type the creator lists in NonKeyTypes is unchecked as well as
                // reported, so the next OK gets past this row.
                SetChecked(row, colPrimaryKey, false);
                return false;
            }
        }
        // The duplicate test compares trimmed names exactly, so names that differ only in letter
        // case pass here.
        for (int q = 0; q < row; ++q) {
            if (Trim(S(CellText(*grdColumns, q, colName))) == name) {
                FocusCell(*grdColumns, row, colName);
                ShowMessage(QString("Duplicate column name \"%1\" at row %2 and row %3")
                                .arg(Q(name))
                                .arg(q + 1)
                                .arg(row + 1));
                return false;
            }
        }
    }
    for (int row = 0; row < grdIndexes->rowCount(); ++row) {
        const QString r = QString::number(row + 1);
        const std::string name = Trim(S(CellText(*grdIndexes, row, idxName)));
        if (name.empty()) {
            FocusCell(*grdIndexes, row, idxName);
            ShowMessage(tr("Please input Index Name, Row: ") + r);
            return false;
        }
        if (FCreator != nullptr) {
            const std::string message = FCreator->CheckIndexName(name);
            if (!message.empty()) {
                FocusCell(*grdIndexes, row, idxName);
                ShowMessage(Q(message) + " Row: " + r);
                return false;
            }
        }
        if (Trim(S(CellText(*grdIndexes, row, idxColumns))).empty()) {
            FocusCell(*grdIndexes, row, idxColumns);
            ShowMessage(tr("Please input Columns, Row: ") + r);
            return false;
        }
        for (int q = 0; q < row; ++q) {
            if (Trim(S(CellText(*grdIndexes, q, idxName))) == name) {
                FocusCell(*grdIndexes, row, idxName);
                ShowMessage(QString("Duplicate index name \"%1\" at row %2 and row %3")
                                .arg(Q(name))
                                .arg(q + 1)
                                .arg(row + 1));
                return false;
            }
        }
    }
    return true;
}

void TCreateTableDlg::ShowSql(bool sql) {
    btnChangeView->setText(sql ? ViewSql : ViewForm);
    pnlDesign->setVisible(!sql);
    pnlSql->setVisible(sql);
    // Leaving the SQL view only swaps the panels. Without a creator, the SQL panel shows whatever
    // text it held before.
    if (!sql || FCreator == nullptr) {
        return;
    }
    TTableInfo info = BuildTableInfo();
    try {
        // The creator holds a pointer to the local info, so the pointer is cleared after every
        // path below. A build error appears in the editor as one SQL comment line, "-- " followed
        // by the message.
        FCreator->SetTableInfo(&info);
        FCreator->BuildSql();
        FSql = FCreator->GetSql();
    } catch (const std::exception& e) {
        FSql = std::string("-- ") + e.what();
    }
    FCreator->SetTableInfo(nullptr);
    synSql->setText(Q(FSql));
}

void TCreateTableDlg::accept() {
    // In view-only mode OK just closes the dialog, with no checks and no creation, and FCreated is
    // left as it was.
    if (FViewOnly) {
        QDialog::accept();
        return;
    }
    // Failed checks, or a missing creator, leave the dialog open with nothing created.
    if (!CheckInput() || FCreator == nullptr) {
        return;
    }
    TTableInfo info = BuildTableInfo();
    std::string error;
    FCreator->SetTableInfo(&info);
    try {
        FCreated = FCreator->CreateTable();
    } catch (const std::exception& e) {
        FCreated = false;
        error = e.what();
    }
    // The SQL is read even after a failure, so the message window shows the statement that was
    // tried. The info pointer is then cleared before the local info goes away.
    FSql = FCreator->GetSql();
    FCreator->SetTableInfo(nullptr);

    TSqlMessageForm message(this);
    message.SetMessage(FCreated ? tr("Table created.")
                                : tr("Table create failed.") + (error.empty() ? QString() : "\n" + Q(error)),
                       !FCreated);
    message.SetSql(Q(FSql));
    message.exec();
    // After a failure the dialog stays open, so the definition can be corrected and OK pressed
    // again.
    if (FCreated) {
        QDialog::accept();
    }
}

void TCreateTableDlg::reject() {
    // A view-only dialog keeps its FCreated value when cancelled; otherwise cancelling marks the
    // table as not created.
    if (!FViewOnly) {
        FCreated = false;
    }
    QDialog::reject();
}

} // namespace kestrin
