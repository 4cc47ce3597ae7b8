/*
 * Drives the parse settings of a text source page and its two previews. SetFile resets the
 * controls and starts a fresh detector. For a readable text file it also loads the raw first lines
 * and runs detection, whose results are written back to the controls with events muted before
 * records are read with those settings. Each change to a parse control reruns detection and the
 * record preview and then reports the change; encoding and start row changes also reload or
 * reposition the raw preview. LoadFrom shows saved options as they are and hands them to the
 * detector as settled choices.
 */
#include "ui/pages/TxtParseView.h"

#include "textsource/BlockTextReader.h"
#include "textsource/LineTextParser.h"
#include "textsource/TextEncoding.h"
#include "textsource/TxtParseOptions.h"
#include "ui/pages/PageControls.h"
#include "ui/pages/TxtPreview.h"
#include "ui/pages/TxtSourceUIPackage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <exception>
#include <filesystem>

namespace kestrin {

namespace {

// An empty name is rejected without touching the file system, and the error_code form keeps a
// failed lookup from throwing.
bool IsFile(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// Works on code points, so a character outside the Basic Multilingual Plane is kept whole. Empty
// text gives 0, and "\"" gives 0x22.
char32_t FirstCharacter(const QString& text) {
    const QList<uint> units = text.toUcs4();
    return units.isEmpty() ? 0 : static_cast<char32_t>(units.front());
}

} // namespace

TTxtParseView::TTxtParseView(TTxtParseUIPackage& package)
    : FPackage(package), FDetector(std::make_unique<TTxtReadParser>()) {
    TTxtParseUIPackage& p = FPackage;
    // The delimiter shown at construction is kept so that Reset can return to it.
    FInitialDelimiter = p.cbbDelimiter->currentText();
    // The controls are put in their first state before any handler is registered.
    Reset();
    RegisterEvent(p.cbbEncoding, [this] { EncodingChanged(); });
    RegisterEvent(p.edtStartRow, [this] { StartRowChanged(); });
    RegisterEvent(p.chkHeader, [this] { ParseChanged(); });
    RegisterEvent(p.chkMultiLine, [this] { ParseChanged(); });
    RegisterEvent(p.cbbDelimiter, [this] { ParseChanged(); });
    RegisterEvent(p.cbbQuote, [this] { ParseChanged(); });
    RegisterEvent(p.edtFieldCount, [this] { ParseChanged(); });
    RegisterEvent(p.btnDelimiterCustom,
                  [this] { AddCustom(FPackage.cbbDelimiter, "Custom Delimiter", "Delimiter"); });
    RegisterEvent(p.btnQuoteCustom,
                  [this] { AddCustom(FPackage.cbbQuote, "Custom Quote Char", "Quote Char"); });
}

void TTxtParseView::Reset() {
    // Events stay muted for this scope, so none of the setters below runs a handler.
    TMutedEvents muted(*this);
    TTxtParseUIPackage& p = FPackage;
    p.cbbEncoding->setCurrentIndex(0);
    p.edtStartRow->setValue(1);
    p.chkHeader->setChecked(false);
    p.chkMultiLine->setChecked(false);
    p.cbbDelimiter->setCurrentText(FInitialDelimiter);
    p.cbbQuote->setCurrentIndex(0);
    p.edtFieldCount->setValue(0);
    // The field count can only be edited with multi-line records, and multi-line starts off.
    p.edtFieldCount->setEnabled(false);
}

bool TTxtParseView::IsReadableTextFile(const std::string& fileName) {
    std::error_code ec;
    // Checks run from cheapest to most costly, and an error while reading the size counts as
    // unreadable.
    return IsFile(fileName) && std::filesystem::file_size(fileName, ec) > 0 && !ec && LooksLikeText(fileName);
}

void TTxtParseView::SetFile(const std::string& fileName) {
    Reset();
    // A new file starts every detection afresh.
    FDetector = std::make_unique<TTxtReadParser>();
    FFileName.clear();
    // FFileName stays empty for an unreadable file, which makes ParseChanged ignore later control
    // changes.
    if (IsReadableTextFile(fileName)) {
        FFileName = fileName;
        LoadRawPreview();
        Detect();
        return;
    }
    // Nothing to show for a missing, empty or binary file; the file field tells why.
    FPackage.edtFileData->clear();
    if (FPackage.grdRecords) {
        FPackage.grdRecords->clear();
        FPackage.grdRecords->setRowCount(0);
        FPackage.grdRecords->setColumnCount(0);
    }
    if (FPackage.lblRecordsMessage) {
        // A message appears only for a file that exists but is not text; a missing or empty file
        // clears the label and hides it.
        FPackage.lblRecordsMessage->setText(IsFile(fileName) && !LooksLikeText(fileName)
                                                ? Q("File " + fileName + " is not a text file.")
                                                : QString());
        FPackage.lblRecordsMessage->setVisible(!FPackage.lblRecordsMessage->text().isEmpty());
    }
}

TTxtParseParams TTxtParseView::ParamsFromControls() const {
    const TTxtParseUIPackage& p = FPackage;
    TTxtParseParams params;
    params.FileName = FFileName;
    params.EncodingName = p.cbbEncoding->currentText().toStdString();
    params.StartRow = p.edtStartRow->value();
    params.MultiLine = p.chkMultiLine->isChecked();
    params.Header = p.chkHeader->isChecked();
    params.ColumnCount = p.edtFieldCount->value();
    params.Delimiter = DelimiterFromName(p.cbbDelimiter->currentText().toStdString());
    params.Quote = QuoteFromName(p.cbbQuote->currentText().toStdString());
    return params;
}

void TTxtParseView::Detect() {
    // The parameters are recorded before Update, so FLastParams holds them even if detection
    // throws.
    FLastParams = ParamsFromControls();
    try {
        FDetector->Update(FLastParams);
    } catch (const std::exception& e) {
        // Controls stay as they were; the record preview says what went wrong.
        if (FPackage.lblRecordsMessage) {
            FPackage.lblRecordsMessage->setText(Q(e.what()));
            FPackage.lblRecordsMessage->show();
        }
        return;
    }
    {
        // Muted so that writing the detected values does not call ParseChanged and run Detect
        // again.
        TMutedEvents muted(*this);
        TTxtParseUIPackage& p = FPackage;
        p.chkHeader->setChecked(FDetector->DetectedHeader);
        p.cbbDelimiter->setCurrentText(Q(DelimiterToName(FDetector->DetectedDelimiter)));
        p.cbbQuote->setCurrentText(Q(QuoteToName(FDetector->DetectedQuote)));
        // A detected count of 0 or less leaves the spin box as it was.
        if (FDetector->DetectedColumnCount > 0)
            p.edtFieldCount->setValue(FDetector->DetectedColumnCount);
        // Records whose quoted values go on in the next line are proposed as multi-line.
        if (FDetector->DetectedMultiLine)
            p.chkMultiLine->setChecked(true);
        // The enabled state follows the final checkbox state, whether detection or the user set
        // it.
        p.edtFieldCount->setEnabled(p.chkMultiLine->isChecked());
    }
    LoadRecordPreview();
}

void TTxtParseView::LoadRawPreview() {
    QPlainTextEdit* edit = FPackage.edtFileData;
    edit->clear();
    FRawLineCount = 0;
    if (!IsFile(FFileName))
        return;
    std::vector<std::string> lines;
    // Reads at most PreviewLines lines in the selected encoding; each line is then decoded as
    // UTF-8 for display.
    ReadFirstLines(FFileName, PreviewLines, lines, FPackage.cbbEncoding->currentText().toStdString());
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    edit->setPlainText(text.join('\n'));
    FRawLineCount = static_cast<int>(lines.size());
    {
        TMutedEvents muted(*this);
        // The start row cannot pass the number of raw lines, but is at least 1 so an empty preview
        // still allows row 1. Events are muted so that a clamped value does not run
        // StartRowChanged.
        FPackage.edtStartRow->setMaximum(std::max(1, FRawLineCount));
    }
    SelectPreviewLine(0);
}

void TTxtParseView::SelectPreviewLine(int line) {
    QPlainTextEdit* edit = FPackage.edtFileData;
    // Selects the whole line except its trailing separator, because a block's length counts that
    // separator. A line "a,b" at position 0 has length 4, so positions 0 to 3 are selected.
    const QTextBlock block = edit->document()->findBlockByNumber(line);
    QTextCursor cursor(edit->document());
    if (block.isValid()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    }
    edit->setTextCursor(cursor);
    // The vertical scroll value is set to the line number, because a plain text edit scrolls by
    // lines.
    edit->verticalScrollBar()->setValue(line);
    edit->horizontalScrollBar()->setValue(0);
}

void TTxtParseView::LoadRecordPreview() {
    QTableWidget* grid = FPackage.grdRecords;
    if (grid == nullptr)
        return;
    // The grid is emptied before reading, so a failed read leaves it empty with only the message.
    grid->clear();
    grid->setRowCount(0);
    grid->setColumnCount(0);
    QString message;
    if (IsFile(FFileName)) {
        TTxtParseOptions options;
        // Records are read with the same options that SaveTo gives the import.
        SaveTo(options);
        try {
            const TTxtPreviewRecords records = ReadPreviewRecords(options, PreviewLines);
            const int columns = static_cast<int>(records.ColumnNames.size());
            grid->setColumnCount(columns);
            QStringList names;
            for (const std::string& name : records.ColumnNames)
                names << Q(name);
            grid->setHorizontalHeaderLabels(names);
            grid->setRowCount(static_cast<int>(records.Rows.size()));
            for (int r = 0; r < grid->rowCount(); ++r) {
                const auto& row = records.Rows[static_cast<std::size_t>(r)];
                for (int c = 0; c < columns; ++c) {
                    const std::string& value = row[static_cast<std::size_t>(c)];
                    grid->setItem(r, c,
                                  new QTableWidgetItem(
                                      QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))));
                }
            }
            // Columns are fitted to their contents, then capped at 240 pixels.
            grid->resizeColumnsToContents();
            for (int c = 0; c < columns; ++c)
                grid->setColumnWidth(c, std::min(grid->columnWidth(c), 240));
        } catch (const std::exception& e) {
            message = Q(e.what());
        }
    }
    if (FPackage.lblRecordsMessage) {
        FPackage.lblRecordsMessage->setText(message);
        FPackage.lblRecordsMessage->setVisible(!message.isEmpty());
    }
}

