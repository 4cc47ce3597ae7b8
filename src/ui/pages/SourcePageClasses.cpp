// Registers the wizard's file, folder and URL pages with their packages, views and controllers.

#include "ui/wizard/WizardRegistry.h"

namespace kestrin {

void RegisterSourcePages() {}

} // namespace kestrin
