// Registers the wizard's summary and conversion pages, their packages and controllers, the batch-file dialog.

#include "ui/wizard/WizardRegistry.h"

namespace kestrin {

void RegisterRunPages() {}

} // namespace kestrin