QString TTxtParseView::PreviewMessage() const {
    return FPackage.lblRecordsMessage ? FPackage.lblRecordsMessage->text() : QString();
}

void TTxtParseView::ParseChanged() {
    // With no readable file remembered, control changes run no detection and report nothing.
    if (FFileName.empty())
        return;
    FPackage.edtFieldCount->setEnabled(FPackage.chkMultiLine->isChecked());
    Detect();
    ChangedShowingErrors();
}

void TTxtParseView::EncodingChanged() {
    LoadRawPreview();
    ParseChanged();
}

void TTxtParseView::StartRowChanged() {
    int k = FPackage.edtStartRow->value() - 1;
    if (FRawLineCount < k)
        k = 0;
    SelectPreviewLine(k);
    ParseChanged();
}

void TTxtParseView::AddCustom(QComboBox* combo, const QString& title, const QString& prompt) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(FPackage.Page(), title, prompt, QLineEdit::Normal, QString(), &ok);
    // Cancelling leaves the combo as it was and runs no parse.
    if (!ok)
        return;
    {
        TMutedEvents muted(*this);
        // Text that is already in the list is not added again; the existing entry is selected
        // instead.
        if (combo->findText(text) < 0)
            combo->addItem(text);
        combo->setCurrentIndex(combo->findText(text));
        combo->setCurrentText(text);
    }
    ParseChanged();
}

