/*
 * Implements the two source sets. The one-item set forwards each call to its single source
 * options. The N-item set pairs template source options with a choice group that lists the items.
 * The base constructor builds FSourceOptions through the factory from SourceType; the N-item set
 * also builds its choice group and copies its SetType into the template. Its SelectItem has the
 * choice group point the template at an item and then refreshes the template, so one options
 * object serves every item in turn.
 */
#include "session/SourceSetOptions.h"

#include "app/Log.h"
#include "pgaccess/RttiUtil.h"
#include "platform/Folders.h"
#include "session/ConvertSessionObjectFactory.h"
#include "textsource/FileSourceOptions.h"

namespace kestrin {

TSourceSetOptions::TSourceSetOptions(TConvertSessionObjectFactory& factory, std::string sourceType)
    : SourceType(std::move(sourceType)), FSourceOptions(factory.NewSourceOptions(SourceType)) {}

TSourceSetOptions::~TSourceSetOptions() = default;

void TSourceSetOptions::AfterConvertAll(const std::vector<std::string>&) {}

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    FSourceOptions->SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    FSourceOptions->LoadFromFile(fileName, section);
    // Errors from Refresh pass on, so a one-item session whose source cannot be read fails to
    // load.
    FSourceOptions->Refresh();
}

bool T1ItemSourceSetOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<T1ItemSourceSetOptions>(other);
    return FSourceOptions->SameAs(*o.FSourceOptions);
}

void T1ItemSourceSetOptions::Describe(std::string& text) const {
    FSourceOptions->Describe(text);
}

void T1ItemSourceSetOptions::GetSetDescription(std::string& text) const {
    text = FSourceOptions->GetSourceName();
}

TNItemSourceSetOptions::TNItemSourceSetOptions(TConvertSessionObjectFactory& factory, std::string sourceType,
                                               std::string setType)
    : TSourceSetOptions(factory, std::move(sourceType)), SetType(std::move(setType)),
      FChoiceOptions(factory.NewSourceSetChoiceOptions(SourceType)) {
    FSourceOptions->SetType = SetType;
}

TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    // Both groups write their keys into the same section.
    FChoiceOptions->SaveToFile(fileName, section);
    FSourceOptions->SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    FChoiceOptions->LoadFromFile(fileName, section);
    if (SetType == SetTypeNTo1) {
        FSourceOptions->LoadFromFile(fileName, section);
    } else {
        // N-to-N sets keep a column selection only when one was mapped explicitly.
        std::string text;
        try {
            // A file that cannot be read leaves the text empty, so the template's selection is not
            // loaded.
            text = ReadWholeFile(fileName);
        } catch (const std::exception&) {
        }
        // The key is searched for anywhere in the whole file text, not only in this section.
        if (text.find("MapColumns=") != std::string::npos) {
            FSourceOptions->LoadFromFile(fileName, section);
        }
    }
    // Items are files, as in SelectItem: other source options raise "Cast Error".
    const std::string firstItem = FChoiceOptions->GetFirstItem();
    TRttiUtil::AsType<TFileSourceOptions>(FSourceOptions.get())->SetSourceFile(firstItem);
    // An empty folder still loads: the session then has no item to convert. An unreadable first
    // file fails only its own item, when the run selects it; the other files are still imported.
    if (!firstItem.empty()) {
        try {
            FSourceOptions->Refresh();
        } catch (const std::exception& e) {
            Global().Warn("Cannot read the first file " + firstItem + " of the folder: " + e.what());
        }
    }
}

bool TNItemSourceSetOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TNItemSourceSetOptions>(other);
    return FChoiceOptions->SameAs(*o.FChoiceOptions) && FSourceOptions->SameAs(*o.FSourceOptions);
}

void TNItemSourceSetOptions::Refresh() {
    FChoiceOptions->Refresh();
}

void TNItemSourceSetOptions::Describe(std::string& text) const {
    std::string part;
    FChoiceOptions->Describe(part);
    FSourceOptions->Describe(text);
    // The result is the choice group's text first, then the template's.
    text = part + "\r\n" + text;
}

void TNItemSourceSetOptions::AfterConvertAll(const std::vector<std::string>& succeededItems) {
    FChoiceOptions->AfterConvertAll(succeededItems);
}

void TNItemSourceSetOptions::SelectItem(int i) {
    FChoiceOptions->SelectItem(*FSourceOptions, i);
    // Without an explicit mapping, each N-to-N item starts with no selection, and PrepareConvert
    // later selects all of its own columns. Errors from Refresh pass on to the caller.
    if (SetType == SetTypeNToN && !FSourceOptions->MapColumns) {
        FSourceOptions->SelectedColumnIndexes.clear();
        FSourceOptions->SelectedColumnNames.clear();
    }
    FSourceOptions->Refresh();
}

void TNItemSourceSetOptions::GetSetDescription(std::string& text) const {
    text = FChoiceOptions->GetLocation();
}

} // namespace kestrin
