#pragma once
// "Import From Folder": every matching file of a folder into one table.
// Pages: Open Source (the folder), [Source Config (the first file),] Target, Summary, Convert.

#include "ui/wizard/ConvertWizard.h"

namespace kestrin {

class TNTo1Wizard : public TConvertWizard {
public:
    TNTo1Wizard(const TConvertTypeOptions& options, TConvertSessionObjectFactory& factory,
                TSessionManager& manager);

    TWizardDlg& SourceSetPage() const { return *FSourceSetPage; }
    /// Null for a source type without a configuration page.
    TWizardDlg* SourceFirstPage() const { return FSourceFirstPage; }
    bool HasSourceConfig() const { return FHasSourceConfig; }
    /// The steps the page list shows: caption and description of each page in order.
    static std::vector<std::pair<QString, QString>> StepNames(bool hasSourceConfig);

protected:
    void CreateSourcePages() override;
    void BindSourcePackages() override;
    void FillPageNames() override;
    /// All files of the folder go into one destination prepared once.
    void SessionCreated() override;

private:
    void SourceSetNext(TWizardDlg* sender);
    void SourceFirstNext(TWizardDlg* sender);

    bool FHasSourceConfig = false;
    TWizardDlg* FSourceSetPage = nullptr;
    TWizardDlg* FSourceFirstPage = nullptr;
};

} // namespace kestrin
