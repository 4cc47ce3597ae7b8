#pragma once
// The parse half of the text source page: encoding, start row, delimiter, quote, header, multi-line
// records and column count, the raw first lines of the file, and the records exactly as the
// import reads them with those settings.

#include "textsource/TxtReadParser.h"
#include "ui/wizard/DataConvertView.h"

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace kestrin {

class TTxtParseOptions;
class TTxtParseUIPackage;

class TTxtParseView : public TDataConvertView {
public:
    /// Lines of the raw preview and records of the record preview.
    static constexpr int PreviewLines = 100;

    explicit TTxtParseView(TTxtParseUIPackage& package);

    /// A file that exists, is not empty and holds text.
    static bool IsReadableTextFile(const std::string& fileName);
    /// Resets the controls; when the file is readable text, remembers it, runs the detection and
    /// shows the previews.
    void SetFile(const std::string& fileName);
    const std::string& FileName() const { return FFileName; }
    /// Puts every control back to its first state (events stay as they are).
    void Reset();

    /// The options the controls stand for; the preview reads with exactly these.
    void SaveTo(TTxtParseOptions& options) const;
    /// Shows the options (events muted), then the previews again.
    void LoadFrom(const TTxtParseOptions& options);

    /// The message the record preview shows instead of records (empty when it shows records).
    QString PreviewMessage() const;

private:
    void ChangedShowingErrors();
    void Detect();
    void LoadRawPreview();
    void LoadRecordPreview();
    void ParseChanged();
    void EncodingChanged();
    void StartRowChanged();
    void SelectPreviewLine(int line);
    void AddCustom(QComboBox* combo, const QString& title, const QString& prompt);

    TTxtParseUIPackage& FPackage;
    std::string FFileName;
    QString FInitialDelimiter;
    TTxtParseParams ParamsFromControls() const;
    /// Makes the detector take `params` as the user's own choices: nothing is detected again
    /// until the file, encoding or start row changes.
    void AdoptParams(const TTxtParseParams& params);

    std::unique_ptr<TTxtReadParser> FDetector;
    TTxtParseParams FLastParams;
    int FRawLineCount = 0;
};

} // namespace kestrin
