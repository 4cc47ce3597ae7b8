/*
 * Builds the wizard's part packages through the session object factory and binds their controls to
 * pages. Each package is made by MadePart, which first creates the object and then has it build
 * its own sub-parts from the same factory, so composite packages such as TNItemSourceSetUIPackage
 * make their children in that call. CreatePackages must run before BindControls, which
 * dereferences every pointer it fills.
 */
#include "ui/wizard/ConvertUIPackage.h"

#include "session/ConvertOptions.h"
#include "ui/wizard/WizardObjects.h"

namespace kestrin {

namespace {
// Creates one package through `create`, casts it to TPartUIPackage, then lets it create its own
// parts before handing it back.
std::unique_ptr<TPartUIPackage> MadePart(TConvertSessionObjectFactory& factory,
                                         const std::function<std::unique_ptr<TObject>()>& create) {
    auto package = CreateWizardObjectAs<TPartUIPackage>(create);
    package->CreateParts(factory);
    return package;
}
} // namespace

void TConvertUIPackage::CreatePackages(TConvertSessionObjectFactory& factory,
                                       const TConvertTypeOptions& options) {
    SourceAreaPackage = MadePart(factory, [&] { return factory.NewSourceAreaUIPackage(options); });
    DestAreaPackage = MadePart(factory, [&] { return factory.NewDestAreaUIPackage(options); });
    ItemMapPackage = MadePart(factory, [&] { return factory.NewItemMapUIPackage(options); });
    FieldMapPackage = MadePart(factory, [&] { return factory.NewFieldMapUIPackage(options); });
    PreviewPackage = MadePart(factory, [&] { return factory.NewPreviewUIPackage(options); });
    // Rows-select and misc packages are created by qualified class name, not from `options`, so
    // every convert type gets the same classes for them.
    RowsSelectPackage = MadePart(factory, [] {
        return TRttiUtil::CreateInstance(
            TConvertSessionObjectFactory::QualifiedClassName("ConvertRowsSelectUIPackage"));
    });
    ExecutePackage = MadePart(factory, [&] { return factory.NewExecuteUIPackage(options); });
    MiscPackage = MadePart(factory, [] {
        return TRttiUtil::CreateInstance(
            TConvertSessionObjectFactory::QualifiedClassName("ConvertMiscUIPackage"));
    });
}

void TConvertUIPackage::BindControls(QWidget& page) {
    // Binds all eight to the same page in declaration order; the wizard binds them one by one to
    // separate pages instead.
    for (auto* package :
         {SourceAreaPackage.get(), DestAreaPackage.get(), ItemMapPackage.get(), FieldMapPackage.get(),
          PreviewPackage.get(), RowsSelectPackage.get(), ExecutePackage.get(), MiscPackage.get()}) {
        package->BindControls(page);
    }
}

void TNItemSourceSetUIPackage::SetRoleParams(const std::string& itemType, const std::string& option) {
    ItemType = itemType;
    SetType = option;
}

void TNItemSourceSetUIPackage::CreateParts(TConvertSessionObjectFactory& factory) {
    // Both factory calls read ItemType, so SetRoleParams has to run before CreateParts.
    ChoicePackage = MadePart(factory, [&] { return factory.NewSourceSetChoiceUIPackage(ItemType); });
    SourcePackage = MadePart(factory, [&] { return factory.NewSourceUIPackage(ItemType); });
}

void TNItemSourceSetUIPackage::BindControls(QWidget& page) {
    // The package records its page before its two parts bind to the same page.
    SetPage(page);
    ChoicePackage->BindControls(page);
    SourcePackage->BindControls(page);
}

} // namespace kestrin
