#pragma once
// "Import From File": one text file (or a file downloaded from a web address) into one table.
// Pages: [Url,] Source, Target, Summary, Convert.

#include "ui/wizard/ConvertWizard.h"

namespace kestrin {

class TUrlSourcePage;

class T1To1Wizard : public TConvertWizard {
public:
    T1To1Wizard(const TConvertTypeOptions& options, TConvertSessionObjectFactory& factory,
                TSessionManager& manager);

    /// Null unless SourceStoreType is "Url".
    TWizardDlg* UrlPage() const { return FUrlPage; }
    TWizardDlg& SourcePage() const { return *FSourcePage; }
    /// The steps the page list shows: caption and description of each page in order.
    static std::vector<std::pair<QString, QString>> StepNames(bool fromUrl);

protected:
    void CreateSourcePages() override;
    void BindSourcePackages() override;
    void FillPageNames() override;
    /// A session kept at a web address opens on the URL page with its address and file filled in.
    TWizardDlg& PrepareLoadedSession() override;

private:
    bool FromUrl() const;
    void UrlNext(TWizardDlg* sender);
    void SourceNext(TWizardDlg* sender);

    TWizardDlg* FUrlPage = nullptr;
    TUrlSourcePage* FUrl = nullptr;
    TWizardDlg* FSourcePage = nullptr;
};

} // namespace kestrin
