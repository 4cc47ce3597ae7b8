/*
 * Implements the item maps' shared item count, which needs an attached source set, their equality
 * checks and the many-to-one selection. That selection moves the source set to item i and then
 * marks the destination's place in the set.
 */
#include "session/ItemMapOptions.h"

#include "session/DestSetOptions.h"
#include "session/SourceSetOptions.h"

#include <stdexcept>

namespace kestrin {

int TItemMapOptions::ItemCount() const {
    if (!FSourceSet) {
        throw std::logic_error("ItemCount: no source set attached");
    }
    return FSourceSet->ItemCount();
}

bool T1To1ItemMapOptions::SameAs(const TDataConvertModel& other) const {
    SameClass<T1To1ItemMapOptions>(other);
    return true;
}

bool TNTo1ItemMapOptions::SameAs(const TDataConvertModel& other) const {
    SameClass<TNTo1ItemMapOptions>(other);
    return true;
}

void TNTo1ItemMapOptions::SelectItem(int i) {
    if (!FSourceSet || !FDestSet) {
        throw std::logic_error("SelectItem: the sets are not attached");
    }
    FSourceSet->SelectItem(i);
    TDestOptions& dest = FDestSet->DestOptions();
    dest.InSet = true;
    dest.FirstInSet = i == 0;
    // For a set of 3 items, i = 0 sets FirstInSet, i = 2 sets LastInSet and i = 1 sets neither; a
    // single item gets both.
    dest.LastInSet = ItemCount() == i + 1;
}

} // namespace kestrin
