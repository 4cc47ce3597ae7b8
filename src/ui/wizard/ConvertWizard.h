#pragma once
// The import wizards' common machinery: the chain of pages that edit one conversion session, the
// packages and controllers bound to them, navigation, closing, running, saving and loading.
// T1To1Wizard and TNTo1Wizard add their source pages.

#include "session/ConvertOptions.h"

#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QEventLoop;

namespace kestrin {

class TConvertDlg;
class TConvertSession;
class TConvertSessionObjectFactory;
class TConvertSessionViewConfiguration;
class TConvertUIPackage;
class TSessionManager;
class TSummaryDlg;
class TWizardDlg;

class TConvertWizard {
public:
    virtual ~TConvertWizard();
    TConvertWizard(const TConvertWizard&) = delete;
    TConvertWizard& operator=(const TConvertWizard&) = delete;

    /// Shows the first page; returns when the wizard has been closed. The main window is blocked
    /// meanwhile (every page is application-modal).
    void ShowWizard();
    /// Loads a saved session into the pages and shows it (normally on the summary page); returns
    /// when the wizard has been closed.
    void LoadSessionFile(const std::string& fileName);

    /// ShowWizard and LoadSessionFile in two halves: show the first page (or load the session and
    /// show its page) without waiting, then wait until the wizard is closed.
    void Open();
    void OpenSessionFile(const std::string& fileName);
    void WaitUntilClosed();

    const std::vector<std::unique_ptr<TWizardDlg>>& Pages() const { return FPages; }
    /// The visible page, or null.
    TWizardDlg* CurrentPage() const;
    TWizardDlg& DestPage() const { return *FDestPage; }
    TSummaryDlg& SummaryPage() const { return *FSummaryPage; }
    TConvertDlg& ConvertPage() const { return *FConvertPage; }
    TConvertSession& Session() const { return *FSession; }
    TConvertUIPackage& UIPackage() const { return *FUIPackage; }
    TConvertSessionViewConfiguration& ViewConfiguration() const { return *FViewConfiguration; }
    const TConvertTypeOptions& ConvertTypeOptions() const { return *FOptions; }
    /// (caption, step comment) per page.
    const std::vector<std::pair<QString, QString>>& PageNames() const { return FPageNames; }
    /// Whether the wizard has been opened and not closed yet.
    bool IsShowing() const { return FShowing; }

protected:
    TConvertWizard(const TConvertTypeOptions& options, TConvertSessionObjectFactory& factory,
                   TSessionManager& manager);
    /// Builds pages, packages, session and controllers; the derived constructors call it.
    void Build();

    /// Creates and appends the source pages and sets their Next steps.
    virtual void CreateSourcePages() = 0;
    /// Binds the source area's package(s) to the source pages.
    virtual void BindSourcePackages() = 0;
    /// Fills PageNames, one entry per page.
    virtual void FillPageNames() = 0;
    /// Right after the session was created.
    virtual void SessionCreated() {}
    /// Prepares the page a loaded session opens on and answers it: by default the summary page.
    virtual TWizardDlg& PrepareLoadedSession();

    /// The page of `kind` for `type`, built by the factory.
    std::unique_ptr<TWizardDlg> NewPage(const std::string& type, const std::string& kind);
    TWizardDlg& AddPage(std::unique_ptr<TWizardDlg> page);
    /// Shows `page`, brings it to the front and hides `from`.
    void ShowPage(TWizardDlg& page, TWizardDlg* from);
    /// Shows `first` as the wizard's first shown page (every page application-modal).
    void ShowFirst(TWizardDlg& first);

    TConvertSessionObjectFactory& Factory() const { return FFactory; }
    std::vector<std::pair<QString, QString>> FPageNames;

private:
    void DestNext(TWizardDlg* sender);
    void SummaryNext(TWizardDlg* sender);
    void Back(TWizardDlg* sender);
    void CloseAll(TWizardDlg* sender);
    void RunFinished();
    void EndModal();

    TConvertSessionObjectFactory& FFactory;
    TSessionManager& FManager;
    std::unique_ptr<TConvertTypeOptions> FOptions;
    std::vector<std::unique_ptr<TWizardDlg>> FPages;
    std::unique_ptr<TConvertUIPackage> FUIPackage;
    std::unique_ptr<TConvertSession> FSession;
    std::unique_ptr<TConvertSessionViewConfiguration> FViewConfiguration;
    TWizardDlg* FDestPage = nullptr;
    TSummaryDlg* FSummaryPage = nullptr;
    TConvertDlg* FConvertPage = nullptr;
    bool FClosing = false;
    /// Closed while a run on a worker thread was going: the wizard ends when the run does.
    bool FCloseWhenRunEnds = false;
    bool FShowing = false;
    QEventLoop* FLoop = nullptr;
};

} // namespace kestrin
