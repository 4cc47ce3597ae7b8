#include "ui/pages/TxtSourceController.h"

#include "session/SourceOptions.h"
#include "textsource/FileSourceOptions.h"
#include "ui/pages/TxtFileChoiceView.h"
#include "ui/pages/TxtParseView.h"
#include "ui/pages/TxtSourceUIPackage.h"

#include <filesystem>

namespace kestrin {

void TTxtFileChoiceController::InitUI() {
    SetView(std::make_unique<TTxtFileChoiceView>(PackageAs<TTxtFileChoiceUIPackage>()));
}

TTxtFileChoiceView& TTxtFileChoiceController::FileView() const {
    return *TRttiUtil::AsType<TTxtFileChoiceView>(View());
}

void TTxtFileChoiceController::SetDataFile(const std::string& fileName) {
    FileView().SetDataFile(fileName);
}

std::string TTxtFileChoiceController::DataFile() const {
    return View() ? FileView().DataFile() : std::string();
}

void TTxtFileChoiceController::DoSaveSessionOptions() {
    if (View() == nullptr)
        return; // a part no page shows
    OptionsAs<TTxtFileChoiceOptions>().FileName = FileView().DataFile();
}

void TTxtFileChoiceController::DoLoadSessionOptions() {
    if (View() == nullptr)
        return; // a part no page shows
    TMutedEvents muted(*View());
    FileView().SetDataFile(OptionsAs<TTxtFileChoiceOptions>().FileName);
}

void TTxtParseController::InitUI() {
    SetView(std::make_unique<TTxtParseView>(PackageAs<TTxtParseUIPackage>()));
}

TTxtParseView& TTxtParseController::ParseView() const {
    return *TRttiUtil::AsType<TTxtParseView>(View());
}

void TTxtParseController::SetFile(const std::string& fileName) {
    ParseView().SetFile(fileName);
    // A file that cannot be read leaves the options as they were; the page says why.
    if (!ParseView().FileName().empty())
        ViewChanged(View());
}

void TTxtParseController::DoSaveSessionOptions() {
    if (View() == nullptr)
        return; // a part no page shows
    ParseView().SaveTo(OptionsAs<TTxtParseOptions>());
}

void TTxtParseController::DoLoadSessionOptions() {
    if (View() == nullptr)
        return; // a part no page shows
    TMutedEvents muted(*View());
    ParseView().LoadFrom(OptionsAs<TTxtParseOptions>());
}

TTxtSourceController::TTxtSourceController()
    : FFileChoice(std::make_unique<TTxtFileChoiceController>()),
      FParse(std::make_unique<TTxtParseController>()) {
    AddSubController(*FFileChoice);
    AddSubController(*FParse);
    // A new file renames the source and starts the parse settings afresh; the parse controller's
    // change then climbs on.
    FFileChoice->OnChange = [this](TObject*) { FileChanged(FFileChoice->DataFile()); };
}

TTxtSourceController::~TTxtSourceController() = default;

void TTxtSourceController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    auto& source = OptionsAs<TTxtSourceOptions>();
    FFileChoice->SetOptions(&source.FileChoice());
    FParse->SetOptions(&source.ParseOptions());
    // The template of a folder session says so.
    SetSetType(source.SetType);
}

void TTxtSourceController::SetSetType(const std::string& setType) {
    if (setType == FSetType)
        return;
    FSetType = setType;
    if (setType == SetType1To1)
        return;
    // Still bound and still reporting new files, but no longer part of load, save and checks.
    RemoveSubController(*FFileChoice);
}

void TTxtSourceController::InitUIForSubControllers() {
    auto& package = PackageAs<TTxtSourceUIPackage>();
    FFileChoice->SetUIPackage(&package.FileChoice);
    FParse->SetUIPackage(&package.Parse);
}

void TTxtSourceController::FileChanged(const std::string& fileName) {
    // A file that cannot be read names nothing; the parse page only clears its previews.
    if (Options() != nullptr && TTxtParseView::IsReadableTextFile(fileName))
        OptionsAs<TTxtSourceOptions>().Name = std::filesystem::path(fileName).stem().string();
    FParse->SetFile(fileName);
}

void TTxtSourceController::SetSourceDataFile(const std::string& fileName) {
    const bool hasField = PackageAs<TTxtSourceUIPackage>().FileChoice.edtDataFile != nullptr;
    if (hasField && FFileChoice->DataFile() != fileName) {
        // The field's change reaches FileChanged.
        FFileChoice->SetDataFile(fileName);
        return;
    }
    FileChanged(fileName);
}

} // namespace kestrin
