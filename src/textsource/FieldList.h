#pragma once
// The fields of one record as views: a field is either a piece of the record's text (most fields)
// or, when it needed unescaping, a string the list keeps. Clearing resets the counts only, so
// splitting record after record into the same list allocates nothing once it has grown.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class TFieldList {
public:
    std::size_t Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }
    /// Valid until the list is cleared and, for a view of outside text, while that text lives.
    std::string_view operator[](std::size_t i) const { return FViews[i]; }

    void Clear() {
        FCount = 0;
        FOwnedCount = 0;
    }
    /// Appends a field that refers to text owned elsewhere.
    void AddView(std::string_view value) {
        if (FCount == FViews.size())
            FViews.emplace_back();
        FViews[FCount++] = value;
    }
    /// Appends a field with storage of its own and returns that storage, empty; call SetLast when
    /// it has been filled.
    std::string& AddOwned() {
        if (FOwnedCount == FOwned.size())
            FOwned.emplace_back();
        std::string& item = FOwned[FOwnedCount++];
        item.clear();
        AddView({});
        return item;
    }
    /// Makes the last field refer to `value` (the storage returned by AddOwned).
    void SetLast(const std::string& value) { FViews[FCount - 1] = value; }
    /// Appends empty fields until the list has `count` fields.
    void PadTo(std::size_t count) {
        while (FCount < count)
            AddView({});
    }
    /// The values as an ordinary list of strings.
    std::vector<std::string> ToVector() const {
        std::vector<std::string> values;
        values.reserve(FCount);
        for (std::size_t i = 0; i < FCount; ++i)
            values.emplace_back(FViews[i]);
        return values;
    }

private:
    std::vector<std::string_view> FViews;
    std::size_t FCount = 0;
    /// Storage of unescaped fields; a deque, so that growing it never moves a stored string.
    std::deque<std::string> FOwned;
    std::size_t FOwnedCount = 0;
};

} // namespace kestrin