void TTxtParseView::SaveTo(TTxtParseOptions& options) const {
    const TTxtParseUIPackage& p = FPackage;
    options.FileName = FFileName;
    options.EncodingName = p.cbbEncoding->currentText().toStdString();
    options.StartRow = p.edtStartRow->value();
    options.HasHeader = p.chkHeader->isChecked();
    options.MultiLine = p.chkMultiLine->isChecked();
    // Clearing MultiLineUnset makes the checkbox state always count as an explicit choice.
    options.MultiLineUnset = false;
    options.Delimiter = DelimiterFromName(p.cbbDelimiter->currentText().toStdString());
    // Unlike ParamsFromControls, which maps the quote by name, the quote here is the first
    // character of the combo text, and empty text gives 0.
    options.Quote = FirstCharacter(p.cbbQuote->currentText());
    options.ColumnCount = p.edtFieldCount->value();
}

void TTxtParseView::AdoptParams(const TTxtParseParams& params) {
    TTxtReadParser& d = *FDetector;
    d.FileName = params.FileName;
    d.EncodingName = params.EncodingName;
    d.StartRow = params.StartRow;
    // Each requested value and its detected counterpart get the same parameter, and every Needs
    // flag is cleared.
    d.MultiLine = d.DetectedMultiLine = params.MultiLine;
    d.Header = d.DetectedHeader = params.Header;
    d.Delimiter = d.DetectedDelimiter = params.Delimiter;
    d.Quote = d.DetectedQuote = params.Quote;
    d.ColumnCount = d.DetectedColumnCount = params.ColumnCount;
    d.NeedsHeader = d.NeedsDelimiter = d.NeedsQuote = d.NeedsColumnCount = d.NeedsMultiLine = false;
    FLastParams = params;
}

