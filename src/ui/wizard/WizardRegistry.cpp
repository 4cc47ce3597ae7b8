/*
 * Registers the framework's composite and empty wizard classes under their qualified class names,
 * then has each page group register its own, and answers whether a given bare name is registered.
 */
#include "ui/wizard/WizardRegistry.h"

#include "ui/wizard/ConvertUIPackage.h"
#include "ui/wizard/SetControllers.h"
#include "ui/wizard/UIPackage.h"

namespace kestrin {

// The bare name is qualified the same way RegisterWizardClass does, so a check and a registration
// of one name always agree.
bool IsWizardClassRegistered(const std::string& name) {
    return TRttiUtil::IsRegistered(TConvertSessionObjectFactory::QualifiedClassName(name));
}

// The framework's classes are registered first, then the source, destination and run page groups
// in that order.
void RegisterWizardClasses() {
    RegisterWizardClass<TPartUIPackage>("PartUIPackage");
    RegisterWizardClass<TConvertUIPackage>("ConvertUIPackage");
    RegisterWizardClass<TNItemSourceSetUIPackage>("NItemSourceSetUIPackage");
    RegisterWizardClass<TNullItemMapUIPackage>("NullItemMapUIPackage");
    RegisterWizardClass<T1ItemSourceSetController>("1ItemSourceSetController");
    RegisterWizardClass<TNItemSourceSetController>("NItemSourceSetController");
    RegisterWizardClass<T1ItemDestSetController>("1ItemDestSetController");
    RegisterWizardClass<TNullItemMapController>("NullItemMapController");
    RegisterWizardClass<TNullPreviewController>("NullPreviewController");
    RegisterWizardClass<TNullFieldMapController>("NullFieldMapController");
    RegisterSourcePages();
    RegisterDestPages();
    RegisterRunPages();
}

} // namespace kestrin
