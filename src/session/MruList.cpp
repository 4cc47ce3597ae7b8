/*
 * Keeps a most-recently-used file list in the per-user store as numbered values under one key per
 * list name. Items reads the values in order up to the first missing or empty one. Add takes the
 * store's update lock, reorders the list in memory and writes back only the slots that changed.
 */
#include "session/MruList.h"

#include "app/RegUtil.h"
#include "platform/UserStore.h"

#include <algorithm>
#include <filesystem>

namespace kestrin {

namespace {

std::string ValueName(int i) {
    // Values are numbered from one: slot 0 is "File1" and slot 9 is "File10".
    return "File" + std::to_string(i + 1);
}

} // namespace

std::string TMruList::KeyPath() const {
    return std::string(KestrinRegKey) + "\\" + FName;
}

std::vector<std::string> TMruList::Items() const {
    std::vector<std::string> items;
    if (FName.empty()) {
        return items;
    }
    TUserStore store;
    for (int i = 0; i < Capacity; ++i) {
        const auto value = store.ReadString(KeyPath(), ValueName(i));
        // A gap ends the list, so values after a missing or empty one are never returned.
        if (!value || value->empty()) {
            break;
        }
        items.push_back(*value);
    }
    return items;
}

void TMruList::Add(const std::string& fileName) {
    if (FName.empty() || fileName.empty()) {
        return;
    }
    std::string path = fileName;
    std::error_code error;
    // When the path cannot be made absolute, the name is kept as given; normalizing lets "a/./b.x"
    // and "a/b.x" match as one entry.
    if (const auto absolute = std::filesystem::absolute(fileName, error); !error) {
        path = absolute.lexically_normal().string();
    }
    // Read, reorder and write back as one step: a run beside this one keeps its entry.
    TUserStore store;
    const auto lock = store.LockForUpdate();
    const std::vector<std::string> old = Items();
    std::vector<std::string> items = old;
    items.erase(std::remove(items.begin(), items.end(), path), items.end());
    items.insert(items.begin(), path);
    if (items.size() > static_cast<std::size_t>(Capacity)) {
        items.resize(Capacity);
    }
    // Each store write rewrites the store file: only the entries that moved are written.
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Example: moving the third entry to the front rewrites slots 0 to 2 and leaves the rest
        // untouched.
        if (i < old.size() && old[i] == items[i]) {
            continue;
        }
        if (!store.WriteString(KeyPath(), ValueName(static_cast<int>(i)), items[i])) {
            // A failed write stops quietly and leaves the later slots as they were.
            return;
        }
    }
}

} // namespace kestrin
