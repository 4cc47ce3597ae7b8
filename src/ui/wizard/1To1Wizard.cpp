/*
 * Builds the one-file import wizard's source side: an optional URL page, a source page, and the
 * step names the page list shows. With a "Url" source store, Next on the URL page waits for the
 * download, shows the source page, passes the downloaded file to the source controller and records
 * the address as the "url" parameter. Next on the source page validates the source controller
 * before moving to the destination page. A loaded session that has a URL page opens there with its
 * address and file filled in.
 */
#include "ui/wizard/1To1Wizard.h"

#include "session/ConvertSession.h"
#include "session/SourceSetOptions.h"
#include "textsource/FileSourceOptions.h"
#include "ui/wizard/ConvertSessionViewConfiguration.h"
#include "ui/wizard/ConvertUIPackage.h"
#include "ui/wizard/DataConvertController.h"
#include "ui/wizard/UrlSourcePage.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/WizardObjects.h"

#include <QPushButton>

namespace kestrin {

T1To1Wizard::T1To1Wizard(const TConvertTypeOptions& options, TConvertSessionObjectFactory& factory,
                         TSessionManager& manager)
    : TConvertWizard(options, factory, manager) {
    // Called in this constructor's body, so any virtual call made during Build reaches this
    // class's overrides.
    Build();
}

bool T1To1Wizard::FromUrl() const {
    return ConvertTypeOptions().SourceStoreType == "Url";
}

void T1To1Wizard::CreateSourcePages() {
    if (FromUrl()) {
        auto page = CreateWizardClass<TWizardDlg>("OpenUrlDlg");
        // The page comes back as a TWizardDlg, and the URL calls need the derived type, so a
        // mismatch throws with the real class name.
        FUrl = dynamic_cast<TUrlSourcePage*>(page.get());
        if (FUrl == nullptr) {
            throw ERttiError("Cast Error: TWizardDlg to TUrlSourcePage, Real type: " + page->ClassName());
        }
        FUrl->SetSourceType(ConvertTypeOptions().SourceType);
        // FUrl was taken before the move and still points at the same page, now held by the
        // wizard.
        FUrlPage = &AddPage(std::move(page));
        FUrlPage->OnPageNext = [this](TWizardDlg* sender) { UrlNext(sender); };
    }
    FSourcePage = &AddPage(NewPage(ConvertTypeOptions().SourceType, "Source"));
    FSourcePage->OnPageNext = [this](TWizardDlg* sender) { SourceNext(sender); };
    (FUrlPage != nullptr ? FUrlPage : FSourcePage)->btnBack->hide();
}

void T1To1Wizard::BindSourcePackages() {
    UIPackage().SourceAreaPackage->BindControls(*FSourcePage);
}

std::vector<std::pair<QString, QString>> T1To1Wizard::StepNames(bool fromUrl) {
    std::vector<std::pair<QString, QString>> names;
    if (fromUrl) {
        // With a URL the list has five steps (Url, Source, Target, Summary, Convert); without one
        // it has four, starting at Source.
        names = {{"Url", "Open Url"}, {"Source", "Config Source"}};
    } else {
        names = {{"Source", "Open Source"}};
    }
    names.insert(names.end(),
                 {{"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}});
    return names;
}

void T1To1Wizard::FillPageNames() {
    FPageNames = StepNames(FromUrl());
}

TWizardDlg& T1To1Wizard::PrepareLoadedSession() {
    if (FUrl == nullptr) {
        // Without a URL page, the base chooses the page a loaded session opens on.
        return TConvertWizard::PrepareLoadedSession();
    }
    // A reference dynamic_cast throws std::bad_cast if the source options are not file source
    // options.
    const auto& source =
        dynamic_cast<const TFileSourceOptions&>(Session().SourceSetOptions().SourceOptions());
    FUrl->SetUrlAndFile(source.SourceUrl, source.SourceFile);
    return *FUrlPage;
}

void T1To1Wizard::UrlNext(TWizardDlg* sender) {
    // Next does nothing until the download has completed, so the URL page stays.
    if (!FUrl->DownloadCompleted()) {
        return;
    }
    ShowPage(*FSourcePage, sender);
    ViewConfiguration().SourceSetController->SetSourceDataFile(FUrl->SaveToFileName());
    // A pointer cast here, so other kinds of source options simply skip the "url" parameter.
    if (auto* source = dynamic_cast<TFileSourceOptions*>(&Session().SourceSetOptions().SourceOptions())) {
        source->SetParam("url", FUrl->Url());
    }
}

void T1To1Wizard::SourceNext(TWizardDlg* sender) {
    // A failed check keeps the source page showing.
    if (!ViewConfiguration().SourceSetController->Validate()) {
        return;
    }
    ShowPage(DestPage(), sender);
}

} // namespace kestrin
