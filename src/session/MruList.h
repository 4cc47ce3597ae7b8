#pragma once
// The recently used session files of one kind, kept in the per-user store.

#include <string>
#include <vector>

namespace kestrin {

/// A most-recently-used list of file names under "Software\Tarnwell\Kestrin\" + the list's name:
/// values "File1" (the most recent) to "File" + Capacity. A list without a name keeps nothing.
/// A store that cannot be read or written is skipped: the list never fails what uses it.
class TMruList {
public:
    static constexpr int Capacity = 10;

    explicit TMruList(std::string name) : FName(std::move(name)) {}

    const std::string& Name() const { return FName; }
    /// The store key of the list.
    std::string KeyPath() const;
    /// The files, the most recent first.
    std::vector<std::string> Items() const;
    /// Puts the file (as an absolute path) first, dropping an older entry of it and whatever goes
    /// beyond the capacity.
    void Add(const std::string& fileName);

private:
    std::string FName;
};

} // namespace kestrin
