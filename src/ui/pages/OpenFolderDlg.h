#pragma once
// The folder page: a folder, a file-name filter, recursion, the scan preview, the file-name column
// and the moving of converted files.

#include "session/ConvertSessionObjectFactory.h"
#include "ui/wizard/WizardDlg.h"

#include <string>

namespace kestrin {

class TOpenFolderDlg : public TWizardDlg, public TSessionRoleParams {
    Q_OBJECT
public:
    explicit TOpenFolderDlg(QWidget* parent = nullptr);

    /// `option` is the filter list ("*.txt;*.csv"): it becomes the filter's items, the first one
    /// selected.
    void SetRoleParams(const std::string& itemType, const std::string& option) override;
    void SetFilterText(const std::string& filters);
};

} // namespace kestrin
