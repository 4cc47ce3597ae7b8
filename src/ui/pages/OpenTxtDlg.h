#pragma once
// The text source page: a data file, its encoding, start row and parse options, with the file's
// first lines and the records the import reads from them.

#include "session/ConvertSessionObjectFactory.h"
#include "ui/wizard/WizardDlg.h"

#include <string>

namespace kestrin {

class TOpenTxtDlg : public TWizardDlg, public TSessionRoleParams {
    Q_OBJECT
public:
    /// Filter of the data file's browse dialog.
    static const char* const DataFileFilter;

    explicit TOpenTxtDlg(QWidget* parent = nullptr);

    /// "Txt" on the single-file wizard, "TxtSet" on the folder wizard's first-file page.
    void SetRoleParams(const std::string& itemType, const std::string& option) override;
    const std::string& ItemType() const { return FItemType; }

private:
    std::string FItemType = "Txt";
};

} // namespace kestrin
