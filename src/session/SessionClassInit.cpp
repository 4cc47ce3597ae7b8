/*
 * Registers the three session option classes with the class registry under their qualified names,
 * so they can be built from those names; registration must happen before any lookup by those
 * names.
 */
#include "session/SessionClassInit.h"

#include "pgaccess/RttiUtil.h"
#include "session/FolderChoiceOptions.h"
#include "session/TableDestOptions.h"
#include "textsource/FileSourceOptions.h"

namespace kestrin {

void RegisterSessionClasses() {
    TRttiUtil::RegisterClass<TTxtSourceOptions>("UTxtSourceOptions.TTxtSourceOptions");
    TRttiUtil::RegisterClass<TFolderChoiceOptions>("UFolderChoiceOptions.TFolderChoiceOptions");
    TRttiUtil::RegisterClass<TTableDestOptions>("UTableDestOptions.TTableDestOptions");
}

} // namespace kestrin