void TTxtParseView::LoadFrom(const TTxtParseOptions& options) {
    // SetFile first runs a detection on the file; the muted block below then overwrites its
    // results with the saved values.
    SetFile(options.FileName);
    {
        TMutedEvents muted(*this);
        TTxtParseUIPackage& p = FPackage;
        p.cbbEncoding->setCurrentText(
            Q(options.EncodingName.empty() ? std::string("Auto Detect") : options.EncodingName));
        p.edtStartRow->setValue(options.StartRow);
        p.chkHeader->setChecked(options.HasHeader);
        p.chkMultiLine->setChecked(options.MultiLine);
        p.cbbDelimiter->setCurrentText(Q(DelimiterToName(options.Delimiter)));
        p.cbbQuote->setCurrentText(Q(QuoteToName(options.Quote)));
        if (options.ColumnCount > 0)
            p.edtFieldCount->setValue(options.ColumnCount);
        p.edtFieldCount->setEnabled(p.chkMultiLine->isChecked());
    }
    // For an unreadable file the controls show the saved values, but no preview is loaded.
    if (FFileName.empty())
        return;
    // The saved settings are the user's: shown as they are, not detected again.
    LoadRawPreview();
    {
        // LoadRawPreview can lower the start row maximum and clamp the value, so the saved start
        // row is set again afterwards.
        TMutedEvents muted(*this);
        FPackage.edtStartRow->setValue(options.StartRow);
    }
    SelectPreviewLine(FRawLineCount < options.StartRow - 1 ? 0 : options.StartRow - 1);
    // The parameters come from the controls after they are set, so the detector matches what the
    // page shows.
    AdoptParams(ParamsFromControls());
    LoadRecordPreview();
}

void TTxtParseView::ChangedShowingErrors() {
    // What the change sets off reads the file again; its errors leave the page as it is.
    try {
        Changed();
    } catch (const std::exception& e) {
        ShowPageMessage(FPackage.Page(), e.what());
    }
}

} // namespace kestrin
