/*
 * Stores handlers by key as owned wrappers in a sorted map. Get returns a copy of the stored
 * handler, or an empty handler for an unknown key.
 */
#include "ui/wizard/NotifyEventMap.h"

namespace kestrin {

void TNotifyEventMap::Add(const std::string& key, TNotifyHandler handler) {
    FItems[key] = std::make_unique<TNotifyEventWrapper>(std::move(handler));
}

TNotifyHandler TNotifyEventMap::Get(const std::string& key) const {
    auto it = FItems.find(key);
    return it == FItems.end() ? TNotifyHandler() : it->second->Handler;
}

} // namespace kestrin
