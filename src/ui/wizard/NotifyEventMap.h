#pragma once
// Saved control-event handlers, by key ("edtDataFile.OnChange"). A view parks its handlers here
// while its events are disabled and takes them back when they are enabled again. Pages do not use
// it directly; TDataConvertView does.

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kestrin {

/// A handler of a control event (the control is known to whoever registered it).
using TNotifyHandler = std::function<void()>;

/// Holds one handler.
class TNotifyEventWrapper {
public:
    explicit TNotifyEventWrapper(TNotifyHandler handler) : Handler(std::move(handler)) {}
    TNotifyHandler Handler;
};

class TNotifyEventMap {
public:
    /// Stores `handler` under `key`, replacing what was stored there.
    void Add(const std::string& key, TNotifyHandler handler);
    /// The handler stored under `key`; an empty handler when there is none.
    TNotifyHandler Get(const std::string& key) const;
    bool Contains(const std::string& key) const { return FItems.count(key) != 0; }

private:
    std::map<std::string, std::unique_ptr<TNotifyEventWrapper>> FItems;
};

} // namespace kestrin
