/*
 * Lays out the text source page on the wizard's work panel in six grid rows: the data file, the
 * encoding with the file size, the start row, a vertical splitter with the raw lines above a
 * records grid, the delimiter and quote options, and the header, multi-line and column count
 * flags. The constructor builds the controls, names them and sets their starting values. The line
 * preview and the records grid start empty. SetRoleParams records the item type, which ItemType
 * returns.
 */
#include "ui/pages/OpenTxtDlg.h"

#include "textsource/TextEncoding.h"
#include "ui/pages/PageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kestrin {

// A Qt file-dialog filter: groups are separated by ";;", and each is a caption followed by its
// patterns in parentheses.
const char* const TOpenTxtDlg::DataFileFilter = "Text files (*.txt *.csv *.tsv);;Txt files (*.txt);;"
                                                "Csv files (*.csv);;Tsv files (*.tsv);;All files (*)";

namespace {

// Both the name and the buddy are optional. With a buddy, the label's mnemonic focuses it and the
// buddy takes the trimmed text as its accessible name, so "Start At Row " becomes "Start At Row".
QLabel* NewLabel(QWidget* parent, const QString& text, QWidget* buddy, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(name);
    if (buddy) {
        label->setBuddy(buddy);
        buddy->setAccessibleName(text.trimmed());
    }
    return label;
}

// The button is only as wide as its "..." text plus 24 pixels of padding. With autoDefault off, it
// does not become the dialog's default button when it gets the focus.
QPushButton* NewCustomButton(QWidget* parent, const char* name, const QString& accessibleName) {
    auto* button = new QPushButton("...", parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setAutoDefault(false);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance("...") + 24);
    return button;
}

} // namespace

