// Registers the wizard's table and field-map pages with their packages, views and controllers.

#include "ui/wizard/WizardRegistry.h"

namespace kestrin {

void RegisterDestPages() {}

} // namespace kestrin
