/*
 * Runs a chain of application-modal pages that edit one conversion session. Build, called by the
 * derived constructors, adds the subclass's source pages and then the destination, summary and
 * convert pages in that order, wires navigation and run events, then creates and binds the
 * packages, the session and the view configuration, and finally the step lists. Back steps to the
 * previous entry in FPages, DestNext validates and moves to the summary, and SummaryNext starts
 * the run. Open or OpenSessionFile sets FShowing, WaitUntilClosed spins a nested event loop, and
 * EndModal quits it; a close during a run is deferred until RunFinished.
 */
#include "ui/wizard/ConvertWizard.h"

#include "app/Log.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "ui/wizard/ConvertDlg.h"
#include "ui/wizard/ConvertSessionViewConfiguration.h"
#include "ui/wizard/ConvertUIPackage.h"
#include "ui/wizard/DataConvertController.h"
#include "ui/wizard/SummaryDlg.h"
#include "ui/wizard/WizardObjects.h"

#include <QEventLoop>

namespace kestrin {

// The options are cloned, so later changes to the caller's object do not reach the wizard.
TConvertWizard::TConvertWizard(const TConvertTypeOptions& options, TConvertSessionObjectFactory& factory,
                               TSessionManager& manager)
    : FFactory(factory), FManager(manager), FOptions(options.Clone()) {}

TConvertWizard::~TConvertWizard() {
    // The pages outlive the controllers only for a moment; no event may reach this wizard then.
    for (auto& page : FPages) {
        page->OnPageBack = nullptr;
        page->OnPageNext = nullptr;
        page->OnPageClose = nullptr;
    }
    FViewConfiguration.reset();
}

void TConvertWizard::Build() {
    // 2. The pages and their events.
    CreateSourcePages();
    // A destination type with a set gets the "DestSet" page kind, any other type gets the "Dest"
    // kind.
    const std::string destKind = TConvertTypeOptions::HasSet(FOptions->DestType) ? "DestSet" : "Dest";
    // The order of AddPage calls fixes the order of FPages: source pages, destination, summary,
    // convert. Back and the step indices depend on this order.
    FDestPage = &AddPage(NewPage(FOptions->DestType, destKind));
    // AsType checks that the factory's dialog really is a TSummaryDlg before the static_cast. The
    // summary page is built for the destination type, the convert page for the source type.
    FSummaryPage = &static_cast<TSummaryDlg&>(
        AddPage(TRttiUtil::AsType<TSummaryDlg>(NewPage(FOptions->DestType, "Summary"))));
    FConvertPage = &static_cast<TConvertDlg&>(
        AddPage(TRttiUtil::AsType<TConvertDlg>(NewPage(FOptions->SourceType, "Convert"))));
    FDestPage->OnPageNext = [this](TWizardDlg* sender) { DestNext(sender); };
    FSummaryPage->OnPageNext = [this](TWizardDlg* sender) { SummaryNext(sender); };
    // Back and Close are wired on every page. Next is wired here only for the destination and
    // summary pages.
    for (auto& page : FPages) {
        page->OnPageBack = [this](TWizardDlg* sender) { Back(sender); };
        page->OnPageClose = [this](TWizardDlg* sender) { CloseAll(sender); };
    }
    // These handlers read FViewConfiguration when they fire, so it is enough that it is created
    // further down in Build.
    FConvertPage->OnStopConvert = [this](TWizardDlg*) { FViewConfiguration->ExecuteController->Stop(); };
    FConvertPage->OnSaveSession = [this](TWizardDlg*) {
        FViewConfiguration->SaveLoadAgent().SaveSessionAs();
    };
    FConvertPage->OnCanClose = [this](TWizardDlg*, bool& canClose) {
        canClose = FViewConfiguration->SaveLoadAgent().SaveIfChanged();
    };
    FConvertPage->OnViewResult = [this](TWizardDlg*) { FViewConfiguration->DestSetController->ShowResult(); };

    // 3. and 4. The packages, bound to their pages.
    FUIPackage =
        CreateWizardObjectAs<TConvertUIPackage>([this] { return FFactory.NewConvertUIPackage(*FOptions); });
    // The composite package comes from the factory for the options; CreatePackages then fills its
    // eight parts.
    FUIPackage->CreatePackages(FFactory, *FOptions);
    // The destination and field map packages share the destination page, rows select, misc and
    // preview share the summary page, and execute goes on the convert page.
    BindSourcePackages();
    FUIPackage->DestAreaPackage->BindControls(*FDestPage);
    FUIPackage->FieldMapPackage->BindControls(*FDestPage);
    FUIPackage->RowsSelectPackage->BindControls(*FSummaryPage);
    FUIPackage->MiscPackage->BindControls(*FSummaryPage);
    FUIPackage->PreviewPackage->BindControls(*FSummaryPage);
    FUIPackage->ExecutePackage->BindControls(*FConvertPage);

    // 5. and 6. The session and its controllers.
    FSession = FFactory.NewSession(FOptions->Clone());
    // SessionCreated runs before the view configuration and its controllers exist.
    SessionCreated();
    FViewConfiguration =
        std::make_unique<TConvertSessionViewConfiguration>(*FSession, *FUIPackage, FFactory, FManager);
    // Save and load dialogs are parented to whichever page is visible at that moment, or to null
    // when none is.
    FViewConfiguration->SaveLoadAgent().DialogParent = [this]() -> QWidget* { return CurrentPage(); };

    // 7. and 8. The step lists and captions.
    FillPageNames();
    // Every page gets the full step list plus its own index. A page beyond the end of FPageNames
    // gets an empty title; with four pages and three names, the convert page is left untitled.
    for (std::size_t i = 0; i < FPages.size(); ++i) {
        FPages[i]->wimg1->SetSteps(FPageNames, static_cast<int>(i));
        FPages[i]->setWindowTitle(i < FPageNames.size() ? FPageNames[i].first : QString());
    }
}

std::unique_ptr<TWizardDlg> TConvertWizard::NewPage(const std::string& type, const std::string& kind) {
    return CreateWizardObjectAs<TWizardDlg>([&] { return FFactory.NewDialog(type, kind); });
}

TWizardDlg& TConvertWizard::AddPage(std::unique_ptr<TWizardDlg> page) {
    page->setWindowModality(Qt::ApplicationModal);
    FPages.push_back(std::move(page));
    return *FPages.back();
}

// Returns the first visible page in FPages order.
TWizardDlg* TConvertWizard::CurrentPage() const {
    for (const auto& page : FPages) {
        if (page->isVisible()) {
            return page.get();
        }
    }
    return nullptr;
}

// The new page is shown and activated before the old one is hidden. When `from` is null or the
// same page, nothing is hidden.
void TConvertWizard::ShowPage(TWizardDlg& page, TWizardDlg* from) {
    page.show();
    page.raise();
    page.activateWindow();
    if (from != nullptr && from != &page) {
        from->hide();
    }
}

void TConvertWizard::ShowFirst(TWizardDlg& first) {
    // FShowing is set here so that a WaitUntilClosed after Open enters its loop.
    FShowing = true;
    ShowPage(first, nullptr);
}

void TConvertWizard::Open() {
    ShowFirst(*FPages.front());
}

void TConvertWizard::OpenSessionFile(const std::string& fileName) {
    Global().Debug("Load session file: " + fileName);
    FViewConfiguration->SaveLoadAgent().LoadSessionFile(fileName);
    ShowFirst(PrepareLoadedSession());
}

TWizardDlg& TConvertWizard::PrepareLoadedSession() {
    FSummaryPage->ShowSummary(*FSession);
    return *FSummaryPage;
}

void TConvertWizard::WaitUntilClosed() {
    // Returns at once if the wizard was never opened or if EndModal has already run, for example
    // because it was closed before the wait.
    if (!FShowing) {
        return;
    }
    // The nested loop blocks the caller while the pages keep handling events; FLoop lets EndModal
    // quit it.
    QEventLoop loop;
    FLoop = &loop;
    loop.exec();
    FLoop = nullptr;
}

void TConvertWizard::ShowWizard() {
    Open();
    WaitUntilClosed();
}

void TConvertWizard::LoadSessionFile(const std::string& fileName) {
    OpenSessionFile(fileName);
    WaitUntilClosed();
}

void TConvertWizard::DestNext(TWizardDlg* sender) {
    // The field map is checked only when the destination set passes. On either failure the page
    // stays where it is.
    if (!FViewConfiguration->DestSetController->Validate() ||
        !FViewConfiguration->FieldMapController->Validate()) {
        return;
    }
    // Field map edits are saved and announced before the summary reads the session.
    FViewConfiguration->FieldMapController->ApplyChanges();
    FSummaryPage->ShowSummary(*FSession);
    ShowPage(*FSummaryPage, sender);
}

void TConvertWizard::SummaryNext(TWizardDlg* sender) {
    ShowPage(*FConvertPage, sender);
    FViewConfiguration->FormMapper().SaveAll();
    FConvertPage->BeginConvert();
    try {
        // Execute calls `finished` when the run ends but not when it throws. The catch therefore
        // ends the convert page state itself before rethrowing.
        FViewConfiguration->ExecuteController->Execute([this] { RunFinished(); });
    } catch (...) {
        RunFinished();
        throw;
    }
}

void TConvertWizard::RunFinished() {
    FConvertPage->EndConvert();
    FViewConfiguration->ItemMapController->AfterConvert();
    // Set when CloseAll ran during a run: the wizard ends now that the run is over.
    if (FCloseWhenRunEnds) {
        FCloseWhenRunEnds = false;
        EndModal();
    }
}

void TConvertWizard::Back(TWizardDlg* sender) {
    // Starts at 1 because the first page has nothing before it; a sender that is the first page or
    // is not in FPages changes nothing.
    for (std::size_t i = 1; i < FPages.size(); ++i) {
        if (FPages[i].get() == sender) {
            ShowPage(*FPages[i - 1], sender);
            return;
        }
    }
}

void TConvertWizard::CloseAll(TWizardDlg* sender) {
    // Guards against re-entering while the other pages are being closed.
    if (FClosing) {
        return;
    }
    FClosing = true;
    for (auto& page : FPages) {
        if (page.get() != sender) {
            page->close();
        }
    }
    FClosing = false;
    // While a run is still going, ending is left to RunFinished.
    if (FViewConfiguration && FViewConfiguration->ExecuteController->Running()) {
        // The pages are gone from the screen; the run goes on to its end or until stopped.
        FCloseWhenRunEnds = true;
        return;
    }
    EndModal();
}

void TConvertWizard::EndModal() {
    // FShowing is cleared even when no loop is running, so a later WaitUntilClosed returns
    // immediately.
    FShowing = false;
    if (FLoop != nullptr) {
        FLoop->quit();
    }
}

} // namespace kestrin