TOpenTxtDlg::TOpenTxtDlg(QWidget* parent) : TWizardDlg(parent) {
    setObjectName("OpenTxtDlg");
    QWidget* work = pnlWork;
    QGridLayout* grid = WorkLayout();

    // Row 0: the data file.
    QWidget* fileField =
        NewPathField(work, "edtDataFile", "Open a file", TPathKind::OpenFile, DataFileFilter);
    // The label binds to the "edtDataFile" line edit inside the field, not to the field's
    // container.
    auto* lblDataFile =
        NewLabel(work, "Open a file", fileField->findChild<QLineEdit*>("edtDataFile"), "lblDataFile");
    grid->addWidget(lblDataFile, 0, 0);
    grid->addWidget(fileField, 0, 1, 1, 3);

    // Row 1: encoding, and the file's size at the right.
    auto* cbbEncoding = new QComboBox(work);
    cbbEncoding->setObjectName("cbbEncoding");
    // Encodings are listed in kEncodingNames' order, and the first one starts selected. Each name
    // is converted with its explicit length, because a string_view's data need not end in a
    // terminator.
    for (std::string_view name : kEncodingNames)
        cbbEncoding->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    cbbEncoding->setCurrentIndex(0);
    auto* lblFileSize = new QLabel("File Size:", work);
    lblFileSize->setObjectName("lblFileSize");
    lblFileSize->setAccessibleName("File Size");
    grid->addWidget(NewLabel(work, "Encoding", cbbEncoding), 1, 0);
    grid->addWidget(cbbEncoding, 1, 1);
    grid->addWidget(lblFileSize, 1, 2, 1, 2, Qt::AlignRight);

    // Row 2: start row, and how much is shown.
    auto* edtStartRow = new QSpinBox(work);
    edtStartRow->setObjectName("edtStartRow");
    // The start row is 1-based and ranges from 1 to 100, the same 100 as the shown-rows label.
    edtStartRow->setRange(1, 100);
    edtStartRow->setValue(1);
    grid->addWidget(NewLabel(work, "Start At Row ", edtStartRow), 2, 0);
    grid->addWidget(edtStartRow, 2, 1, Qt::AlignLeft);
    auto* lblShowTop = new QLabel("Show Top 100 Rows ", work);
    lblShowTop->setObjectName("lblShowTop");
    grid->addWidget(lblShowTop, 2, 2, 1, 2, Qt::AlignRight);

    // Row 3: the raw lines above, the records as the import reads them below.
    auto* split = new QSplitter(Qt::Vertical, work);
    split->setObjectName("splPreview");
    // Dragging the splitter cannot collapse either pane to zero height.
    split->setChildrenCollapsible(false);
    auto* edtFileData = new QPlainTextEdit(split);
    edtFileData->setObjectName("edtFileData");
    edtFileData->setAccessibleName("File Lines");
    edtFileData->setReadOnly(true);
    edtFileData->setLineWrapMode(QPlainTextEdit::NoWrap);
    edtFileData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtFileData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A fixed-width font keeps the columns of delimited lines aligned.
    edtFileData->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The start row stays highlighted while another control has the focus.
    QPalette palette = edtFileData->palette();
    // Both the highlight and the highlighted-text colours are copied, so the selected line stays
    // readable when it loses focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    edtFileData->setPalette(palette);
    auto* records = new QWidget(split);
    auto* recordsLayout = new QVBoxLayout(records);
    recordsLayout->setContentsMargins(0, 0, 0, 0);
    recordsLayout->setSpacing(2);
    auto* lblRecordsMessage = new QLabel(records);
    lblRecordsMessage->setObjectName("lblRecordsMessage");
    lblRecordsMessage->setWordWrap(true);
    lblRecordsMessage->setStyleSheet("color: #b00020;");
    // The message label starts hidden and wraps its text. It sits above the grid, and the grid
    // takes all of the pane's stretch.
    lblRecordsMessage->hide();
    auto* grdRecords = new QTableWidget(records);
    grdRecords->setObjectName("grdRecords");
    grdRecords->setAccessibleName("Records");
    grdRecords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each row is the font's height plus 6 pixels.
    grdRecords->verticalHeader()->setDefaultSectionSize(grdRecords->fontMetrics().height() + 6);
    recordsLayout->addWidget(lblRecordsMessage);
    recordsLayout->addWidget(grdRecords, 1);
    split->addWidget(edtFileData);
    split->addWidget(records);
    // Equal stretch factors split spare height evenly between the raw lines and the records.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    grid->addWidget(split, 3, 0, 1, 4);
    grid->setRowStretch(3, 1);

    // Row 4: delimiter and quote.
    auto* cbbDelimiter = new QComboBox(work);
    cbbDelimiter->setObjectName("cbbDelimiter");
    cbbDelimiter->setEditable(true);
    // TAB and WHITESPACE are offered as words. Because the combo is editable, any other typed
    // delimiter is accepted too.
    cbbDelimiter->addItems({",", "|", "#", "TAB", "WHITESPACE"});
    cbbDelimiter->setCurrentText(",");
    cbbDelimiter->setMinimumContentsLength(10);
    auto* cbbQuote = new QComboBox(work);
    cbbQuote->setObjectName("cbbQuote");
    cbbQuote->setEditable(true);
    cbbQuote->addItems({"\"", "'"});
    // The line edit caps the typed quote at one character, so it is at most one character.
    cbbQuote->lineEdit()->setMaxLength(1);
    cbbQuote->setCurrentIndex(0);
    cbbQuote->setMinimumContentsLength(3);
    auto* options = new QHBoxLayout;
    options->addWidget(NewLabel(work, "Delimiter", cbbDelimiter));
    options->addWidget(cbbDelimiter);
    options->addWidget(NewCustomButton(work, "btnDelimiterCustom", "Custom Delimiter"));
    options->addSpacing(16);
    options->addWidget(NewLabel(work, "Quoted By", cbbQuote));
    options->addWidget(cbbQuote);
    options->addWidget(NewCustomButton(work, "btnQuoteCustom", "Custom Quote Char"));
    options->addStretch(1);
    auto* lblOptions = new QLabel("Options:", work);
    lblOptions->setObjectName("lblOptions");
    grid->addWidget(lblOptions, 4, 0);
    grid->addLayout(options, 4, 1, 1, 3);

    // Row 5: header, multi-line records, column count.
    auto* chkHeader = new QCheckBox("Field Name In File Header", work);
    chkHeader->setObjectName("chkHeader");
    auto* chkMultiLine = new QCheckBox("Has Multi-Line Record", work);
    chkMultiLine->setObjectName("chkMultiLine");
    auto* edtFieldCount = new QSpinBox(work);
    edtFieldCount->setObjectName("edtFieldCount");
    edtFieldCount->setRange(0, 100000);
    // The column count starts disabled at 0, the bottom of its 0..100000 range.
    edtFieldCount->setEnabled(false);
    auto* flags = new QHBoxLayout;
    flags->addWidget(chkHeader);
    flags->addSpacing(16);
    flags->addWidget(chkMultiLine);
    flags->addSpacing(16);
    flags->addWidget(NewLabel(work, "Column Count", edtFieldCount, "lblFieldCount"));
    flags->addWidget(edtFieldCount);
    flags->addStretch(1);
    grid->addLayout(flags, 5, 1, 1, 3);

    // Column 1 takes the spare width; row 3, the splitter's row, has the only row stretch.
    grid->setColumnStretch(1, 1);
}

// An empty item type keeps the current one, "Txt" unless set before; the option is ignored.
void TOpenTxtDlg::SetRoleParams(const std::string& itemType, const std::string&) {
    if (!itemType.empty())
        FItemType = itemType;
}

} // namespace kestrin
