#include "ui/wizard/WizardRegistry.h"

#include "ui/wizard/UIPackage.h"

namespace kestrin {

bool IsWizardClassRegistered(const std::string& name) {
    return TRttiUtil::IsRegistered(TConvertSessionObjectFactory::QualifiedClassName(name));
}

void RegisterWizardClasses() {
    RegisterWizardClass<TPartUIPackage>("PartUIPackage");
    RegisterSourcePages();
    RegisterDestPages();
    RegisterRunPages();
}

} // namespace kestrin
