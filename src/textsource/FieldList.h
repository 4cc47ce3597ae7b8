#pragma once
// A list of field values that keeps its strings' storage between records: clearing it only resets
// the count, so splitting record after record into the same list allocates nothing once the
// strings have grown to the record's field sizes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class TFieldList {
public:
    std::size_t Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }
    const std::string& operator[](std::size_t i) const { return FItems[i]; }
    std::string& operator[](std::size_t i) { return FItems[i]; }

    void Clear() { FCount = 0; }
    /// Appends an empty entry (reusing a previous entry's storage) and returns it.
    std::string& AddEmpty() {
        if (FCount == FItems.size())
            FItems.emplace_back();
        std::string& item = FItems[FCount++];
        item.clear();
        return item;
    }
    void Add(std::string_view value) { AddEmpty().assign(value.data(), value.size()); }
    /// Appends empty entries until the list has `count` entries.
    void PadTo(std::size_t count) {
        while (FCount < count)
            AddEmpty();
    }
    /// The values as an ordinary list of strings.
    std::vector<std::string> ToVector() const {
        return std::vector<std::string>(FItems.begin(), FItems.begin() + static_cast<std::ptrdiff_t>(FCount));
    }

private:
    std::vector<std::string> FItems;
    std::size_t FCount = 0;
};

} // namespace kestrin
