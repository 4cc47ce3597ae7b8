#pragma once
// The named controls of the text source page: the file choice part and the parse part.

#include "session/ConvertSessionObjectFactory.h"
#include "ui/wizard/UIPackage.h"

#include <QWidget>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace kestrin {

class TTxtFileChoiceUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override { Bind(page, false); }
    /// Required names, or (lenient) those present: the field is then disabled and the size hidden.
    void Bind(QWidget& page, bool lenient);

    QLineEdit* edtDataFile = nullptr;
    QLabel* lblFileSize = nullptr;
    QLabel* lblDataFile = nullptr;
};

class TTxtParseUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override;

    QPlainTextEdit* edtFileData = nullptr;
    QComboBox* cbbDelimiter = nullptr;
    QComboBox* cbbQuote = nullptr;
    QComboBox* cbbEncoding = nullptr;
    QSpinBox* edtStartRow = nullptr;
    QCheckBox* chkHeader = nullptr;
    QCheckBox* chkMultiLine = nullptr;
    QLabel* lblFieldCount = nullptr;
    QSpinBox* edtFieldCount = nullptr;
    QPushButton* btnDelimiterCustom = nullptr;
    QPushButton* btnQuoteCustom = nullptr;
    /// The records as the import reads them, and the message shown instead when they cannot be
    /// read; optional.
    QTableWidget* grdRecords = nullptr;
    QLabel* lblRecordsMessage = nullptr;
};

/// The whole text source page for one set type ("SetType1To1", "SetTypeNTo1", "SetTypeNToN").
/// Made by name, it takes the set type from its role parameters; without one, the folder
/// wizard's first-file page (a page of item type "TxtSet") makes it "SetTypeNTo1".
class TTxtSourceUIPackage : public TPartUIPackage, public TSessionRoleParams {
public:
    std::string SetType = "SetType1To1";
    /// `option`, when given, is the set type.
    void SetRoleParams(const std::string& itemType, const std::string& option) override;
    TTxtFileChoiceUIPackage FileChoice;
    TTxtParseUIPackage Parse;

    /// The parse part; then, for "SetTypeNToN", hides the multi-line and column count controls;
    /// then the file part, leniently unless the set type is "SetType1To1".
    void BindControls(QWidget& page) override;
};

} // namespace kestrin
